/*
 * Gives error kinds their printable names and builds the one-line text for fatal reports. The
 * names come from the enumerators' own spelling through a local macro, so the two cannot drift
 * apart.
 */
#include "core/error.hpp"

namespace veloro {

const char* to_string(ErrorKind kind) {
  switch (kind) {
#define VELORO_KIND(name) \
  case ErrorKind::name:   \
    return #name;
    // A new ErrorKind needs an entry here too; without one it falls out of the switch and reads
    // "Unknown".
    VELORO_KIND(Runtime) VELORO_KIND(WindowLabelAlreadyExists) VELORO_KIND(WebviewLabelAlreadyExists)
    VELORO_KIND(CannotReparentWebviewWindow) VELORO_KIND(AssetNotFound) VELORO_KIND(Json) VELORO_KIND(Io)
    VELORO_KIND(InvalidIcon) VELORO_KIND(InvalidArgs) VELORO_KIND(Setup) VELORO_KIND(PluginInitialization)
    VELORO_KIND(InvalidUrl) VELORO_KIND(JoinError) VELORO_KIND(InvalidWebviewUrl) VELORO_KIND(GlobPattern)
    VELORO_KIND(InvalidWindowHandle) VELORO_KIND(FailedToReceiveMessage) VELORO_KIND(Menu) VELORO_KIND(BadMenuIcon)
    VELORO_KIND(NoParent) VELORO_KIND(NoExtension) VELORO_KIND(NoBasename) VELORO_KIND(CurrentDir)
    VELORO_KIND(UnknownPath) VELORO_KIND(WindowNotFound) VELORO_KIND(BadResourceId) VELORO_KIND(Anyhow)
    VELORO_KIND(WebviewNotFound) VELORO_KIND(UnstableFeatureNotSupported) VELORO_KIND(CannotDeserializeScope)
    VELORO_KIND(RawHandleError) VELORO_KIND(Csprng) VELORO_KIND(InvokeKey) VELORO_KIND(IllegalEventName)
#undef VELORO_KIND
  }
  return "Unknown";
}

// A Json error with message "JSON error: x" becomes Json("JSON error: x").
std::string Error::describe() const { return std::string(to_string(kind_)) + "(\"" + message_ + "\")"; }

}  // namespace veloro
