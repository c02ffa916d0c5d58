// Runs first, at document start, in every frame.
//
// WebKitGTK ends the whole program when a request to a custom URI scheme
// (ipc://, the asset scheme, a plugin's scheme) carries a body that refers to
// a Blob, a File, a FormData holding one, or a stream: the native side cannot
// read such a body. This script makes every such body plain bytes, read here
// in the page, before the request leaves it. Requests to http and https, which
// the network stack serves, are left alone.
;(function () {
  const scope = typeof window !== 'undefined' ? window : self
  if (scope.__VELORO_BODY_GUARD__) return
  Object.defineProperty(scope, '__VELORO_BODY_GUARD__', { value: true })

  const originalFetch = scope.fetch
  const OriginalRequest = scope.Request
  const OriginalResponse = scope.Response
  const OriginalBlob = scope.Blob
  const OriginalFormData = scope.FormData
  const OriginalReadableStream = scope.ReadableStream
  const originalURL = scope.URL
  const apply = Function.prototype.call.bind(Function.prototype.apply)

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
      protocol = new originalURL(String(url), baseUrl()).protocol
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

  function hasHeader(headers, name) {
    try {
      return new Headers(headers).has(name)
    } catch (e) {
      return false
    }
  }

  // The bytes and multipart content type of a non-plain body, read in the page.
  async function bodyBytes(body) {
    const response = new OriginalResponse(body)
    return { bytes: await response.arrayBuffer(), type: response.headers.get('Content-Type') }
  }

  if (typeof originalFetch === 'function') {
    const guardedFetch = function fetch(input, init) {
      const isRequest = OriginalRequest && input instanceof OriginalRequest
      const url = isRequest ? input.url : input
      const body = init && 'body' in init ? init.body : undefined
      if (!isCustomScheme(url) || (!isRequest && isPlainBody(body))) {
        return apply(originalFetch, this, arguments)
      }
      return (async () => {
        // The engine's own Request reads every form of input and options.
        const request = new OriginalRequest(input, init)
        if (request.method === 'GET' || request.method === 'HEAD') {
          return apply(originalFetch, scope, [request])
        }
        const bytes = await request.clone().arrayBuffer()
        return apply(originalFetch, scope, [new OriginalRequest(request, { body: bytes })])
      })()
    }
    Object.defineProperty(scope, 'fetch', { value: guardedFetch, writable: true, configurable: false })
  }

  const XHR = scope.XMLHttpRequest
  if (typeof XHR === 'function') {
    const targets = new WeakMap()
    const ownTypes = new WeakSet()
    const originalOpen = XHR.prototype.open
    const originalSend = XHR.prototype.send
    const originalSetRequestHeader = XHR.prototype.setRequestHeader
    Object.defineProperty(XHR.prototype, 'open', {
      value: function open(method, url, async) {
        targets.set(this, { custom: isCustomScheme(url), async: arguments.length < 3 || !!async })
        ownTypes.delete(this)
        return apply(originalOpen, this, arguments)
      },
      writable: true,
      configurable: false
    })
    Object.defineProperty(XHR.prototype, 'setRequestHeader', {
      value: function setRequestHeader(name, value) {
        if (String(name).toLowerCase() === 'content-type') ownTypes.add(this)
        return apply(originalSetRequestHeader, this, arguments)
      },
      writable: true,
      configurable: false
    })
    Object.defineProperty(XHR.prototype, 'send', {
      value: function send(body) {
        const target = targets.get(this)
        if (!target || !target.custom || isPlainBody(body) || typeof body !== 'object') {
          return apply(originalSend, this, arguments)
        }
        if (scope.Document && body instanceof scope.Document) return apply(originalSend, this, arguments)
        if (!target.async) {
          throw new DOMException('this body cannot be sent synchronously to a custom scheme', 'NotSupportedError')
        }
        const xhr = this
        bodyBytes(body).then(
          ({ bytes, type }) => {
            if (type && !ownTypes.has(xhr)) apply(originalSetRequestHeader, xhr, ['Content-Type', type])
            apply(originalSend, xhr, [bytes])
          },
          () => apply(originalSend, xhr, [new ArrayBuffer(0)])
        )
      },
      writable: true,
      configurable: false
    })
  }

  const nav = scope.navigator
  if (nav && typeof nav.sendBeacon === 'function') {
    const originalBeacon = nav.sendBeacon
    Object.defineProperty(nav, 'sendBeacon', {
      value: function sendBeacon(url, data) {
        if (!isCustomScheme(url) || isPlainBody(data)) return apply(originalBeacon, nav, arguments)
        bodyBytes(data).then(({ bytes }) => apply(originalBeacon, nav, [url, bytes]), () => {})
        return true
      },
      writable: true,
      configurable: false
    })
  }

  // A form that posts files to a custom scheme is not sent: a navigation
  // body cannot be rewritten from here.
  const Form = scope.HTMLFormElement
  if (typeof Form === 'function') {
    const postsFiles = (form, submitter) => {
      const action = (submitter && submitter.hasAttribute('formaction') ? submitter.formAction : form.action) || baseUrl()
      const method = (submitter && submitter.hasAttribute('formmethod') ? submitter.formMethod : form.method) || ''
      if (method.toLowerCase() !== 'post' || !isCustomScheme(action)) return false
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
    Object.defineProperty(Form.prototype, 'submit', {
      value: function submit() {
        if (postsFiles(this, null)) return
        return apply(originalSubmit, this, arguments)
      },
      writable: true,
      configurable: false
    })
  }

  void OriginalBlob
  void OriginalFormData
  void OriginalReadableStream
})()
