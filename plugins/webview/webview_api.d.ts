// Webviews and webview windows.
import { TargetedEvents } from './event.js'
import { Color, PhysicalPosition, PhysicalSize, Position, Size, Window, WindowOptions } from './window.js'

export declare function getCurrentWebview(): Webview
export declare function getAllWebviews(): Promise<Webview[]>
export declare function getCurrentWebviewWindow(): WebviewWindow

export declare class Webview {
  label: string
  windowLabel: string
  readonly window: Window
  constructor(label: string, windowLabel?: string)
  // Not enabled in this build: rejects with the system's reason.
  static create(window: string | Window, label: string, options?: WindowOptions): Promise<Webview>
  static getCurrent(): Webview
  static getAll(): Promise<Webview[]>
  static getByLabel(label: string): Promise<Webview | null>

  position(): Promise<PhysicalPosition>
  size(): Promise<PhysicalSize>
  setPosition(value: Position): Promise<void>
  setSize(value: Size): Promise<void>
  setFocus(): Promise<void>
  setAutoResize(value: boolean): Promise<void>
  setZoom(value: number): Promise<void>
  setBackgroundColor(value: Color | null): Promise<void>
  show(): Promise<void>
  hide(): Promise<void>
  close(): Promise<void>
  print(): Promise<void>
  clearAllBrowsingData(): Promise<void>
  reparent(target: string | Window): Promise<void>
}
// listen and once hear what is emitted to this webview.
export interface Webview extends TargetedEvents {}

export declare class WebviewWindow extends Window {
  static create(label: string, options?: WindowOptions): Promise<WebviewWindow>
  static getCurrent(): WebviewWindow
  readonly webview: Webview
  setZoom(value: number): Promise<void>
  print(): Promise<void>
  clearAllBrowsingData(): Promise<void>
  setAutoResize(value: boolean): Promise<void>
}
