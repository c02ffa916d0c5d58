#pragma once
// Owning handles for the main-loop objects a thread of its own keeps: its
// context, its loop, and sources made before they are attached.
#include <glib.h>

#include <memory>

namespace veloro::glib {

struct GMainContextDeleter {
  void operator()(GMainContext* context) const { g_main_context_unref(context); }
};
struct GMainLoopDeleter {
  void operator()(GMainLoop* loop) const { g_main_loop_unref(loop); }
};
struct GSourceDeleter {
  void operator()(GSource* source) const { g_source_unref(source); }
};

using GMainContextPtr = std::unique_ptr<GMainContext, GMainContextDeleter>;
using GMainLoopPtr = std::unique_ptr<GMainLoop, GMainLoopDeleter>;
using GSourcePtr = std::unique_ptr<GSource, GSourceDeleter>;

}  // namespace veloro::glib
