{
  const all = window['__LISTENERS_OBJECT__']
  const listeners = all && all[__EVENT_ARG__]
  const listener = listeners && listeners[__ID_ARG__]
  if (listener) {
    window.__VELORO_INTERNALS__.unregisterCallback(listener.handlerId)
  }
}
