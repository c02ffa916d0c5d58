#pragma once
// Whether a call carries the application's invoke key. Pure.
#include <string_view>

namespace veloro::ipc {

// Compares without stopping at the first difference, so that the time taken
// says nothing about how much of a guessed key was right. An empty expected
// key matches nothing.
bool is_invoke_key(std::string_view given, std::string_view expected);

}  // namespace veloro::ipc
