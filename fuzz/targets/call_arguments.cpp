// A call's JSON body and every reader that takes an argument out of it: the
// plain types and the plugins' own readers, given the body itself and each of
// its members.
#include "core/events/event_target.hpp"
#include "fuzz/fuzz_input.hpp"
#include "ipc/args/args.hpp"
#include "plugins/event/event_name.hpp"
#include "plugins/menu/menu_payloads.hpp"
#include "plugins/opener/opener_scope.hpp"
#include "plugins/path/base_directory.hpp"
#include "plugins/window/window_values.hpp"

namespace {

// Hands one value to each reader whatever its JSON type, so a string also reaches the number
// readers and a number the menu readers. The results are discarded because a reader refuses a
// value by returning an error, which is as good an outcome here as a success.
void read_every_way(const nlohmann::json& value) {
  using namespace veloro;
  namespace args = ipc::args;
  (void)args::read_bool(value), (void)args::read_string(value), (void)args::read_f64(value);
  (void)args::read_f32(value), (void)args::read_u8(value), (void)args::read_u16(value);
  (void)args::read_u32(value), (void)args::read_u64(value), (void)args::read_i32(value);
  (void)args::read_i64(value);
  namespace window = plugins::window;
  (void)window::read_size(value), (void)window::read_position(value), (void)window::read_pixel_value(value);
  (void)window::read_size_constraints(value), (void)window::read_theme(value);
  (void)window::read_cursor_icon(value), (void)window::read_resize_direction(value);
  (void)window::read_attention(value), (void)window::read_progress(value), (void)window::read_effects(value);
  (void)window::read_title_bar_style(value);
  namespace menu = plugins::menu;
  (void)menu::read_kind(value), (void)menu::read_icon(value), (void)menu::read_predefined(value);
  (void)menu::read_items(value), (void)menu::read_new_options(value);
  (void)plugins::event::read_event_name(value);
  (void)plugins::path::read_base_directory(value);
  (void)plugins::opener::read_entry(value);
  (void)EventTarget::from_json(value);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto body = veloro::fuzz::page_json(veloro::fuzz::as_text(data, size));
  // Text that the page's JSON reader refuses ends the run here, as the argument readers take
  // parsed values only.
  if (!body) return 0;
  // A scalar body such as 42 is read through this call alone.
  read_every_way(*body);
  // Iterating a scalar nlohmann value yields the value itself once, so without this check 42 would
  // be read twice.
  if (body->is_object() || body->is_array()) {
    // For an object this walks the values, not the keys, and goes one level down: {"a":1,"b":[2]}
    // passes 1 and [2], but never 2 alone.
    for (const auto& member : *body) read_every_way(member);
  }
  return 0;
}
