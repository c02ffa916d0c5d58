(function () {
  if (window['__LISTENERS_OBJECT__'] === undefined) {
    Object.defineProperty(window, '__LISTENERS_OBJECT__', { value: Object.create(null) })
  }
  if (window['__LISTENERS_OBJECT__']['__EVENT__'] === undefined) {
    Object.defineProperty(window['__LISTENERS_OBJECT__'], '__EVENT__', { value: Object.create(null) })
  }
  Object.defineProperty(window['__LISTENERS_OBJECT__']['__EVENT__'], '__ID__', {
    value: { target: __TARGET__, handlerId: __HANDLER__ },
    configurable: true
  })
})()
