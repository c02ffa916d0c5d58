// Lets the page drop the callback of one of its event listeners; the page
// then tells native code with the unlisten command.
Object.defineProperty(window, '__VELORO_EVENT_PLUGIN_INTERNALS__', {
  value: { unregisterListener: __RAW_unregister_listener_function__ }
})
