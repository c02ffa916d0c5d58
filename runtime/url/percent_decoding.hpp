#pragma once
// Percent-decoding as URL parsers do it: "%XY" becomes its byte; a "%" that
// does not start an escape stays as it is. The bytes may be any: callers
// that need text repair them as UTF-8 themselves.
#include <string>
#include <string_view>

namespace veloro::runtime {

std::string percent_decode(std::string_view text);

}  // namespace veloro::runtime
