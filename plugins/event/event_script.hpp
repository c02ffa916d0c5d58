#pragma once
#include <string>

namespace veloro::plugins::event {

// The event plugin's page script, with the page-side unlisten function.
std::string page_script();

}  // namespace veloro::plugins::event
