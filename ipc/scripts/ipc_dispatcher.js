// Hands every call to the transport that the security pattern chooses.
;(function () {
  // Only the brownfield pattern exists, and it needs no isolation frame.
  const isolationOrigin = __TEMPLATE_isolation_origin__
  const pattern = window.__VELORO_INTERNALS__.__VELORO_PATTERN__.pattern

  function ipc(message) {
    if (pattern === 'brownfield') window.__VELORO_INTERNALS__.postMessage(message)
  }

  Object.defineProperty(window.__VELORO_INTERNALS__, 'ipc', { value: Object.freeze(ipc) })
})()
