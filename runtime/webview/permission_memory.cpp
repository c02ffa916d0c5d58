/*
 * Holds permission answers in a map and mirrors the whole map in a JSON file. Asking for a
 * directory's memory starts an asynchronous read; changes queue until that read ends, then alter
 * the map and start a write. GIO's callbacks bring control back: the read callback runs the queue,
 * the write callback starts another write if changes arrived meanwhile. Each pending call owns a
 * shared pointer to the memory, so the object outlives it.
 */
#include "runtime/webview/permission_memory.hpp"

#include <gio/gio.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "runtime/glib/gobject_ptr.hpp"

namespace veloro::runtime {

namespace {

// Process-wide, main thread only: the memories alive now, by file path ("" for none).
std::map<std::string, std::weak_ptr<PermissionMemory>>& memories() {
  static std::map<std::string, std::weak_ptr<PermissionMemory>> map;
  return map;
}

// Holds the memory across an asynchronous GIO call.
using Keep = std::shared_ptr<PermissionMemory>;

}  // namespace

std::shared_ptr<PermissionMemory> PermissionMemory::of(const std::optional<std::string>& directory) {
  std::optional<std::string> path;
  if (directory) path = (std::filesystem::path(*directory) / "permissions.json").string();
  auto& slot = memories()[path.value_or("")];
  if (auto existing = slot.lock()) return existing;
  auto memory = std::make_shared<PermissionMemory>(path);
  slot = memory;
  // Must follow make_shared: load() may call shared_from_this(), which throws until a shared
  // pointer owns the object, so the constructor cannot do this.
  memory->load();
  return memory;
}

PermissionMemory::PermissionMemory(std::optional<std::string> path) : path_(std::move(path)) {}

void PermissionMemory::load() {
  if (!path_) {
    loaded_ = true;
    return;
  }
  auto file = glib::adopt_gobject(g_file_new_for_path(path_->c_str()));
  g_file_load_contents_async(file.get(), nullptr, &on_loaded, new Keep(shared_from_this()));
}

void PermissionMemory::on_loaded(GObject* file, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Keep> keep(static_cast<Keep*>(data));
  PermissionMemory& self = **keep;
  char* contents = nullptr;
  gsize length = 0;
  // A missing or unreadable file is a memory with nothing in it yet.
  if (g_file_load_contents_finish(G_FILE(file), result, &contents, &length, nullptr, nullptr)) {
    glib::GCharPtr owned(contents);
    // With exceptions off, malformed text gives a discarded value, which is not an object, so a
    // damaged file counts as empty.
    auto json = nlohmann::json::parse(contents, contents + length, nullptr, false);
    if (json.is_object()) {
      for (const auto& [origin, kinds] : json.items()) {
        if (!kinds.is_object()) continue;
        for (const auto& [name, answer] : kinds.items()) {
          auto kind = kind_from_name(name);
          // Any string but "granted" is a denial, so "maybe" loads as false. Unknown kinds and
          // non-string answers are skipped, and the next save drops them from the file because it
          // writes only the map.
          if (kind && answer.is_string()) self.answers_[origin][*kind] = answer.get<std::string>() == "granted";
        }
      }
    }
  }
  // Set before the queue runs, so a callback that calls when_loaded again is served at once
  // instead of joining a list that is no longer drained.
  self.loaded_ = true;
  auto waiting = std::move(self.waiting_);
  for (auto& then : waiting) then();
}

void PermissionMemory::when_loaded(std::function<void()> then) {
  if (loaded_) {
    then();
  } else {
    waiting_.push_back(std::move(then));
  }
}

std::optional<bool> PermissionMemory::answer(const std::string& origin, PermissionKind kind) const {
  auto by_origin = answers_.find(origin);
  if (by_origin == answers_.end()) return std::nullopt;
  auto by_kind = by_origin->second.find(kind);
  if (by_kind == by_origin->second.end()) return std::nullopt;
  return by_kind->second;
}

std::vector<std::string> PermissionMemory::origins_with(PermissionKind kind, bool granted) const {
  std::vector<std::string> origins;
  for (const auto& [origin, kinds] : answers_) {
    auto it = kinds.find(kind);
    if (it != kinds.end() && it->second == granted) origins.push_back(origin);
  }
  return origins;
}

void PermissionMemory::remember(const std::string& origin, PermissionKind kind, bool granted) {
  // Waiting matters: an answer stored before the read ended could be overwritten by the older one
  // from the file.
  when_loaded([self = shared_from_this(), origin, kind, granted] {
    self->answers_[origin][kind] = granted;
    self->save();
  });
}

void PermissionMemory::clear() {
  when_loaded([self = shared_from_this()] {
    self->answers_.clear();
    self->save();
  });
}

void PermissionMemory::save() {
  if (!path_) return;
  // One write at a time; a change made meanwhile is written after it.
  if (saving_) {
    save_again_ = true;
    return;
  }
  nlohmann::json json = nlohmann::json::object();
  for (const auto& [origin, kinds] : answers_) {
    for (const auto& [kind, granted] : kinds) json[origin][std::string(kind_name(kind))] = granted ? "granted" : "denied";
  }
  std::string text = json.dump(2) + "\n";
  // g_bytes_new copies the text, which goes out of scope while the write is still pending.
  glib::GBytesPtr bytes(g_bytes_new(text.data(), text.size()));
  auto file = glib::adopt_gobject(g_file_new_for_path(path_->c_str()));
  saving_ = true;
  g_file_replace_contents_bytes_async(file.get(), bytes.get(), nullptr, FALSE, G_FILE_CREATE_PRIVATE, nullptr,
                                      &on_saved, new Keep(shared_from_this()));
}

void PermissionMemory::on_saved(GObject* file, GAsyncResult* result, gpointer data) {
  std::unique_ptr<Keep> keep(static_cast<Keep*>(data));
  PermissionMemory& self = **keep;
  glib::GErrorPtr error;
  if (!g_file_replace_contents_finish(G_FILE(file), result, nullptr, glib::GErrorOut(error))) {
    g_printerr("cannot remember permission answers in %s: %s\n", self.path_->c_str(), error->message);
  }
  // Cleared first, or save() would only set save_again_ and return. Three changes during one write
  // lead to a single further write, holding the map as it then stands.
  self.saving_ = false;
  if (std::exchange(self.save_again_, false)) self.save();
}

void clear_remembered_permissions(const std::optional<std::string>& directory) {
  PermissionMemory::of(directory)->clear();
}

}  // namespace veloro::runtime
