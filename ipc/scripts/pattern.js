// The security pattern, deep-frozen so the page cannot change it.
;(function () {
  function deepFreeze(object) {
    for (const name of Reflect.ownKeys(object)) {
      const value = object[name]
      if (value !== null && typeof value === 'object') deepFreeze(value)
    }
    return Object.freeze(object)
  }

  Object.defineProperty(window.__VELORO_INTERNALS__, '__VELORO_PATTERN__', {
    value: deepFreeze(__TEMPLATE_pattern__)
  })
})()
