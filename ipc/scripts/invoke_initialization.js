// Sends calls to native code. The invoke key lives only in this closure: it
// goes out with each call and is never put on an object the page can reach.
;(function () {
  const processIpcMessage = __RAW_process_ipc_message_fn__
  // Rendered in on every platform; on this one custom schemes are reached
  // under their own names, so neither changes how a call is sent.
  const osName = __TEMPLATE_os_name__
  const fetchChannelDataCommand = __TEMPLATE_fetch_channel_data_command__
  const invokeKey = __TEMPLATE_invoke_key__

  // Set by the first failure of the custom scheme; from then on the page
  // uses the script message handler until it is loaded again.
  let customProtocolFailed = false

  function readBody(response) {
    const contentType = (response.headers.get('Content-Type') || '').split(',')[0]
    if (contentType === 'application/json') return response.json()
    if (contentType === 'text/plain') return response.text()
    return response.arrayBuffer()
  }

  function sendOverCustomProtocol(message) {
    const { cmd, callback, error, payload, options } = message
    const { contentType, data } = processIpcMessage(payload)
    const headers = new Headers((options && options.headers) || {})
    headers.set('Content-Type', contentType)
    headers.set('Veloro-Callback', callback)
    headers.set('Veloro-Error', error)
    headers.set('Veloro-Invoke-Key', invokeKey)

    fetch(window.__VELORO_INTERNALS__.convertFileSrc(cmd, 'ipc'), { method: 'POST', body: data, headers })
      .then((response) => {
        const id = response.headers.get('Veloro-Response') === 'ok' ? callback : error
        return readBody(response).then((value) => [id, value])
      })
      .then(
        ([id, value]) => window.__VELORO_INTERNALS__.runCallback(id, value),
        // Only the request and the body count as a failure of the scheme, not the callback.
        (reason) => {
          console.warn('IPC custom protocol failed, Veloro will now use the postMessage interface instead', reason)
          customProtocolFailed = true
          postMessage(message)
        }
      )
  }

  function sendOverMessageHandler(message) {
    const { cmd, callback, error, payload, options } = message
    const fallback = {
      cmd,
      callback,
      error,
      options: { ...options, customProtocolIpcBlocked: customProtocolFailed },
      payload,
      __VELORO_INVOKE_KEY__: invokeKey
    }
    window.ipc.postMessage(processIpcMessage(fallback).data)
  }

  function postMessage(message) {
    if (customProtocolFailed) sendOverMessageHandler(message)
    else sendOverCustomProtocol(message)
  }

  Object.defineProperty(window.__VELORO_INTERNALS__, 'postMessage', { value: postMessage })
})()
