// Runs first, at document start, in every frame.
//
// WebKitGTK ends the whole program when a request to a custom URI scheme
// (ipc://, the asset scheme, a plugin's scheme) carries a body that refers to
// a Blob: a Blob or File body, a FormData holding one, a Request made from
// either. The native side cannot even look at such a body. This script turns
// every such body into plain bytes, read here in the page, before the request
// leaves it; a body it cannot read is refused with a TypeError. Requests to
// http and https, which the network stack serves, are left alone.
;(function () {
  function install(scope) {
    if (scope.__VELORO_BODY_GUARD__) return
    Object.defineProperty(scope, '__VELORO_BODY_GUARD__', { value: true })

    const originalFetch = scope.fetch
    const OriginalRequest = scope.Request
    const OriginalResponse = scope.Response
    const OriginalFormData = scope.FormData
    const OriginalBlob = scope.Blob
    const OriginalURL = scope.URL
    const apply = Function.prototype.call.bind(Function.prototype.apply)
    const guarded = (object, name, value) =>
      Object.defineProperty(object, name, { value, writable: true, configurable: false })

    function baseUrl() {
      try {
        return scope.document ? scope.document.baseURI : scope.location.href
      } catch (e) {
        return undefined
      }
    }

    // Whether `url` is served by a custom scheme handler of the program.
    function isCustomScheme(url) {
      let protocol
      try {
        protocol = new OriginalURL(String(url), baseUrl()).protocol
      } catch (e) {
        return false
      }
      return protocol !== 'http:' && protocol !== 'https:'
    }

    // Bodies the native side reads safely as they are.
    function isPlainBody(body) {
      return (
        body === undefined ||
        body === null ||
        typeof body === 'string' ||
        body instanceof ArrayBuffer ||
        ArrayBuffer.isView(body) ||
        (typeof URLSearchParams !== 'undefined' && body instanceof URLSearchParams)
      )
    }

    // FormData as multipart bytes, files read here (the engine's own
    // serialisation cannot read them either).
    async function multipart(form) {
      const boundary = '----VeloroFormBoundary' + Math.random().toString(16).slice(2) + Date.now().toString(16)
      const encoder = new TextEncoder()
      const quote = (text) => String(text).replace(/\r/g, '%0D').replace(/\n/g, '%0A').replace(/"/g, '%22')
      const parts = []
      for (const [name, value] of form.entries()) {
        let head = '--' + boundary + '\r\nContent-Disposition: form-data; name="' + quote(name) + '"'
        if (typeof value === 'string') {
          parts.push(encoder.encode(head + '\r\n\r\n' + value.replace(/\r?\n|\r/g, '\r\n') + '\r\n'))
          continue
        }
        head += '; filename="' + quote(value.name === undefined ? 'blob' : value.name) + '"\r\n'
        head += 'Content-Type: ' + (value.type || 'application/octet-stream') + '\r\n\r\n'
        parts.push(encoder.encode(head), new Uint8Array(await value.arrayBuffer()), encoder.encode('\r\n'))
      }
      parts.push(encoder.encode('--' + boundary + '--\r\n'))
      const bytes = new Uint8Array(parts.reduce((size, part) => size + part.length, 0))
      let offset = 0
      for (const part of parts) {
        bytes.set(part, offset)
        offset += part.length
      }
      return { bytes: bytes.buffer, type: 'multipart/form-data; boundary=' + boundary }
    }

    // The bytes of a body that is not plain, and its content type if it implies one.
    async function bodyBytes(body) {
      if (OriginalFormData && body instanceof OriginalFormData) return multipart(body)
      const response = new OriginalResponse(body)
      return { bytes: await response.arrayBuffer(), type: response.headers.get('Content-Type') }
    }

    if (typeof originalFetch === 'function') {
      guarded(scope, 'fetch', function fetch(input, init) {
        const isRequest = OriginalRequest && input instanceof OriginalRequest
        const body = init && 'body' in init ? init.body : undefined
        if (!isCustomScheme(isRequest ? input.url : input) || (!isRequest && isPlainBody(body))) {
          return apply(originalFetch, this, arguments)
        }
        return (async () => {
          let options = init
          if (!isPlainBody(body)) {
            const read = await bodyBytes(body)
            const headers = new Headers((init && init.headers) || (isRequest ? input.headers : undefined))
            if (read.type && !headers.has('Content-Type')) headers.set('Content-Type', read.type)
            options = Object.assign({}, init, { body: read.bytes, headers })
          }
          // The engine's own Request reads every other form of input and options.
          const request = new OriginalRequest(input, options)
          if (request.method === 'GET' || request.method === 'HEAD') return apply(originalFetch, scope, [request])
          let bytes
          try {
            bytes = await request.clone().arrayBuffer()
          } catch (e) {
            throw new TypeError('this body cannot be sent to a custom scheme')
          }
          return apply(originalFetch, scope, [new OriginalRequest(request, { body: bytes })])
        })()
      })
    }

    const XHR = scope.XMLHttpRequest
    if (typeof XHR === 'function') {
      const targets = new WeakMap()
      const ownTypes = new WeakSet()
      const originalOpen = XHR.prototype.open
      const originalSend = XHR.prototype.send
      const originalSetRequestHeader = XHR.prototype.setRequestHeader
      guarded(XHR.prototype, 'open', function open(method, url, async) {
        targets.set(this, { custom: isCustomScheme(url), async: arguments.length < 3 || !!async })
        ownTypes.delete(this)
        return apply(originalOpen, this, arguments)
      })
      guarded(XHR.prototype, 'setRequestHeader', function setRequestHeader(name) {
        if (String(name).toLowerCase() === 'content-type') ownTypes.add(this)
        return apply(originalSetRequestHeader, this, arguments)
      })
      guarded(XHR.prototype, 'send', function send(body) {
        const target = targets.get(this)
        const plain = isPlainBody(body) || typeof body !== 'object' || (scope.Document && body instanceof scope.Document)
        if (!target || !target.custom || plain) return apply(originalSend, this, arguments)
        if (!target.async) {
          throw new DOMException('this body cannot be sent synchronously to a custom scheme', 'NotSupportedError')
        }
        const xhr = this
        bodyBytes(body).then(
          ({ bytes, type }) => {
            if (type && !ownTypes.has(xhr)) apply(originalSetRequestHeader, xhr, ['Content-Type', type])
            apply(originalSend, xhr, [bytes])
          },
          () => xhr.abort()
        )
      })
    }

    // A beacon is sent at once and cannot wait for a Blob to be read: one
    // whose body refers to a Blob (or any FormData) is refused.
    const beaconOwner = scope.Navigator && scope.Navigator.prototype
    const originalBeacon = beaconOwner && beaconOwner.sendBeacon
    if (typeof originalBeacon === 'function') {
      guarded(beaconOwner, 'sendBeacon', function sendBeacon(url, data) {
        if (arguments.length > 0 && isCustomScheme(url) && !isPlainBody(data) && typeof data === 'object') {
          throw new TypeError('this body cannot be sent to a custom scheme by a beacon')
        }
        return apply(originalBeacon, this, arguments)
      })
    }

    // A form that posts files to a custom scheme is not sent: a navigation
    // body cannot be rewritten from here.
    const Form = scope.HTMLFormElement
    if (typeof Form === 'function') {
      const postsFiles = (form, submitter) => {
        const from = (name, attribute) =>
          submitter && submitter.hasAttribute(attribute) ? submitter[name] : form[name === 'formAction' ? 'action' : 'method']
        const method = String(from('formMethod', 'formmethod') || '')
        if (method.toLowerCase() !== 'post' || !isCustomScheme(from('formAction', 'formaction') || baseUrl())) return false
        for (const element of form.elements) {
          if (element.type === 'file' && element.files && element.files.length) return true
        }
        return false
      }
      scope.addEventListener(
        'submit',
        (event) => {
          if (event.target instanceof Form && postsFiles(event.target, event.submitter)) event.preventDefault()
        },
        true
      )
      const originalSubmit = Form.prototype.submit
      guarded(Form.prototype, 'submit', function submit() {
        if (postsFiles(this, null)) return
        return apply(originalSubmit, this, arguments)
      })
    }

    // Workers get no page scripts. A worker made from a blob: or data: URL
    // (all a script injected into a page can make) starts with this guard in
    // front of its own source, read here at once so that revoking the URL
    // right after creating the worker still works.
    const wrapWorker = (name) => {
      const OriginalWorker = scope[name]
      if (typeof OriginalWorker !== 'function' || typeof XHR !== 'function') return
      const readNow = (url) => {
        const request = new XHR()
        apply(XHR.prototype.open, request, ['GET', url, false])
        apply(XHR.prototype.send, request, [])
        return request.responseText
      }
      const Wrapped = function (url, options) {
        if (!new.target) return apply(OriginalWorker, this, arguments)
        let source = null
        try {
          const resolved = new OriginalURL(String(url), baseUrl())
          if (resolved.protocol === 'blob:' || resolved.protocol === 'data:') source = readNow(resolved.href)
        } catch (e) {
          source = null
        }
        if (source === null) return Reflect.construct(OriginalWorker, arguments, new.target)
        const guard = '(' + install.toString() + ')(self);\n'
        const wrapped = scope.URL.createObjectURL(new OriginalBlob([guard, source], { type: 'text/javascript' }))
        const args = Array.from(arguments)
        args[0] = wrapped
        return Reflect.construct(OriginalWorker, args, new.target)
      }
      Wrapped.prototype = OriginalWorker.prototype
      guarded(scope, name, Wrapped)
    }
    wrapWorker('Worker')
    wrapWorker('SharedWorker')
  }

  // The bridge, which runs next in the top frame and before any page script,
  // takes the engine's own fetch from here and removes it: its calls then
  // pass through nothing a page can replace. Its bodies are plain bytes or
  // text, which need no guard.
  if (typeof window !== 'undefined' && window.top === window && typeof window.fetch === 'function') {
    Object.defineProperty(window, '__VELORO_ENGINE_FETCH__', { value: window.fetch, configurable: true })
  }

  install(typeof window !== 'undefined' ? window : self)
})()
