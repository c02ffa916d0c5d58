#pragma once
// GTK and WebKit may only be used from the thread that runs the loop. The
// runtime's entry points check it, so that a call from another thread fails
// at once with its name instead of corrupting GTK's state at random later.
#include <string>

#include "runtime/fatal.hpp"
#include "runtime/runtime_context.hpp"

namespace veloro::runtime {

// Ends the program with a message naming `where` unless called on the main thread.
inline void check_main_thread(const RuntimeContext& context, const char* where) {
  if (!context.on_main_thread()) fatal(std::string("veloro: ") + where + " was called off the main thread");
}

}  // namespace veloro::runtime
