// Encodes one value for the wire: bytes go as they are, anything else as JSON.
(value) => {
  if (value instanceof ArrayBuffer || ArrayBuffer.isView(value)) {
    return { contentType: 'application/octet-stream', data: value }
  }
  // A plain array of byte values is binary data too. fetch would send a plain
  // array as its text ("1,2,3"), so it goes as the bytes it lists; an array
  // holding anything else could not survive that and goes as JSON.
  if (Array.isArray(value) && value.every((item) => Number.isInteger(item) && item >= 0 && item <= 255)) {
    return { contentType: 'application/octet-stream', data: new Uint8Array(value) }
  }
  const data = JSON.stringify(value, (_key, item) => {
    if (item instanceof Map) return Object.fromEntries(item.entries())
    if (item instanceof Uint8Array) return Array.from(item)
    if (item instanceof ArrayBuffer) return Array.from(new Uint8Array(item))
    // Page-side objects such as channels say themselves how they travel.
    if (item !== null && typeof item === 'object' && '__VELORO_TO_IPC_KEY__' in item) {
      return item.__VELORO_TO_IPC_KEY__()
    }
    return item
  })
  return { contentType: 'application/json', data }
}
