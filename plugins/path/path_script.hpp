#pragma once
#include <string>

namespace veloro::plugins::path {

// The path plugin's page script: the separator and delimiter constants.
std::string page_script();

}  // namespace veloro::plugins::path
