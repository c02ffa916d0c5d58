#pragma once
// Owning handles for GLib/GObject references.
//
// A GObjectPtr never takes a raw pointer implicitly: callers say whether they
// take over a reference they were given (adopt) or add one of their own
// (retain). retain() sinks floating references, so GTK 3 widgets that nobody
// owns yet are handled the same way as plain objects.
#include <glib-object.h>

#include <memory>
#include <utility>

namespace veloro::glib {

template <class T>
class GObjectPtr {
 public:
  GObjectPtr() = default;
  GObjectPtr(std::nullptr_t) {}

  static GObjectPtr adopt(T* object) { return GObjectPtr(object); }
  static GObjectPtr retain(T* object) {
    if (object) g_object_ref_sink(G_OBJECT(object));
    return GObjectPtr(object);
  }

  GObjectPtr(const GObjectPtr& other) : ptr_(other.ptr_) {
    if (ptr_) g_object_ref(G_OBJECT(ptr_));
  }
  GObjectPtr(GObjectPtr&& other) noexcept : ptr_(std::exchange(other.ptr_, nullptr)) {}
  GObjectPtr& operator=(GObjectPtr other) noexcept {
    std::swap(ptr_, other.ptr_);
    return *this;
  }
  ~GObjectPtr() { reset(); }

  void reset() {
    if (auto* p = std::exchange(ptr_, nullptr)) g_object_unref(G_OBJECT(p));
  }
  // Gives the reference away, e.g. to a GTK call documented as "transfer full".
  [[nodiscard]] T* release() { return std::exchange(ptr_, nullptr); }

  T* get() const { return ptr_; }
  T* operator->() const { return ptr_; }
  explicit operator bool() const { return ptr_ != nullptr; }
  bool operator==(const GObjectPtr& other) const { return ptr_ == other.ptr_; }

 private:
  explicit GObjectPtr(T* object) : ptr_(object) {}
  T* ptr_ = nullptr;
};

template <class T>
GObjectPtr<T> adopt_gobject(T* object) { return GObjectPtr<T>::adopt(object); }
template <class T>
GObjectPtr<T> retain_gobject(T* object) { return GObjectPtr<T>::retain(object); }

// Plain GLib allocations with per-type deleters.
struct GFreeDeleter {
  void operator()(void* p) const { g_free(p); }
};
struct GErrorDeleter {
  void operator()(GError* e) const { g_error_free(e); }
};
struct GVariantDeleter {
  void operator()(GVariant* v) const { g_variant_unref(v); }
};
struct GBytesDeleter {
  void operator()(GBytes* b) const { g_bytes_unref(b); }
};
struct GStrvDeleter {
  void operator()(char** v) const { g_strfreev(v); }
};

using GCharPtr = std::unique_ptr<char, GFreeDeleter>;
using GErrorPtr = std::unique_ptr<GError, GErrorDeleter>;
using GVariantPtr = std::unique_ptr<GVariant, GVariantDeleter>;
using GBytesPtr = std::unique_ptr<GBytes, GBytesDeleter>;
using GStrvPtr = std::unique_ptr<char*, GStrvDeleter>;

// Out-parameter adaptor: `call(..., GErrorOut(err))` fills a GErrorPtr.
class GErrorOut {
 public:
  explicit GErrorOut(GErrorPtr& target) : target_(target) {}
  ~GErrorOut() { target_.reset(raw_); }
  operator GError**() { return &raw_; }

 private:
  GErrorPtr& target_;
  GError* raw_ = nullptr;
};

}  // namespace veloro::glib
