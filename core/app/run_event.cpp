#include "core/app/run_event.hpp"

namespace veloro {

namespace {
template <class... F>
struct Overloaded : F... {
  using F::operator()...;
};

std::string describe_window_event(const WindowEvent& event) {
  return std::visit(Overloaded{
                        [](const window_event::Resized& e) {
                          return "Resized(" + std::to_string(e.size.width) + "x" + std::to_string(e.size.height) + ")";
                        },
                        [](const window_event::Moved& e) {
                          return "Moved(" + std::to_string(e.position.x) + "," + std::to_string(e.position.y) + ")";
                        },
                        [](const window_event::CloseRequested&) { return std::string("CloseRequested"); },
                        [](const window_event::Destroyed&) { return std::string("Destroyed"); },
                        [](const window_event::Focused& e) { return std::string(e.focused ? "Focused" : "Blurred"); },
                        [](const window_event::ScaleFactorChanged&) { return std::string("ScaleFactorChanged"); },
                        [](const window_event::ThemeChanged&) { return std::string("ThemeChanged"); },
                        [](const window_event::DragEnter&) { return std::string("DragEnter"); },
                        [](const window_event::DragOver&) { return std::string("DragOver"); },
                        [](const window_event::DragDrop&) { return std::string("DragDrop"); },
                        [](const window_event::DragLeave&) { return std::string("DragLeave"); },
                    },
                    event);
}
}  // namespace

std::string describe(const RunEvent& event) {
  return std::visit(Overloaded{
                        [](const run_event::Exit&) { return std::string("Exit"); },
                        [](const run_event::ExitRequested& e) {
                          return "ExitRequested(" + (e.code ? std::to_string(*e.code) : std::string("none")) + ")";
                        },
                        [](const run_event::Window& e) { return "Window(" + e.label + "," + describe_window_event(e.event) + ")"; },
                        [](const run_event::Webview& e) { return "Webview(" + e.label + ")"; },
                        [](const run_event::Ready&) { return std::string("Ready"); },
                        [](const run_event::Resumed&) { return std::string("Resumed"); },
                        [](const run_event::MainEventsCleared&) { return std::string("MainEventsCleared"); },
                        [](const run_event::Menu& e) { return "Menu(" + e.event.id + ")"; },
                    },
                    event);
}

}  // namespace veloro
