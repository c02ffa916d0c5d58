// Encodes one value for the wire: bytes go as they are, anything else as JSON.
// Evaluated at document start, before any page script: the built-ins it uses
// are taken then, so a page replacing them later changes nothing here. The
// page's own hooks (toJSON, "__VELORO_TO_IPC_KEY__") run on the value given,
// and the bridge gives only a payload or options, never what holds the key.
(() => {
  const apply = Reflect.apply
  const create = Object.create
  const defineProperty = Object.defineProperty
  const getPrototypeOf = Object.getPrototypeOf
  const getOwnPropertyDescriptor = Reflect.getOwnPropertyDescriptor
  const ownKeys = Reflect.ownKeys
  const hasOwn = Object.hasOwn
  const ObjectPrototype = Object.prototype
  const ArrayPrototype = Array.prototype
  const stringify = JSON.stringify
  const isArray = Array.isArray
  const isInteger = Number.isInteger
  const isView = ArrayBuffer.isView
  const EngineUint8Array = Uint8Array
  const arrayBufferByteLength = Object.getOwnPropertyDescriptor(ArrayBuffer.prototype, 'byteLength').get
  const typedArrayPrototype = Object.getPrototypeOf(Uint8Array.prototype)
  const typedArrayTag = Object.getOwnPropertyDescriptor(typedArrayPrototype, Symbol.toStringTag).get
  const mapSize = Object.getOwnPropertyDescriptor(Map.prototype, 'size').get
  const mapForEach = Map.prototype.forEach
  const hookName = '__VELORO_TO_IPC_KEY__'

  // Brand checks: what the value is, whatever its prototype or the globals say.
  const is = (getter, value) => {
    try {
      apply(getter, value, [])
      return true
    } catch (e) {
      return false
    }
  }
  const isObject = (value) => value !== null && typeof value === 'object'
  const isArrayBuffer = (value) => isObject(value) && is(arrayBufferByteLength, value)
  const isMap = (value) => isObject(value) && is(mapSize, value)
  const isUint8Array = (value) => isView(value) && apply(typedArrayTag, value, []) === 'Uint8Array'
  // Plain objects and arrays, the usual payload, skip the brand checks: a
  // check that fails throws, and an engine exception costs more than the
  // rest of a call's encoding. (A Map or an ArrayBuffer that a page gave a
  // plain prototype on purpose then goes as JSON writes it.)
  const isPlain = (value) => {
    const prototype = getPrototypeOf(value)
    return prototype === ObjectPrototype || prototype === ArrayPrototype || prototype === null
  }

  function bytesOf(view) {
    const bytes = []
    for (let i = 0; i < view.length; i++) bytes[i] = view[i]
    return bytes
  }

  function replacer(_key, item) {
    if (!isObject(item)) return item
    if (!isView(item) && isPlain(item)) return hookName in item ? item[hookName]() : item
    if (isMap(item)) {
      const entries = create(null)
      apply(mapForEach, item, [
        (value, key) => {
          entries[key] = value
        }
      ])
      return entries
    }
    if (isUint8Array(item)) return bytesOf(item)
    if (isArrayBuffer(item)) return bytesOf(new EngineUint8Array(item))
    // Page-side objects such as channels say themselves how they travel.
    if (hookName in item) {
      return item[hookName]()
    }
    return item
  }

  // A plain object whose own members are all data members holding
  // primitives, with neither hook nor toJSON to look for, is written by
  // JSON.stringify alone exactly as with the replacer, which costs a call
  // from the engine into the page's code for every member. The members are
  // read through their descriptors, so that no getter runs an extra time. (A
  // bigint is left to the replacer: a page may give BigInt a toJSON.)
  function isFlatRecord(value) {
    if (!isObject(value) || isArray(value) || !isPlain(value)) return false
    if (hookName in value || 'toJSON' in value) return false
    const keys = ownKeys(value)
    if (keys.length > 16) return false
    for (let i = 0; i < keys.length; i++) {
      const descriptor = getOwnPropertyDescriptor(value, keys[i])
      if (!descriptor || !hasOwn(descriptor, 'value')) return false
      const member = descriptor.value
      if (isObject(member) || typeof member === 'bigint') return false
    }
    return true
  }

  // The JSON text of a value, with the conversions above.
  const toJson = (value) => (isFlatRecord(value) ? stringify(value) : stringify(value, replacer))

  // A plain array of byte values is binary data too. fetch would send a plain
  // array as its text ("1,2,3"), so it goes as the bytes it lists; an array
  // holding anything else could not survive that and goes as JSON.
  function isByteList(value) {
    if (!isArray(value)) return false
    for (let i = 0; i < value.length; i++) {
      const item = value[i]
      if (!isInteger(item) || item < 0 || item > 255) return false
    }
    return true
  }

  function processIpcMessage(value) {
    if (isView(value) || (isObject(value) && !isPlain(value) && isArrayBuffer(value))) {
      return { contentType: 'application/octet-stream', data: value }
    }
    if (isByteList(value)) {
      return { contentType: 'application/octet-stream', data: new EngineUint8Array(value) }
    }
    return { contentType: 'application/json', data: toJson(value) }
  }
  defineProperty(processIpcMessage, 'json', { value: toJson })
  return processIpcMessage
})()
