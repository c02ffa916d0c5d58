// Webviews: the pages' views inside windows, and windows made with their webview.
import { invoke } from './core.js'
import { targetedEvents } from './event.js'
import { Window, PhysicalPosition, PhysicalSize } from './window.js'

const call = (command, args) => invoke('plugin:webview|' + command, args)

export function getCurrentWebview() {
  const { currentWebview, currentWindow } = window.__VELORO_INTERNALS__.metadata
  return new Webview(currentWebview.label, currentWindow.label)
}

export async function getAllWebviews() {
  return (await call('get_all_webviews')).map((found) => new Webview(found.label, found.window_label))
}

// A webview, by label; `windowLabel` names the window that holds it.
export class Webview {
  constructor(label, windowLabel = label) {
    this.label = label
    this.windowLabel = windowLabel
  }

  // Adds a webview to an existing window (a label or a Window). This build
  // does not enable it: the promise rejects with the system's reason.
  static async create(window, label, options = {}) {
    const windowLabel = typeof window === 'string' ? window : window.label
    await call('create_webview', { options: { ...options, label, windowLabel } })
    return new Webview(label, windowLabel)
  }

  static getCurrent() {
    return getCurrentWebview()
  }

  static getAll() {
    return getAllWebviews()
  }

  static async getByLabel(label) {
    return (await getAllWebviews()).find((found) => found.label === label) ?? null
  }

  get window() {
    return new Window(this.windowLabel)
  }

  async position() {
    const { x, y } = await this.#call('webview_position')
    return new PhysicalPosition(x, y)
  }

  async size() {
    const { width, height } = await this.#call('webview_size')
    return new PhysicalSize(width, height)
  }

  // Moves the webview into another window (a label or a Window).
  async reparent(target) {
    await this.#call('reparent', { window: typeof target === 'string' ? target : target.label })
    this.windowLabel = typeof target === 'string' ? target : target.label
  }

  #call(command, args = {}) {
    return call(command, { label: this.label, ...args })
  }
}

// The webview commands that only forward: method name -> command. Actions take
// nothing; setters take the command's `value`.
const forwarded = {
  actions: {
    setFocus: 'set_webview_focus', show: 'webview_show', hide: 'webview_hide', close: 'webview_close',
    print: 'print', clearAllBrowsingData: 'clear_all_browsing_data',
  },
  setters: {
    setPosition: 'set_webview_position', setSize: 'set_webview_size', setAutoResize: 'set_webview_auto_resize',
    setZoom: 'set_webview_zoom', setBackgroundColor: 'set_webview_background_color',
  },
}
Object.assign(Webview.prototype, targetedEvents('Webview'))
for (const [method, command] of Object.entries(forwarded.actions)) {
  Webview.prototype[method] = function () {
    return call(command, { label: this.label })
  }
}
for (const [method, command] of Object.entries(forwarded.setters)) {
  Webview.prototype[method] = function (value = null) {
    return call(command, { label: this.label, value })
  }
}

export function getCurrentWebviewWindow() {
  return new WebviewWindow(window.__VELORO_INTERNALS__.metadata.currentWebview.label)
}

// A window made together with its one webview, both under one label. Window
// methods act on the window; the webview's own (zoom, print, browsing data,
// auto-resize) on its webview.
export class WebviewWindow extends Window {
  // Makes the window and its webview from a window record.
  static async create(label, options = {}) {
    await call('create_webview_window', { options: { ...options, label } })
    return new WebviewWindow(label)
  }

  static getCurrent() {
    return getCurrentWebviewWindow()
  }

  get webview() {
    return new Webview(this.label, this.label)
  }
}
Object.assign(WebviewWindow.prototype, targetedEvents('WebviewWindow'))
for (const method of ['setZoom', 'print', 'clearAllBrowsingData', 'setAutoResize']) {
  WebviewWindow.prototype[method] = function (...args) {
    return this.webview[method](...args)
  }
}
