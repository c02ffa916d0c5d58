#pragma once
// The page API scripts compiled into applications that ask for the global API object.
#include <expected>
#include <string>

#include "tools/context/declaration.hpp"

namespace veloro::context_generator {

// Reads the comma-separated script paths of `list`, in order, into the
// declaration's global API scripts and records them as inputs.
std::expected<void, std::string> load_global_api_scripts(const std::string& list, Declaration& declaration);

}  // namespace veloro::context_generator
