/*
 * Builds the table that maps command names to handlers, which reply at once. Handlers that report
 * on the application read its context through the calling webview; fixed replies are held in
 * closures. Where a command takes an argument, it is read first, and a bad one becomes a failure
 * reply before anything is applied.
 */
#include "plugins/app/app_commands.hpp"

#include <array>

#include "core/config/json_reader.hpp"
#include "core/context.hpp"
#include "ipc/args/args.hpp"
#include "plugins/app/bundle_type.hpp"
#include "plugins/window/window_values.hpp"

namespace veloro::plugins::app {

namespace args = ipc::args;
namespace json = config::json;
using Json = nlohmann::json;

namespace {

const Context& context_of(const CommandCall& call) { return call.webview().app_handle().context(); }

// Sixteen numbers 0 to 255, as a data store's identifier.
std::expected<std::array<uint8_t, 16>, std::string> read_uuid(const Json& value) {
  // A wrong type and a wrong length get different messages; after that, the first element that is
  // not a byte decides the error.
  if (!value.is_array()) return std::unexpected(json::invalid_type(value, "an array of length 16"));
  if (value.size() != 16) {
    return std::unexpected("invalid length " + std::to_string(value.size()) + ", expected an array of length 16");
  }
  std::array<uint8_t, 16> uuid{};
  for (size_t i = 0; i < uuid.size(); ++i) {
    auto byte = json::read_u8(value[i]);
    if (!byte) return std::unexpected(byte.error());
    uuid[i] = *byte;
  }
  return uuid;
}

// A command with nothing to do on this platform once `key` has been read,
// so that a bad value is still refused.
template <class T, class ReadFn>
ipc::CommandTable::AtOnce read_then_nothing(const char* key, ReadFn read) {
  // The closure keeps only the pointer `key`, so the text must outlive the table; the callers pass
  // string literals. T has to be named by the caller, as it cannot be deduced.
  return [key, read](CommandCall& call) -> ipc::CallReply {
    auto value = args::required<T>(call, key, read);
    if (!value) return ipc::failure(value.error());
    return ipc::success(nullptr);
  };
}

ipc::CommandTable::AtOnce answer(Json value) {
  // The closure is not mutable, so the stored value cannot be moved out and stays the same for
  // every call.
  return [value = std::move(value)](CommandCall&) { return ipc::success(value); };
}

// The application's own version, unlike "veloro_version", which answers with the framework's.
ipc::CallReply version(CommandCall& call) { return ipc::success(context_of(call).package_info.version.to_string()); }

ipc::CallReply name(CommandCall& call) { return ipc::success(context_of(call).package_info.name); }

ipc::CallReply identifier(CommandCall& call) { return ipc::success(context_of(call).config.identifier); }

ipc::CallReply bundle_type_command(CommandCall&) {
  auto type = bundle_type();
  // Without a bundle type the page gets null rather than a failure.
  return type ? ipc::success(std::string(*type)) : ipc::success(nullptr);
}

// Each call adds its own copy, so closing one id leaves the others usable.
ipc::CallReply default_window_icon(CommandCall& call) {
  auto copy = default_icon_copy(context_of(call).default_window_icon);
  // An application without an icon is a normal case and answers null, with no image added.
  if (!copy) return ipc::success(nullptr);
  return ipc::success(image::add_image(call.webview(), std::move(copy)));
}

// Runs on the main thread, where the runtime applies the theme at once.
ipc::CallReply set_app_theme(CommandCall& call) {
  auto theme = args::optional<runtime::Theme>(call, "theme", window::read_theme);
  // This tests whether reading failed, not which theme was given; the runtime has not been touched
  // yet.
  if (!theme) return ipc::failure(theme.error());
  auto applied = call.webview().app_handle().runtime().set_theme(*theme);
  if (!applied) return ipc::failure(Error::runtime(applied.error()));
  return ipc::success(nullptr);
}

}  // namespace

std::shared_ptr<image::Image> default_icon_copy(const runtime::Icon& icon) {
  // Absent pixels are the sole test for "no icon"; width and height are not looked at.
  if (icon.rgba.empty()) return nullptr;
  return std::make_shared<image::Image>(icon.rgba, icon.width, icon.height);
}

// app_permissions takes its list from the names registered here, so a command added or renamed
// here changes the permissions with it.
ipc::CommandTable app_commands() {
  ipc::CommandTable t;
  t.at_once("version", version);
  t.at_once("name", name);
  t.at_once("veloro_version", answer(kFrameworkVersion));
  t.at_once("identifier", identifier);
  t.at_once("bundle_type", bundle_type_command);
  t.at_once("default_window_icon", default_window_icon);
  t.at_once("set_app_theme", set_app_theme);
  t.at_once("supports_multiple_windows", answer(true));
  // Dock, application visibility and data stores belong to other platforms.
  t.at_once("app_show", answer(nullptr));
  t.at_once("app_hide", answer(nullptr));
  // A missing or non-boolean "visible" goes through the same failure path as on a platform with a
  // dock; a good value answers null.
  t.at_once("set_dock_visibility", read_then_nothing<bool>("visible", args::read_bool));
  // An empty array rather than null, so the page can go through the result as a list.
  t.at_once("fetch_data_store_identifiers", answer(Json::array()));
  t.at_once("remove_data_store", read_then_nothing<std::array<uint8_t, 16>>("uuid", read_uuid));
  return t;
}

}  // namespace veloro::plugins::app
