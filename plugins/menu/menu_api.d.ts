// Native menus.
import { Resource } from './core.js'
import { ImageArg } from './image.js'
import { Position, Window } from './window.js'

export type MenuKind = 'Menu' | 'MenuItem' | 'Predefined' | 'Submenu' | 'Check' | 'Icon'

export type PredefinedItem =
  | 'Separator' | 'Copy' | 'Cut' | 'Paste' | 'SelectAll' | 'Undo' | 'Redo' | 'Minimize' | 'Maximize'
  | 'Fullscreen' | 'Hide' | 'HideOthers' | 'ShowAll' | 'CloseWindow' | 'Quit' | 'Services' | 'BringAllToFront'
  | 'About' | { About: AboutMetadata | null }

export interface AboutMetadata {
  name?: string
  version?: string
  shortVersion?: string
  authors?: string[]
  comments?: string
  copyright?: string
  license?: string
  website?: string
  websiteLabel?: string
  credits?: string
  icon?: ImageArg
}

// A native icon name (such as "Home") or an image.
export type MenuIcon = string | ImageArg

export interface MenuItemOptions {
  id?: string
  text?: string
  enabled?: boolean
  accelerator?: string
  checked?: boolean
  icon?: MenuIcon
  item?: PredefinedItem
  items?: MenuEntry[]
  // Called with the item's id when the user activates it.
  action?: (id: string) => void
}

export type MenuEntry = MenuItemBase | MenuItemOptions

export declare class MenuItemBase extends Resource {
  readonly id: string
  readonly kind: MenuKind
  constructor(rid: number, id: string, kind: MenuKind)
}

declare class MenuContainer extends MenuItemBase {
  append(items: MenuEntry | MenuEntry[]): Promise<void>
  prepend(items: MenuEntry | MenuEntry[]): Promise<void>
  insert(items: MenuEntry | MenuEntry[], position: number): Promise<void>
  remove(item: MenuItemBase): Promise<void>
  removeAt(position: number): Promise<MenuItemBase | null>
  items(): Promise<MenuItemBase[]>
  get(id: string): Promise<MenuItemBase | null>
  popup(at?: Position | null, window?: string | Window): Promise<void>
}

export declare class Menu extends MenuContainer {
  static new(options?: MenuItemOptions): Promise<Menu>
  static default(): Promise<Menu>
  setAsAppMenu(): Promise<Menu | null>
  setAsWindowMenu(window?: string | Window): Promise<Menu | null>
}

// The label, of submenus and every kind of item.
interface Labelled {
  text(): Promise<string>
  setText(text: string): Promise<void>
}

// The enabled state, of submenus and items other than predefined ones.
interface Enablable {
  isEnabled(): Promise<boolean>
  setEnabled(enabled: boolean): Promise<void>
}

export declare class Submenu extends MenuContainer {
  static new(options: MenuItemOptions): Promise<Submenu>
  setIcon(icon: MenuIcon | null): Promise<void>
  // No effect on Linux.
  setAsWindowsMenuForNSApp(): Promise<void>
  setAsHelpMenuForNSApp(): Promise<void>
}
export interface Submenu extends Labelled, Enablable {}

export declare class MenuItem extends MenuItemBase {
  static new(options: MenuItemOptions): Promise<MenuItem>
  setAccelerator(accelerator: string | null): Promise<void>
}
export interface MenuItem extends Labelled, Enablable {}

export declare class CheckMenuItem extends MenuItem {
  static new(options: MenuItemOptions): Promise<CheckMenuItem>
  isChecked(): Promise<boolean>
  setChecked(checked: boolean): Promise<void>
}

export declare class IconMenuItem extends MenuItem {
  static new(options: MenuItemOptions): Promise<IconMenuItem>
  setIcon(icon: MenuIcon | null): Promise<void>
}

export declare class PredefinedMenuItem extends MenuItemBase {
  static new(options: MenuItemOptions): Promise<PredefinedMenuItem>
}
export interface PredefinedMenuItem extends Labelled {}
