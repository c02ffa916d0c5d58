#pragma once
#include <string>

namespace veloro::plugins::window {

// The window plugin's page script: drag regions.
std::string page_script();

}  // namespace veloro::plugins::window
