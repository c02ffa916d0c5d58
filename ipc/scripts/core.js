// Callbacks, invoke and file URLs: the bridge members a page calls.
;(function () {
  // Rendered in on every platform; on this one custom schemes are reached
  // under their own names, so file URLs need neither.
  const osName = __TEMPLATE_os_name__
  const protocolScheme = __TEMPLATE_protocol_scheme__

  // Taken at document start, before any page script: a page that replaces
  // these later does not change how calls and their answers travel. (The
  // console and the random source are the page's: nothing secret goes there.)
  const apply = Reflect.apply
  const defineProperty = Object.defineProperty
  const create = Object.create
  const EnginePromise = Promise
  const EngineUint32Array = Uint32Array
  const encode = encodeURIComponent
  const mapGet = Map.prototype.get
  const mapSet = Map.prototype.set
  const mapDelete = Map.prototype.delete

  const internals = window.__VELORO_INTERNALS__
  const callbacks = new Map()

  function define(name, value) {
    defineProperty(internals, name, { value })
  }

  function convertFileSrc(filePath, protocol = 'asset') {
    return protocol + '://localhost/' + encode(filePath)
  }

  function unregisterCallback(id) {
    apply(mapDelete, callbacks, [id])
  }

  // Ids need no secrecy: drawn from whatever the page's crypto is, into one
  // array kept for every draw (a call makes two ids).
  const idDraw = new EngineUint32Array(1)

  function transformCallback(callback, once = false) {
    const id = window.crypto.getRandomValues(idDraw)[0]
    apply(mapSet, callbacks, [
      id,
      (data) => {
        if (once) unregisterCallback(id)
        return callback ? callback(data) : undefined
      }
    ])
    return id
  }

  function runCallback(id, data) {
    const callback = apply(mapGet, callbacks, [id])
    if (callback) return callback(data)
    console.warn(
      "[VELORO] Couldn't find callback id " + id +
        '. This can happen when the page was reloaded while a native asynchronous operation was still running.'
    )
  }

  // Calls made before the IPC dispatcher exists wait here; a poll sends them
  // in order once it does.
  const queued = []

  function sendWhenReady(message) {
    queued.push(message)
    if (queued.length > 1) return
    const poll = setInterval(() => {
      if (!internals.ipc) return
      clearInterval(poll)
      for (const waiting of queued.splice(0)) internals.ipc(waiting)
    }, 50)
  }

  function invoke(cmd, payload = {}, options) {
    return new EnginePromise((resolve, reject) => {
      const callback = transformCallback((data) => {
        resolve(data)
        unregisterCallback(error)
      }, true)
      const error = transformCallback((data) => {
        reject(data)
        unregisterCallback(callback)
      }, true)
      const message = create(null)
      message.cmd = cmd
      message.callback = callback
      message.error = error
      message.payload = payload
      message.options = options
      if (internals.ipc) internals.ipc(message)
      else sendWhenReady(message)
    })
  }

  define('convertFileSrc', convertFileSrc)
  define('transformCallback', transformCallback)
  define('unregisterCallback', unregisterCallback)
  define('runCallback', runCallback)
  define('callbacks', callbacks)
  define('invoke', invoke)
})()
