(function () {
  const objectName = __LISTENERS_OBJECT__
  const eventName = __EVENT__
  // Descriptors and records without a prototype: a "get" or "set" that the
  // page has put on Object.prototype cannot turn a descriptor into an accessor.
  if (window[objectName] === undefined) {
    Object.defineProperty(window, objectName, { __proto__: null, value: { __proto__: null } })
  }
  if (window[objectName][eventName] === undefined) {
    Object.defineProperty(window[objectName], eventName, { __proto__: null, value: { __proto__: null } })
  }
  Object.defineProperty(window[objectName][eventName], __ID__, {
    __proto__: null,
    value: { target: __TARGET__, handlerId: __HANDLER__ },
    configurable: true
  })
})()
