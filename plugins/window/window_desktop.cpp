// Commands whose arguments need more than one reader: the icon (an image
// argument), the launcher entry's progress and badge, the cursor and the
// monitor under a point, and the list of windows.
#include "core/app/app_manager.hpp"
#include "plugins/image/image.hpp"
#include "plugins/window/window_command.hpp"
#include "plugins/window/window_commands.hpp"
#include "plugins/window/window_values.hpp"

namespace veloro::plugins::window {

namespace {

// Launcher progress and badges go to the entry named after the package.
std::string desktop_file_name(const CommandCall& call) {
  // A crate name of "notes" gives "notes.desktop".
  return call.webview().app_handle().manager().context().package_info.crate_name + ".desktop";
}

}  // namespace

ipc::CommandTable::Prepare set_icon() {
  return [](CommandCall& call) -> Result<Task> {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    auto argument = ipc::args::required<image::ImageArgument>(call, "value", image::read_image_argument);
    if (!argument) return std::unexpected(argument.error());
    // Resolved against the calling webview even when `label` picks another window, because the
    // argument comes from the caller's page.
    auto resolved = image::resolve(*argument, call.webview());
    if (!resolved) return std::unexpected(resolved.error());
    // Checked here, so a bad icon never reaches the main thread.
    auto icon = image::as_icon(**resolved);
    if (!icon) return std::unexpected(icon.error());
    // `mutable` lets the body move the icon out of its capture, so the task is good for a single
    // run.
    return Task([dispatcher = window->dispatcher(), icon = std::move(*icon)]() mutable {
      return reply(dispatcher.set_icon(std::move(icon)));
    });
  };
}

ipc::CommandTable::Prepare set_progress_bar() {
  return [](CommandCall& call) -> Result<Task> {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    auto state = ipc::args::required<runtime::ProgressBarState>(call, "value", read_progress);
    if (!state) return std::unexpected(state.error());
    // Set after the reader has run, so the name comes from the package whatever the page sent. It
    // must be in place before the state is moved into the task.
    state->desktop_filename = desktop_file_name(call);
    return Task([dispatcher = window->dispatcher(), state = std::move(*state)]() mutable {
      return reply(dispatcher.set_progress_bar(std::move(state)));
    });
  };
}

ipc::CommandTable::Prepare set_badge_count() {
  return [](CommandCall& call) -> Result<Task> {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    // Null or absent is no error here: the empty optional is passed on to the dispatcher. A value
    // that isn't an integer still fails the call.
    auto count = ipc::args::optional<int64_t>(call, "value");
    if (!count) return std::unexpected(count.error());
    // The file name is worked out now, while `call` is at hand; the task keeps its own copies of
    // the name and the count.
    return Task([dispatcher = window->dispatcher(), count = *count, name = desktop_file_name(call)] {
      return reply(dispatcher.set_badge_count(count, name));
    });
  };
}

ipc::CommandTable::Prepare cursor_position() {
  return [](CommandCall& call) -> Result<Task> {
    // The position doesn't depend on this window, but looking it up makes an unknown label fail
    // here as in the other commands.
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    // The task holds the runtime handle, not a window dispatcher, and builds its reply by hand
    // because the two coordinates are converted first.
    return Task([runtime = call.webview().app_handle().runtime()]() -> ipc::CallReply {
      auto position = runtime.cursor_position();
      if (!position) return ipc::failure(Error::runtime(position.error()));
      // Physical pixels, given as floating-point numbers.
      return ipc::success({{"x", static_cast<double>(position->x)}, {"y", static_cast<double>(position->y)}});
    });
  };
}

ipc::CommandTable::Prepare monitor_from_point() {
  return [](CommandCall& call) -> Result<Task> {
    auto window = target_window(call);
    if (!window) return std::unexpected(window.error());
    // The point comes as two arguments, `x` and `y`, not as one `value`, so with_value doesn't
    // fit. They are read in turn, and when both are bad the page hears about `x`.
    auto x = ipc::args::required<double>(call, "x");
    if (!x) return std::unexpected(x.error());
    auto y = ipc::args::required<double>(call, "y");
    if (!y) return std::unexpected(y.error());
    return Task([dispatcher = window->dispatcher(), x = *x, y = *y] { return reply(dispatcher.monitor_from_point(x, y)); });
  };
}

ipc::CommandTable::AtOnce get_all_windows() {
  return [](CommandCall& call) {
    nlohmann::json labels = nlohmann::json::array();
    // The array exists before the loop, so with no windows registered the page gets [] and not
    // null. Two windows labelled "main" and "about" give an array of those two plain strings,
    // without the objects get_all_webviews builds.
    for (const auto& window : call.webview().app_handle().manager().windows()) labels.push_back(window.label());
    return ipc::success(labels);
  };
}

}  // namespace veloro::plugins::window
