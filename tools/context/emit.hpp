#pragma once
// Writing the generated header and source.
#include <string>

#include "tools/context/declaration.hpp"

namespace veloro::context_generator {

// True for "name" or "a::b::name" made of C++ identifiers.
bool is_qualified_name(const std::string& name);

// The header declaring `veloro::Context <function>();`.
std::string render_header(const std::string& function);

// The source defining it; `header_include` is how the source includes the header.
std::string render_source(const Declaration& declaration, const std::string& function,
                          const std::string& header_include);

}  // namespace veloro::context_generator
