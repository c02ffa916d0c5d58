#pragma once
// The wall at every C entry point: GLib, GTK and WebKit call our C++ through
// signal handlers, idle and timeout sources and scheme callbacks, and an
// exception that reached their C frames would end the program. Each such
// entry runs its body through `guard`, which catches anything, writes one
// line on standard error ("veloro: <where>: <what>") and then finishes what
// the entry owns (a scheme request, a page call), so nothing waits for ever.
//
//   gboolean on_source(gpointer data) {
//     return glib::guard("maximize step", [&] { ...; return G_SOURCE_REMOVE; }, [] { return G_SOURCE_REMOVE; });
//   }
//
// The finisher runs only after a failure and is guarded itself: if it throws
// too, that is logged and the entry returns a value-initialised result.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <exception>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <utility>

namespace veloro::glib {

// What the exception being handled says: its what() text, or that it was
// something other than a std::exception. Call inside a catch block only.
inline std::string describe_current_exception() noexcept {
  try {
    throw;
  } catch (const std::exception& error) {
    try {
      return error.what();
    } catch (...) {
      return {};
    }
  } catch (...) {
    return "an exception that is not a std::exception";
  }
}

// Writes "veloro: <where>: <what>" and a newline on standard error with one
// write(2), so lines from several threads do not interleave. Never throws.
inline void log_caught(std::string_view where, std::string_view what) noexcept {
  try {
    std::string line = "veloro: ";
    line.append(where).append(": ").append(what).push_back('\n');
    (void)!::write(STDERR_FILENO, line.data(), line.size());
  } catch (...) {
    static constexpr char kFallback[] = "veloro: an exception was caught at a C callback\n";
    (void)!::write(STDERR_FILENO, kFallback, sizeof kFallback - 1);
  }
}

// Runs `body()`. If it throws: logs one line, then returns `finish(what)`
// (or `finish()`), `what` being the exception's description; for a void body
// it returns nothing. A failed body has already left: finish sees only what it
// captured.
template <class Body, class Finish>
auto guard(std::string_view where, Body&& body, Finish&& finish) noexcept -> std::invoke_result_t<Body&> {
  using Result = std::invoke_result_t<Body&>;
  std::string what;
  try {
    return body();
  } catch (...) {
    what = describe_current_exception();
  }
  log_caught(where, what);
  try {
    if constexpr (std::is_invocable_v<Finish&, const std::string&>) {
      if constexpr (std::is_void_v<Result>) {
        finish(std::as_const(what));
        return;
      } else {
        return finish(std::as_const(what));
      }
    } else if constexpr (std::is_void_v<Result>) {
      finish();
      return;
    } else {
      return finish();
    }
  } catch (...) {
    std::string again = describe_current_exception();
    try {
      log_caught(where, "while finishing after a failure: " + again);
    } catch (...) {
      log_caught(where, again);
    }
  }
  if constexpr (!std::is_void_v<Result>) return Result{};
}

// As above, with nothing to finish: a failed body returns a value-initialised
// result (FALSE, nullptr, G_SOURCE_REMOVE ...).
template <class Body>
auto guard(std::string_view where, Body&& body) noexcept -> std::invoke_result_t<Body&> {
  using Result = std::invoke_result_t<Body&>;
  if constexpr (std::is_void_v<Result>) {
    return guard(where, std::forward<Body>(body), [] {});
  } else {
    return guard(where, std::forward<Body>(body), [] { return Result{}; });
  }
}

// A place name usable as a template argument: guarded_callback<"load-changed", &on_load_changed>.
template <size_t N>
struct Where {
  char text[N];
  constexpr Where(const char (&name)[N]) { std::copy_n(name, N, text); }
  constexpr std::string_view view() const { return {text, N - 1}; }
};

template <Where W, auto F, class = decltype(F)>
struct GuardedCallback;

template <Where W, auto F, class R, class... Args>
struct GuardedCallback<W, F, R (*)(Args...)> {
  static R call(Args... args) noexcept {
    return guard(W.view(), [&]() -> R { return F(args...); });
  }
};

// The function `F` (a plain or static member function) behind the wall, with
// the same signature, for G_CALLBACK and source functions: a throw is logged
// as "veloro: <W>: ..." and the C caller gets a value-initialised result.
template <Where W, auto F>
inline constexpr auto guarded_callback = &GuardedCallback<W, F>::call;

}  // namespace veloro::glib
