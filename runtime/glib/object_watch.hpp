#pragma once
// Watches the native objects a program creates (windows, webviews, web
// contexts) through weak references, so that one still alive after its owner
// let it go can be named.
//
// Off unless VELORO_WATCH_OBJECTS=1 is in the environment when the first
// object is watched (the test suite sets it); then the loop releases every
// window at its end and fails the program, naming each object still alive.
#include <glib-object.h>

#include <string>
#include <vector>

namespace veloro::glib {

// Whether the environment asked for the watch. Read once.
bool object_watch_enabled();

// Names `object` ("WebKitWebView \"main\"") while it lives; nothing when the watch is off.
void watch_object(GObject* object, std::string name);

// The names of the watched objects still alive, oldest first.
std::vector<std::string> alive_watched_objects();

}  // namespace veloro::glib
