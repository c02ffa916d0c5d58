// The page API's shared helpers: calls over the bridge, failures as Error
// objects, channels and resources. Every other part of the API builds on them.

const internals = () => window.__VELORO_INTERNALS__

// A refused or failed call. `message` is the system's message when it answered
// with text, else the JSON of its answer; `data` is the answer itself.
export class InvokeError extends Error {
  constructor(command, data) {
    super(typeof data === 'string' ? data : JSON.stringify(data) ?? String(data))
    this.name = 'InvokeError'
    this.command = command
    this.data = data
  }
}

// Calls a command ("plugin:<plugin>|<command>", or an application's own) with
// its arguments; resolves with the answer, rejects with an InvokeError.
export async function invoke(command, args = {}, options) {
  try {
    return await internals().invoke(command, args, options)
  } catch (data) {
    throw new InvokeError(command, data)
  }
}

// Registers `callback` for native code and answers its id.
export function transformCallback(callback, once = false) {
  return internals().transformCallback(callback, once)
}

export function unregisterCallback(id) {
  internals().unregisterCallback(id)
}

// The address under which a custom scheme serves a file path.
export function convertFileSrc(filePath, protocol = 'asset') {
  return internals().convertFileSrc(filePath, protocol)
}

// Whether the page runs inside a Veloro webview.
export function isVeloro() {
  return globalThis.isVeloro === true
}

// Marks a number the application's interceptor took in a channel's order.
const SKIPPED = Symbol('skipped')

// A stream of messages from native code. Pass it as a command argument; read
// it with `onmessage` or as an async iterator (`for await (const m of channel)`).
// Messages come in the order native code sent them, even when a large one
// arrives late, and the stream ends when native code drops the channel.
export class Channel {
  #onmessage = null
  #next = 0
  #early = new Map()  // index -> message, those that overtook an earlier one
  #end = null  // the number of messages, once native code said it
  #buffer = []  // messages nobody took yet
  #waiting = []  // resolvers of iterators waiting for a message
  #closed = false

  constructor(onmessage) {
    this.id = transformCallback((record) => this.#receive(record))
    if (onmessage) this.#onmessage = onmessage
  }

  get onmessage() {
    return this.#onmessage
  }

  set onmessage(handler) {
    this.#onmessage = handler
  }

  get closed() {
    return this.#closed
  }

  #receive(record) {
    if (!record) return
    // Numbers the application's interceptor took: they will never come.
    if (Array.isArray(record.skipped)) for (const index of record.skipped) this.#early.set(index, SKIPPED)
    if (record.end === true) this.#end = record.index
    else this.#early.set(record.index, record.message)
    while (this.#early.has(this.#next)) {
      const message = this.#early.get(this.#next)
      this.#early.delete(this.#next)
      this.#next += 1
      if (message !== SKIPPED) this.#deliver(message)
    }
    if (this.#end !== null && this.#next >= this.#end) this.#finish()
  }

  #deliver(message) {
    if (this.#onmessage) this.#onmessage(message)
    else if (this.#waiting.length > 0) this.#waiting.shift()({ value: message, done: false })
    else this.#buffer.push(message)
  }

  #finish() {
    if (this.#closed) return
    this.#closed = true
    unregisterCallback(this.id)
    for (const resolve of this.#waiting.splice(0)) resolve({ value: undefined, done: true })
  }

  [Symbol.asyncIterator]() {
    return {
      next: () => {
        if (this.#buffer.length > 0) return Promise.resolve({ value: this.#buffer.shift(), done: false })
        if (this.#closed) return Promise.resolve({ value: undefined, done: true })
        return new Promise((resolve) => this.#waiting.push(resolve))
      },
      return: () => {
        this.#finish()
        return Promise.resolve({ value: undefined, done: true })
      },
      [Symbol.asyncIterator]() {
        return this
      },
    }
  }

  // What a command receives in place of the channel.
  __VELORO_TO_IPC_KEY__() {
    return `__CHANNEL__:${this.id}`
  }

  toJSON() {
    return this.__VELORO_TO_IPC_KEY__()
  }
}

// An object that native code keeps for the page in its resource table
// (images, menus), known to the page by its resource id.
export class Resource {
  #rid

  constructor(rid) {
    this.#rid = rid
  }

  get rid() {
    return this.#rid
  }

  // Drops the object from its table.
  async close() {
    return invoke('plugin:resources|close', { rid: this.#rid })
  }
}
