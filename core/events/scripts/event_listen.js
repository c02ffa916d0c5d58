(function () {
  const objectName = __LISTENERS_OBJECT__
  const eventName = __EVENT__
  if (window[objectName] === undefined) {
    Object.defineProperty(window, objectName, { value: Object.create(null) })
  }
  if (window[objectName][eventName] === undefined) {
    Object.defineProperty(window[objectName], eventName, { value: Object.create(null) })
  }
  Object.defineProperty(window[objectName][eventName], __ID__, {
    value: { target: __TARGET__, handlerId: __HANDLER__ },
    configurable: true
  })
})()
