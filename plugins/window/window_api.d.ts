// Native windows.
import { EventCallback, TargetedEvents, UnlistenFn } from './event.js'
import { ImageArg } from './image.js'

declare class Pixels {
  toJSON(): Record<string, Record<string, number>>
}

export declare class LogicalSize extends Pixels {
  readonly type: 'Logical'
  width: number
  height: number
  constructor(width: number, height: number)
  toPhysical(scaleFactor: number): PhysicalSize
}

export declare class PhysicalSize extends Pixels {
  readonly type: 'Physical'
  width: number
  height: number
  constructor(width: number, height: number)
  toLogical(scaleFactor: number): LogicalSize
}

export declare class LogicalPosition extends Pixels {
  readonly type: 'Logical'
  x: number
  y: number
  constructor(x: number, y: number)
  toPhysical(scaleFactor: number): PhysicalPosition
}

export declare class PhysicalPosition extends Pixels {
  readonly type: 'Physical'
  x: number
  y: number
  constructor(x: number, y: number)
  toLogical(scaleFactor: number): LogicalPosition
}

export type Size = LogicalSize | PhysicalSize | { Logical: { width: number; height: number } } | { Physical: { width: number; height: number } }
export type Position = LogicalPosition | PhysicalPosition | { Logical: { x: number; y: number } } | { Physical: { x: number; y: number } }
export type PixelValue = { Logical: number } | { Physical: number }

export interface Monitor {
  name: string | null
  size: PhysicalSize
  position: PhysicalPosition
  workArea: { position: PhysicalPosition; size: PhysicalSize }
  scaleFactor: number
}

export type Theme = 'light' | 'dark'
export type Color = string | [number, number, number] | [number, number, number, number] | { red: number; green: number; blue: number; alpha?: number }
export type CursorIcon =
  | 'default' | 'crosshair' | 'hand' | 'arrow' | 'move' | 'text' | 'wait' | 'help' | 'progress' | 'notAllowed'
  | 'contextMenu' | 'cell' | 'verticalText' | 'alias' | 'copy' | 'noDrop' | 'grab' | 'grabbing' | 'allScroll'
  | 'zoomIn' | 'zoomOut' | 'eResize' | 'nResize' | 'neResize' | 'nwResize' | 'sResize' | 'seResize' | 'swResize'
  | 'wResize' | 'ewResize' | 'nsResize' | 'neswResize' | 'nwseResize' | 'colResize' | 'rowResize'
export type ResizeDirection = 'East' | 'North' | 'NorthEast' | 'NorthWest' | 'South' | 'SouthEast' | 'SouthWest' | 'West'
export type UserAttentionType = 'Critical' | 'Informational'
export type TitleBarStyle = 'visible' | 'transparent' | 'overlay'

export interface SizeConstraints {
  minWidth?: PixelValue
  minHeight?: PixelValue
  maxWidth?: PixelValue
  maxHeight?: PixelValue
}

export interface ProgressBarState {
  status?: 'none' | 'normal' | 'indeterminate' | 'paused' | 'error'
  progress?: number
}

export type Effect =
  | 'appearanceBased' | 'light' | 'dark' | 'mediumLight' | 'ultraDark' | 'titlebar' | 'selection' | 'menu'
  | 'popover' | 'sidebar' | 'headerView' | 'sheet' | 'windowBackground' | 'hudWindow' | 'fullScreenUI' | 'tooltip'
  | 'contentBackground' | 'underWindowBackground' | 'underPageBackground' | 'mica' | 'micaDark' | 'micaLight'
  | 'tabbed' | 'tabbedDark' | 'tabbedLight' | 'blur' | 'acrylic'

export interface Effects {
  effects: Effect[]
  state?: 'followsWindowActiveState' | 'active' | 'inactive'
  radius?: number
  color?: Color
}

// A window record in the configuration's format (camel-case keys).
export interface WindowOptions {
  url?: string
  title?: string
  width?: number
  height?: number
  x?: number
  y?: number
  center?: boolean
  resizable?: boolean
  visible?: boolean
  decorations?: boolean
  [key: string]: unknown
}

export interface ScaleFactorChange {
  scaleFactor: number
  size: PhysicalSize
}

export type DragDropEvent =
  | { type: 'enter'; paths: string[]; position: PhysicalPosition }
  | { type: 'over'; position: PhysicalPosition }
  | { type: 'drop'; paths: string[]; position: PhysicalPosition }
  | { type: 'leave' }

export interface CloseRequestedEvent {
  event: string
  id: number
  payload: null
  preventDefault(): void
  isPreventDefault(): boolean
}

export declare function getCurrentWindow(): Window
export declare function getAllWindows(): Promise<Window[]>
export declare function currentMonitor(): Promise<Monitor | null>
export declare function primaryMonitor(): Promise<Monitor | null>
export declare function availableMonitors(): Promise<Monitor[]>
export declare function monitorFromPoint(x: number, y: number): Promise<Monitor | null>
export declare function cursorPosition(): Promise<PhysicalPosition>

export declare class Window {
  label: string
  constructor(label: string)
  static create(label: string, options?: WindowOptions): Promise<Window>
  static getCurrent(): Window
  static getAll(): Promise<Window[]>
  static getByLabel(label: string): Promise<Window | null>

  scaleFactor(): Promise<number>
  innerPosition(): Promise<PhysicalPosition>
  outerPosition(): Promise<PhysicalPosition>
  innerSize(): Promise<PhysicalSize>
  outerSize(): Promise<PhysicalSize>
  currentMonitor(): Promise<Monitor | null>
  isFullscreen(): Promise<boolean>
  isMinimized(): Promise<boolean>
  isMaximized(): Promise<boolean>
  isFocused(): Promise<boolean>
  isDecorated(): Promise<boolean>
  isResizable(): Promise<boolean>
  isMaximizable(): Promise<boolean>
  isMinimizable(): Promise<boolean>
  isClosable(): Promise<boolean>
  isVisible(): Promise<boolean>
  isEnabled(): Promise<boolean>
  isAlwaysOnTop(): Promise<boolean>
  title(): Promise<string>
  theme(): Promise<Theme>

  center(): Promise<void>
  minimize(): Promise<void>
  unminimize(): Promise<void>
  maximize(): Promise<void>
  unmaximize(): Promise<void>
  toggleMaximize(): Promise<void>
  show(): Promise<void>
  hide(): Promise<void>
  setFocus(): Promise<void>
  startDragging(): Promise<void>
  close(): Promise<void>
  destroy(): Promise<void>

  setResizable(value: boolean): Promise<void>
  setMaximizable(value: boolean): Promise<void>
  setMinimizable(value: boolean): Promise<void>
  setClosable(value: boolean): Promise<void>
  setDecorations(value: boolean): Promise<void>
  setShadow(value: boolean): Promise<void>
  setAlwaysOnTop(value: boolean): Promise<void>
  setAlwaysOnBottom(value: boolean): Promise<void>
  setVisibleOnAllWorkspaces(value: boolean): Promise<void>
  setContentProtected(value: boolean): Promise<void>
  setFullscreen(value: boolean): Promise<void>
  setSimpleFullscreen(value: boolean): Promise<void>
  setSkipTaskbar(value: boolean): Promise<void>
  setCursorGrab(value: boolean): Promise<void>
  setCursorVisible(value: boolean): Promise<void>
  setIgnoreCursorEvents(value: boolean): Promise<void>
  setEnabled(value: boolean): Promise<void>
  setFocusable(value: boolean): Promise<void>
  setTitle(value: string): Promise<void>
  setSize(value: Size): Promise<void>
  setMinSize(value: Size | null): Promise<void>
  setMaxSize(value: Size | null): Promise<void>
  setSizeConstraints(value: SizeConstraints): Promise<void>
  setPosition(value: Position): Promise<void>
  setCursorPosition(value: Position): Promise<void>
  setTheme(value: Theme | null): Promise<void>
  setBackgroundColor(value: Color | null): Promise<void>
  setCursorIcon(value: CursorIcon): Promise<void>
  requestUserAttention(type: UserAttentionType | null): Promise<void>
  startResizeDragging(value: ResizeDirection): Promise<void>
  setEffects(value: Effects): Promise<void>
  setTitleBarStyle(value: TitleBarStyle): Promise<void>
  setIcon(icon: ImageArg): Promise<void>
  setProgressBar(value: ProgressBarState): Promise<void>
  setBadgeCount(value: number | null): Promise<void>

  onResized(handler: EventCallback<PhysicalSize>): Promise<UnlistenFn>
  onMoved(handler: EventCallback<PhysicalPosition>): Promise<UnlistenFn>
  onFocusChanged(handler: EventCallback<boolean>): Promise<UnlistenFn>
  onScaleChanged(handler: EventCallback<ScaleFactorChange>): Promise<UnlistenFn>
  onThemeChanged(handler: EventCallback<Theme>): Promise<UnlistenFn>
  onDragDropEvent(handler: EventCallback<DragDropEvent>): Promise<UnlistenFn>
  onCloseRequested(handler: (event: CloseRequestedEvent) => void | Promise<void>): Promise<UnlistenFn>
}
// listen and once hear what is emitted to this window.
export interface Window extends TargetedEvents {}
