#pragma once
// Owning handle for the boxed types of GLib, WebKit and libsoup, each freed
// by its own function: BoxedPtr<WebKitUserScript, webkit_user_script_unref>.
#include <memory>

namespace veloro::glib {

template <auto Free>
struct FreeWith {
  template <class T>
  void operator()(T* value) const {
    Free(value);
  }
};

template <class T, auto Free>
using BoxedPtr = std::unique_ptr<T, FreeWith<Free>>;

}  // namespace veloro::glib
