/*
 * Pairs an error category with a finished message, so that a failure travels as an ordinary return
 * value. Code that fails calls a named factory, which picks the kind and adds the fixed wording
 * around the caller's details, then returns the Error inside a Result. Receivers branch on the
 * kind and show the message as it stands. Keeping the wording in the factories gives one kind of
 * failure the same text wherever it arises.
 */
#pragma once
// The one error type of the framework: a kind and its exact message. Pages
// receive the message as a JSON string.
#include <cstdint>
#include <expected>
#include <string>

#include "runtime/runtime_error.hpp"

namespace veloro {

// The enumerators' spelling is visible output: to_string returns it and describe prints it, so
// renaming one changes the reports. A new one also needs an entry in to_string.
enum class ErrorKind {
  Runtime,
  WindowLabelAlreadyExists,
  WebviewLabelAlreadyExists,
  CannotReparentWebviewWindow,
  AssetNotFound,
  Json,
  Io,
  InvalidIcon,
  InvalidArgs,
  Setup,
  PluginInitialization,
  InvalidUrl,
  JoinError,
  InvalidWebviewUrl,
  GlobPattern,
  InvalidWindowHandle,
  FailedToReceiveMessage,
  Menu,
  BadMenuIcon,
  NoParent,
  NoExtension,
  NoBasename,
  CurrentDir,
  UnknownPath,
  WindowNotFound,
  BadResourceId,
  Anyhow,
  WebviewNotFound,
  UnstableFeatureNotSupported,
  CannotDeserializeScope,
  RawHandleError,
  Csprng,
  InvokeKey,
  IllegalEventName,
};

class Error {
 public:
  // Takes the message as it is and adds no prefix; the wording comes from the factories. It must
  // stay non-explicit, because they return braced pairs such as {ErrorKind::Json, text}.
  Error(ErrorKind kind, std::string message) : kind_(kind), message_(std::move(message)) {}

  ErrorKind kind() const { return kind_; }
  // The full text, as a page or standard error sees it.
  const std::string& message() const { return message_; }
  // Kind name and message, for fatal start-up reports.
  std::string describe() const;

  // Forwards to the string overload, so the prefix is added once. In the parameter type, `runtime`
  // still means the namespace although the class has functions of that name, since lookup before
  // `::` ignores functions.
  static Error runtime(const runtime::RuntimeError& error) { return runtime(error.message); }
  static Error runtime(const std::string& message) { return {ErrorKind::Runtime, "runtime error: " + message}; }
  static Error window_label_exists(const std::string& label) {
    return {ErrorKind::WindowLabelAlreadyExists, "a window with label `" + label + "` already exists"};
  }
  static Error webview_label_exists(const std::string& label) {
    return {ErrorKind::WebviewLabelAlreadyExists, "a webview with label `" + label + "` already exists"};
  }
  static Error cannot_reparent_webview_window() {
    return {ErrorKind::CannotReparentWebviewWindow, "cannot reparent when using a WebviewWindow"};
  }
  static Error asset_not_found(const std::string& path) { return {ErrorKind::AssetNotFound, "asset not found: " + path}; }
  // Adds the prefix itself, so pass the reader's bare message: "missing field" becomes "JSON
  // error: missing field".
  static Error json(const std::string& message) { return {ErrorKind::Json, "JSON error: " + message}; }
  // Passes the text through without a prefix, as bad_menu_icon and anyhow also do. The caller's
  // message must make sense by itself.
  static Error io(const std::string& message) { return {ErrorKind::Io, message}; }
  static Error invalid_icon(const std::string& message) { return {ErrorKind::InvalidIcon, "invalid icon: " + message}; }
  // The command comes first in the parameters but second in the text: ("open", "path", "bad")
  // gives "invalid args `path` for command `open`: bad". All three are strings, so the compiler
  // will not catch a swap.
  static Error invalid_args(const std::string& command, const std::string& key, const std::string& message) {
    return {ErrorKind::InvalidArgs, "invalid args `" + key + "` for command `" + command + "`: " + message};
  }
  static Error setup(const std::string& message) {
    return {ErrorKind::Setup, "error encountered during setup hook: " + message};
  }
  static Error plugin_initialization(const std::string& plugin, const std::string& message) {
    return {ErrorKind::PluginInitialization, "failed to initialize plugin `" + plugin + "`: " + message};
  }
  static Error invalid_url(const std::string& message) { return {ErrorKind::InvalidUrl, "invalid url: " + message}; }
  // An empty message also drops the colon: task "7" gives "task 7 failed", or "task 7 failed:
  // stopped" with the message "stopped".
  static Error join(const std::string& task, const std::string& message) {
    return {ErrorKind::JoinError, "task " + task + " failed" + (message.empty() ? "" : ": " + message)};
  }
  static Error invalid_webview_url(const std::string& message) {
    return {ErrorKind::InvalidWebviewUrl, "invalid window url: " + message};
  }
  static Error glob_pattern(const std::string& message) {
    return {ErrorKind::GlobPattern, "invalid glob pattern: " + message};
  }
  static Error invalid_window_handle() {
    return {ErrorKind::InvalidWindowHandle, "Unexpected `RawWindowHandle` for the current platform"};
  }
  static Error failed_to_receive_message() { return {ErrorKind::FailedToReceiveMessage, "failed to receive message"}; }
  static Error menu(const std::string& message) { return {ErrorKind::Menu, "menu error: " + message}; }
  static Error bad_menu_icon(const std::string& message) { return {ErrorKind::BadMenuIcon, message}; }
  static Error no_parent() { return {ErrorKind::NoParent, "path does not have a parent"}; }
  static Error no_extension() { return {ErrorKind::NoExtension, "path does not have an extension"}; }
  static Error no_basename() { return {ErrorKind::NoBasename, "path does not have a basename"}; }
  static Error current_dir(const std::string& message) {
    return {ErrorKind::CurrentDir, "failed to read current dir: " + message};
  }
  static Error unknown_path() { return {ErrorKind::UnknownPath, "unknown path"}; }
  static Error window_not_found() { return {ErrorKind::WindowNotFound, "window not found"}; }
  static Error bad_resource_id(uint32_t id) {
    return {ErrorKind::BadResourceId, "The resource id " + std::to_string(id) + " is invalid."};
  }
  static Error anyhow(const std::string& message) { return {ErrorKind::Anyhow, message}; }
  static Error webview_not_found() { return {ErrorKind::WebviewNotFound, "webview not found"}; }
  static Error unstable_feature_not_supported() {
    return {ErrorKind::UnstableFeatureNotSupported, "this feature is not enabled in this build"};
  }
  static Error cannot_deserialize_scope(const std::string& message) {
    return {ErrorKind::CannotDeserializeScope, "error deserializing scope: " + message};
  }
  // Has a different kind from invalid_window_handle, which reports a handle of the wrong sort for
  // the platform rather than one that cannot be had.
  static Error raw_handle_unavailable() {
    return {ErrorKind::RawHandleError, "the underlying handle is not available"};
  }
  static Error csprng(const std::string& message) {
    return {ErrorKind::Csprng, "unable to generate random bytes from the operating system: " + message};
  }
  // Takes no argument, so the text contains neither the value received nor the one expected.
  static Error invoke_key() {
    return {ErrorKind::InvokeKey, "bad __VELORO_INVOKE_KEY__ value received in ipc message"};
  }
  // Only words the refusal; the caller has to test the characters. The offending name is appended
  // at the end.
  static Error illegal_event_name(const std::string& name) {
    return {ErrorKind::IllegalEventName,
            "only alphanumeric, '-', '/', ':', '_' permitted for event names: " + name};
  }

 private:
  // Declared in the order in which the constructor initialises them. There are no setters, so an
  // Error changes only by assigning another one over it.
  ErrorKind kind_;
  std::string message_;
};

// A plain value converts to a success, while an Error must be wrapped in std::unexpected. Use
// Result<void> where there is nothing to return.
template <class T>
using Result = std::expected<T, Error>;

// The pointer refers to a string literal, so it stays valid and must not be freed.
const char* to_string(ErrorKind kind);

}  // namespace veloro
