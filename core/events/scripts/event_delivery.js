Object.defineProperty(window, '__LISTENERS_FUNCTION__', {
  value: function (eventData, ids) {
    const all = window['__LISTENERS_OBJECT__']
    const listeners = (all && all[eventData.event]) || []
    for (const id of ids) {
      const listener = listeners[id]
      if (listener) {
        eventData.id = id
        window.__VELORO_INTERNALS__.runCallback(listener.handlerId, eventData)
      }
    }
  }
})
