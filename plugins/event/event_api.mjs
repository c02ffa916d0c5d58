// Events on the page: listen to what native code or other pages emit, and emit.
import { invoke, transformCallback } from './core.js'

// The events the framework emits itself.
export const VeloroEvent = Object.freeze({
  WINDOW_RESIZED: 'veloro://resize',
  WINDOW_MOVED: 'veloro://move',
  WINDOW_CLOSE_REQUESTED: 'veloro://close-requested',
  WINDOW_DESTROYED: 'veloro://destroyed',
  WINDOW_FOCUS: 'veloro://focus',
  WINDOW_BLUR: 'veloro://blur',
  WINDOW_SCALE_FACTOR_CHANGED: 'veloro://scale-change',
  WINDOW_THEME_CHANGED: 'veloro://theme-changed',
  WINDOW_CREATED: 'veloro://window-created',
  WEBVIEW_CREATED: 'veloro://webview-created',
  DRAG_ENTER: 'veloro://drag-enter',
  DRAG_OVER: 'veloro://drag-over',
  DRAG_DROP: 'veloro://drag-drop',
  DRAG_LEAVE: 'veloro://drag-leave',
})

// A target as the commands take it: a label alone means any window or webview
// of that label; nothing means everyone.
export function eventTarget(target) {
  if (target === undefined || target === null) return { kind: 'Any' }
  if (typeof target === 'string') return { kind: 'AnyLabel', label: target }
  return target
}

async function unlisten(event, eventId) {
  window.__VELORO_EVENT_PLUGIN_INTERNALS__.unregisterListener(event, eventId)
  await invoke('plugin:event|unlisten', { event, eventId })
}

// Calls `handler` with { event, id, payload } for each emission of `event`
// that reaches `options.target`; answers the function that stops listening.
export async function listen(event, handler, options = {}) {
  const eventId = await invoke('plugin:event|listen', {
    event,
    target: eventTarget(options.target),
    handler: transformCallback(handler),
  })
  return () => unlisten(event, eventId)
}

// Like listen, for the first emission only.
export async function once(event, handler, options = {}) {
  let stop = null
  let heard = false
  stop = await listen(event, (received) => {
    if (heard) return
    heard = true
    if (stop) stop()
    handler(received)
  }, options)
  if (heard) stop()
  return stop
}

// Sends `event` to every listener.
export async function emit(event, payload) {
  await invoke('plugin:event|emit', { event, payload })
}

// Sends `event` to the listeners of `target` (a label, or an EventTarget).
export async function emitTo(target, event, payload) {
  await invoke('plugin:event|emit_to', { target: eventTarget(target), event, payload })
}

// The event methods of objects with a label (windows, webviews): listen and
// once hear what is emitted to targets of `kind` with that label.
export function targetedEvents(kind) {
  return {
    listen(event, handler) {
      return listen(event, handler, { target: { kind, label: this.label } })
    },
    once(event, handler) {
      return once(event, handler, { target: { kind, label: this.label } })
    },
    emit,
    emitTo,
  }
}
