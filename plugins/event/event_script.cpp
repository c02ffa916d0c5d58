/*
 * Renders the event plugin's page script, putting in an arrow function of (event, eventId) whose
 * body is the registry's own unlisten code.
 */
#include "plugins/event/event_script.hpp"

#include "core/events/listener_registry.hpp"
#include "core/support/script_template.hpp"
#include "veloro_plugin_scripts.hpp"

namespace veloro::plugins::event {

std::string page_script() {
  return render_template(
      scripts::event_plugin,
      {{"__RAW_unregister_listener_function__",
        RawScript{"(event, eventId) => " + ListenerRegistry::unlisten_js("event", "eventId")}}});
}

}  // namespace veloro::plugins::event
