// Sends calls to native code. The invoke key lives only in this closure: it
// goes out with each call and is never put on an object the page can reach.
//
// This runs at document start, before any script of the page. Everything a
// call touches is taken here, once: a page that later replaces fetch,
// Headers, JSON, a prototype's method or window.webkit changes nothing the
// bridge calls. The objects that hold the key (the request's options and
// headers) have no prototype, so no inherited getter, setter or toJSON of
// the page ever runs with them; the fallback text is put together here, so
// the page's serialisation hooks see the payload and the options only.
;(function () {
  const apply = Reflect.apply
  const create = Object.create
  const defineProperty = Object.defineProperty
  const getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor
  const assign = Object.assign
  const stringify = JSON.stringify
  const stringIndexOf = String.prototype.indexOf
  const stringSlice = String.prototype.slice
  const promiseThen = Promise.prototype.then

  // The engine's own fetch, which the body guard hands over to this script
  // alone (it is gone before the page runs); the guard's fetch when the
  // guard is not there.
  const engineFetchSlot = '__VELORO_ENGINE_FETCH__'
  const engineFetch = getOwnPropertyDescriptor(window, engineFetchSlot)
  if (engineFetch) delete window[engineFetchSlot]
  const fetch = engineFetch ? engineFetch.value : window.fetch

  const PageHeaders = Headers
  const headersForEach = Headers.prototype.forEach
  const headersGet = Headers.prototype.get
  const responseHeaders = getOwnPropertyDescriptor(Response.prototype, 'headers').get
  const responseJson = Response.prototype.json
  const responseText = Response.prototype.text
  const responseArrayBuffer = Response.prototype.arrayBuffer

  // The fallback road: window.ipc is frozen and not writable, and its
  // postMessage holds on to the script message handler itself.
  const postToNative = window.ipc.postMessage

  // Where the calling document is; the native side refuses a message whose
  // document is not the one the webview shows.
  const pageLocation = window.location
  const hrefGetter = (
    getOwnPropertyDescriptor(pageLocation, 'href') || getOwnPropertyDescriptor(Location.prototype, 'href')
  ).get
  const documentUrl = () => apply(hrefGetter, pageLocation, [])

  // The bridge object: the bootstrap made it fixed on window, and the
  // members this script calls (convertFileSrc, runCallback) are fixed too.
  const internals = window.__VELORO_INTERNALS__

  const processIpcMessage = __RAW_process_ipc_message_fn__
  // Rendered in on every platform; on this one custom schemes are reached
  // under their own names, so neither changes how a call is sent.
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  const invokeKey = __TEMPLATE_invoke_key__

  // Set by the first failure of the custom scheme; from then on the page
  // uses the script message handler until it is loaded again.
  let customProtocolFailed = false

  // One descriptor for every promise, without a prototype: a "get" or "set"
  // that a page puts on Object.prototype cannot turn it into an accessor.
  const noConstructor = Object.freeze({ __proto__: null, value: undefined })

  // promise.then(onFulfilled, onRejected) with the engine's own `then` and
  // the engine's own promise for the derived one (an own `constructor` of
  // undefined keeps the page's species out).
  function then(promise, onFulfilled, onRejected) {
    defineProperty(promise, 'constructor', noConstructor)
    apply(promiseThen, promise, [onFulfilled, onRejected])
  }

  function beforeComma(text) {
    const comma = apply(stringIndexOf, text, [','])
    return comma < 0 ? text : apply(stringSlice, text, [0, comma])
  }

  function readBody(response, headers) {
    const contentType = beforeComma(apply(headersGet, headers, ['Content-Type']) || '')
    if (contentType === 'application/json') return apply(responseJson, response, [])
    if (contentType === 'text/plain') return apply(responseText, response, [])
    return apply(responseArrayBuffer, response, [])
  }

  // The request headers as a record without a prototype: the options'
  // headers first (read through the engine's Headers, which takes every form
  // a page may give), then the four of the call.
  function requestHeaders(options, contentType, callback, error) {
    const record = create(null)
    const given = options && options.headers
    if (given) {
      apply(headersForEach, new PageHeaders(given), [
        (value, name) => {
          record[name] = value
        }
      ])
    }
    record['content-type'] = contentType
    record['veloro-callback'] = '' + callback
    record['veloro-error'] = '' + error
    record['veloro-invoke-key'] = invokeKey
    return record
  }

  function sendOverCustomProtocol(cmd, callback, error, payload, options) {
    const { contentType, data } = processIpcMessage(payload)
    const init = create(null)
    init.method = 'POST'
    init.body = data
    init.headers = requestHeaders(options, contentType, callback, error)

    let failed = false
    const fail = (reason) => {
      // Only the request and the body count as a failure of the scheme, not the callback.
      if (failed) return
      failed = true
      // The page's console: the reason holds nothing secret.
      console.warn('IPC custom protocol failed, Veloro will now use the postMessage interface instead', reason)
      customProtocolFailed = true
      sendOverMessageHandler(cmd, callback, error, payload, options)
    }
    let request
    try {
      request = apply(fetch, window, [internals.convertFileSrc(cmd, 'ipc'), init])
    } catch (reason) {
      return fail(reason)
    }
    then(
      request,
      (response) => {
        let headers
        let body
        try {
          headers = apply(responseHeaders, response, [])
          body = readBody(response, headers)
        } catch (reason) {
          return fail(reason)
        }
        const id = apply(headersGet, headers, ['Veloro-Response']) === 'ok' ? callback : error
        then(body, (value) => internals.runCallback(id, value), fail)
      },
      fail
    )
  }

  // One member of the fallback text: its name and its JSON text, or nothing
  // when the value has no JSON form (as JSON.stringify leaves such a member out).
  function member(name, text) {
    return text === undefined ? '' : stringify(name) + ':' + text + ','
  }

  function sendOverMessageHandler(cmd, callback, error, payload, options) {
    const fallbackOptions = create(null)
    if (options) assign(fallbackOptions, options)
    fallbackOptions.customProtocolIpcBlocked = customProtocolFailed
    const text =
      '{' +
      member('cmd', processIpcMessage.json(cmd)) +
      member('callback', stringify(callback)) +
      member('error', stringify(error)) +
      member('options', processIpcMessage.json(fallbackOptions)) +
      member('payload', processIpcMessage.json(payload)) +
      member('__VELORO_PAGE_URL__', stringify(documentUrl())) +
      '"__VELORO_INVOKE_KEY__":' +
      stringify(invokeKey) +
      '}'
    apply(postToNative, undefined, [text])
  }

  // Each member of the message is read once, in this order; the call
  // travels on with those values whatever the message object does later.
  function postMessage(message) {
    const cmd = message.cmd
    const callback = message.callback
    const error = message.error
    const payload = message.payload
    const options = message.options
    if (customProtocolFailed) sendOverMessageHandler(cmd, callback, error, payload, options)
    else sendOverCustomProtocol(cmd, callback, error, payload, options)
  }

  defineProperty(internals, 'postMessage', { value: postMessage })
})()
