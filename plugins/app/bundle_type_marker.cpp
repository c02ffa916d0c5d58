// The marker itself. It is not part of the framework's libraries: it is
// linked into every program that uses them, so that the program file, which
// the packaging step patches, holds it even when the framework is a shared
// library.
namespace veloro::plugins::app {

// The only copy of the marker in the program file; "UNK": not packaged.
// Not const: the debug information of a constant would hold a second copy
// of its text, and the packaging step needs the marker exactly once.
extern char bundle_type_marker_text[29];
char bundle_type_marker_text[29] = "__VELORO_BUNDLE_TYPE_VAR_UNK";

}  // namespace veloro::plugins::app
