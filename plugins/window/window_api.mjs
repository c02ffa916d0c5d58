// Native windows: geometry, state and attributes, and their events.
import { invoke } from './core.js'
import { listen, targetedEvents } from './event.js'
import { transformImage } from './image.js'

// Sizes and positions in logical (scaled) or physical pixels; commands take
// them in their tagged JSON form, such as { Logical: { width, height } }.
class Pixels {
  constructor(type, fields) {
    this.type = type
    Object.assign(this, fields)
  }

  toJSON() {
    const { type, ...fields } = this
    return { [type]: fields }
  }
}

// The same quantity in the other unit: each field times `factor`, rounded
// when the result is in physical pixels.
const convert = (pixels, Other, factor, round) =>
  new Other(...Object.values(pixels.toJSON()[pixels.type]).map((value) => (round ? Math.round(value * factor) : value * factor)))

export class LogicalSize extends Pixels {
  constructor(width, height) {
    super('Logical', { width, height })
  }

  toPhysical(scaleFactor) {
    return convert(this, PhysicalSize, scaleFactor, true)
  }
}

export class PhysicalSize extends Pixels {
  constructor(width, height) {
    super('Physical', { width, height })
  }

  toLogical(scaleFactor) {
    return convert(this, LogicalSize, 1 / scaleFactor, false)
  }
}

export class LogicalPosition extends Pixels {
  constructor(x, y) {
    super('Logical', { x, y })
  }

  toPhysical(scaleFactor) {
    return convert(this, PhysicalPosition, scaleFactor, true)
  }
}

export class PhysicalPosition extends Pixels {
  constructor(x, y) {
    super('Physical', { x, y })
  }

  toLogical(scaleFactor) {
    return convert(this, LogicalPosition, 1 / scaleFactor, false)
  }
}

const physicalSize = (size) => new PhysicalSize(size.width, size.height)
const physicalPosition = (position) => new PhysicalPosition(position.x, position.y)
const monitor = (found) =>
  found && {
    ...found,
    size: physicalSize(found.size),
    position: physicalPosition(found.position),
    workArea: { position: physicalPosition(found.workArea.position), size: physicalSize(found.workArea.size) },
  }

const call = (command, args) => invoke('plugin:window|' + command, args)

export function getCurrentWindow() {
  return new Window(window.__VELORO_INTERNALS__.metadata.currentWindow.label)
}

export async function getAllWindows() {
  return (await call('get_all_windows')).map((label) => new Window(label))
}

export async function currentMonitor() {
  return monitor(await call('current_monitor'))
}

export async function primaryMonitor() {
  return monitor(await call('primary_monitor'))
}

export async function availableMonitors() {
  return (await call('available_monitors')).map(monitor)
}

export async function monitorFromPoint(x, y) {
  return monitor(await call('monitor_from_point', { x, y }))
}

export async function cursorPosition() {
  return physicalPosition(await call('cursor_position'))
}

// A native window, by label. Methods act on that window; `create` makes one.
export class Window {
  constructor(label) {
    this.label = label
  }

  // Makes a window from a window record (the configuration's format).
  static async create(label, options = {}) {
    await call('create', { options: { ...options, label } })
    return new Window(label)
  }

  static getCurrent() {
    return getCurrentWindow()
  }

  static getAll() {
    return getAllWindows()
  }

  static async getByLabel(label) {
    return (await getAllWindows()).find((found) => found.label === label) ?? null
  }

  async scaleFactor() {
    return this.#call('scale_factor')
  }

  async innerPosition() {
    return physicalPosition(await this.#call('inner_position'))
  }

  async outerPosition() {
    return physicalPosition(await this.#call('outer_position'))
  }

  async innerSize() {
    return physicalSize(await this.#call('inner_size'))
  }

  async outerSize() {
    return physicalSize(await this.#call('outer_size'))
  }

  async currentMonitor() {
    return monitor(await this.#call('current_monitor'))
  }

  async setIcon(icon) {
    return this.#call('set_icon', { value: transformImage(icon) })
  }

  async requestUserAttention(type) {
    return this.#call('request_user_attention', { value: type ? { type } : null })
  }

  // The window's own events are addressed to the window, so these listen on a
  // Window target even for a WebviewWindow, whose `listen` hears only what is
  // emitted to the WebviewWindow.
  async onResized(handler) {
    return this.#listenToWindow('veloro://resize', (event) => handler({ ...event, payload: physicalSize(event.payload) }))
  }

  async onMoved(handler) {
    return this.#listenToWindow('veloro://move', (event) => handler({ ...event, payload: physicalPosition(event.payload) }))
  }

  async onFocusChanged(handler) {
    return this.#listenToAll({
      'veloro://focus': (event) => handler({ ...event, payload: true }),
      'veloro://blur': (event) => handler({ ...event, payload: false }),
    })
  }

  async onScaleChanged(handler) {
    return this.#listenToWindow('veloro://scale-change', (event) =>
      handler({ ...event, payload: { scaleFactor: event.payload.scaleFactor, size: physicalSize(event.payload.size) } }))
  }

  async onThemeChanged(handler) {
    return this.#listenToWindow('veloro://theme-changed', handler)
  }

  // Files dragged over the window: { type: "enter" | "over" | "drop" | "leave" },
  // with `paths` on enter and drop and the pointer's `position` but on leave.
  async onDragDropEvent(handler) {
    const heard = (type) => (event) => {
      const payload = { type, ...event.payload }
      if (payload.position) payload.position = physicalPosition(payload.position)
      handler({ ...event, payload })
    }
    return this.#listenToAll({
      'veloro://drag-enter': heard('enter'),
      'veloro://drag-over': heard('over'),
      'veloro://drag-drop': heard('drop'),
      'veloro://drag-leave': (event) => handler({ ...event, payload: { type: 'leave' } }),
    })
  }

  // While a page listens, the window's close button only asks: `handler` may
  // call event.preventDefault() to keep the window, else it is destroyed.
  async onCloseRequested(handler) {
    return this.#listenToWindow('veloro://close-requested', async (event) => {
      let prevented = false
      await handler({ ...event, preventDefault: () => { prevented = true }, isPreventDefault: () => prevented })
      if (!prevented) await this.destroy()
    })
  }

  #listenToWindow(event, handler) {
    return listen(event, handler, { target: { kind: 'Window', label: this.label } })
  }

  // Listens to several events (name -> handler); answers one function that stops them all.
  async #listenToAll(handlers) {
    const stops = await Promise.all(Object.entries(handlers).map(([event, handler]) => this.#listenToWindow(event, handler)))
    return async () => {
      await Promise.all(stops.map((stop) => stop()))
    }
  }

  #call(command, args = {}) {
    return call(command, { label: this.label, ...args })
  }
}

// The window commands that only forward: method name -> command. Getters and
// actions take nothing; setters take the command's `value`.
const forwarded = {
  getters: {
    isFullscreen: 'is_fullscreen', isMinimized: 'is_minimized', isMaximized: 'is_maximized',
    isFocused: 'is_focused', isDecorated: 'is_decorated', isResizable: 'is_resizable',
    isMaximizable: 'is_maximizable', isMinimizable: 'is_minimizable', isClosable: 'is_closable',
    isVisible: 'is_visible', isEnabled: 'is_enabled', isAlwaysOnTop: 'is_always_on_top', title: 'title', theme: 'theme',
    center: 'center', minimize: 'minimize', unminimize: 'unminimize', maximize: 'maximize', unmaximize: 'unmaximize',
    toggleMaximize: 'toggle_maximize', show: 'show', hide: 'hide', setFocus: 'set_focus',
    startDragging: 'start_dragging', close: 'close', destroy: 'destroy',
  },
  setters: {
    setResizable: 'set_resizable', setMaximizable: 'set_maximizable', setMinimizable: 'set_minimizable',
    setClosable: 'set_closable', setDecorations: 'set_decorations', setShadow: 'set_shadow',
    setAlwaysOnTop: 'set_always_on_top', setAlwaysOnBottom: 'set_always_on_bottom',
    setVisibleOnAllWorkspaces: 'set_visible_on_all_workspaces', setContentProtected: 'set_content_protected',
    setFullscreen: 'set_fullscreen', setSimpleFullscreen: 'set_simple_fullscreen', setSkipTaskbar: 'set_skip_taskbar',
    setCursorGrab: 'set_cursor_grab', setCursorVisible: 'set_cursor_visible',
    setIgnoreCursorEvents: 'set_ignore_cursor_events', setEnabled: 'set_enabled', setFocusable: 'set_focusable',
    setTitle: 'set_title', setSize: 'set_size', setMinSize: 'set_min_size', setMaxSize: 'set_max_size',
    setSizeConstraints: 'set_size_constraints', setPosition: 'set_position', setCursorPosition: 'set_cursor_position',
    setTheme: 'set_theme', setBackgroundColor: 'set_background_color', setCursorIcon: 'set_cursor_icon',
    startResizeDragging: 'start_resize_dragging', setEffects: 'set_effects', setTitleBarStyle: 'set_title_bar_style',
    setProgressBar: 'set_progress_bar', setBadgeCount: 'set_badge_count',
  },
}
Object.assign(Window.prototype, targetedEvents('Window'))
for (const [method, command] of Object.entries(forwarded.getters)) {
  Window.prototype[method] = function () {
    return call(command, { label: this.label })
  }
}
for (const [method, command] of Object.entries(forwarded.setters)) {
  Window.prototype[method] = function (value = null) {
    return call(command, { label: this.label, value })
  }
}
