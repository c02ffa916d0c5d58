#pragma once
// The answers a user gave to permission dialogs, per origin and kind, kept in
// "permissions.json" in a webview's data directory so that the next run of
// the program finds them. One object per directory in the process, shared by
// the webviews of that directory.
//
// Main thread only. The file is read and written with GIO's asynchronous
// calls, so the main thread never waits for the disk: questions asked before
// the file is read wait for it (when_loaded). Without a directory the answers
// last as long as the process.
#include <gio/gio.h>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "runtime/webview/permission_policy.hpp"

namespace veloro::runtime {

class PermissionMemory : public std::enable_shared_from_this<PermissionMemory> {
 public:
  // The memory of `directory` (none: this process only), read on first use.
  static std::shared_ptr<PermissionMemory> of(const std::optional<std::string>& directory);

  // Runs `then` once the file has been read (at once when it has been).
  void when_loaded(std::function<void()> then);
  // The remembered answer: true granted, false denied, none never asked.
  std::optional<bool> answer(const std::string& origin, PermissionKind kind) const;
  void remember(const std::string& origin, PermissionKind kind, bool granted);
  // Forgets every remembered answer of the directory, in memory and on disk.
  void clear();

  // Origins whose remembered answer for `kind` is `granted`.
  std::vector<std::string> origins_with(PermissionKind kind, bool granted) const;

  explicit PermissionMemory(std::optional<std::string> path);

 private:
  void load();
  void save();
  static void on_loaded(GObject* file, GAsyncResult* result, gpointer self);
  static void on_saved(GObject* file, GAsyncResult* result, gpointer self);

  std::optional<std::string> path_;
  bool loaded_ = false;
  bool saving_ = false;
  bool save_again_ = false;
  std::vector<std::function<void()>> waiting_;
  std::map<std::string, std::map<PermissionKind, bool>> answers_;
};

// Forgets the remembered answers of the webviews whose data directory is
// `directory`. Main thread only.
void clear_remembered_permissions(const std::optional<std::string>& directory);

}  // namespace veloro::runtime
