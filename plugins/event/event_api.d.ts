// Events on the page.

export declare const VeloroEvent: {
  readonly WINDOW_RESIZED: 'veloro://resize'
  readonly WINDOW_MOVED: 'veloro://move'
  readonly WINDOW_CLOSE_REQUESTED: 'veloro://close-requested'
  readonly WINDOW_DESTROYED: 'veloro://destroyed'
  readonly WINDOW_FOCUS: 'veloro://focus'
  readonly WINDOW_BLUR: 'veloro://blur'
  readonly WINDOW_SCALE_FACTOR_CHANGED: 'veloro://scale-change'
  readonly WINDOW_THEME_CHANGED: 'veloro://theme-changed'
  readonly WINDOW_CREATED: 'veloro://window-created'
  readonly WEBVIEW_CREATED: 'veloro://webview-created'
  readonly DRAG_ENTER: 'veloro://drag-enter'
  readonly DRAG_OVER: 'veloro://drag-over'
  readonly DRAG_DROP: 'veloro://drag-drop'
  readonly DRAG_LEAVE: 'veloro://drag-leave'
}

export type EventTarget =
  | { kind: 'Any' }
  | { kind: 'AnyLabel'; label: string }
  | { kind: 'App' }
  | { kind: 'Window'; label: string }
  | { kind: 'Webview'; label: string }
  | { kind: 'WebviewWindow'; label: string }

export interface Event<T> {
  event: string
  // The listener's own id.
  id: number
  payload: T
}

export type EventCallback<T> = (event: Event<T>) => void
export type UnlistenFn = () => Promise<void>

export interface Options {
  target?: string | EventTarget
}

export declare function eventTarget(target?: string | EventTarget | null): EventTarget
export declare function listen<T = unknown>(event: string, handler: EventCallback<T>, options?: Options): Promise<UnlistenFn>
export declare function once<T = unknown>(event: string, handler: EventCallback<T>, options?: Options): Promise<UnlistenFn>
export declare function emit(event: string, payload?: unknown): Promise<void>
export declare function emitTo(target: string | EventTarget, event: string, payload?: unknown): Promise<void>

export interface TargetedEvents {
  listen<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>
  once<T = unknown>(event: string, handler: EventCallback<T>): Promise<UnlistenFn>
  emit(event: string, payload?: unknown): Promise<void>
  emitTo(target: string | EventTarget, event: string, payload?: unknown): Promise<void>
}

export declare function targetedEvents(kind: 'Window' | 'Webview' | 'WebviewWindow'): TargetedEvents
