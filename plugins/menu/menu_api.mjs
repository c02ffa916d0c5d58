// Native menus: menu bars, context menus, submenus and items. Each object
// lives in the page's resource table; an item's `action` hears its activations.
import { invoke, Channel, Resource } from './core.js'
import { transformImage } from './image.js'

const call = (command, args) => invoke('plugin:menu|' + command, args)

// A channel that calls `action` with the id of each activated item.
const actionChannel = (action) => new Channel((id) => action(id))

// A native icon name ("Home") passes as it is, like an image path.
const icon = transformImage

// An entry of an item list as the commands take it: an existing object as its
// reference, new items as their payload.
function itemPayload(item) {
  if (item instanceof MenuItemBase) return [item.rid, item.kind]
  const { action, items, icon: itemIcon, ...rest } = item
  const payload = { ...rest }
  if (action) payload.handler = actionChannel(action)
  if (items) payload.items = items.map(itemPayload)
  if (itemIcon !== undefined) payload.icon = icon(itemIcon)
  // The About item's metadata carries an image of its own.
  const about = rest.item?.About
  if (about?.icon !== undefined) payload.item = { About: { ...about, icon: transformImage(about.icon) } }
  return payload
}

// The object a command answers as [rid, id, kind].
function menuObject([rid, id, kind]) {
  const Kind = kinds[kind] ?? MenuItemBase
  return new Kind(rid, id, kind)
}

async function create(Kind, kind, options = {}) {
  const { action, ...rest } = options
  const handler = actionChannel(action ?? (() => {}))
  const [rid, id] = await call('new', { kind, options: itemPayload(rest), handler })
  return new Kind(rid, id, kind)
}

export class MenuItemBase extends Resource {
  constructor(rid, id, kind) {
    super(rid)
    this.id = id
    this.kind = kind
  }

  _call(command, args = {}) {
    return call(command, { rid: this.rid, kind: this.kind, ...args })
  }
}

// What menus and submenus share: their items.
class MenuContainer extends MenuItemBase {
  async append(items) {
    await this._call('append', { items: [items].flat().map(itemPayload) })
  }

  async prepend(items) {
    await this._call('prepend', { items: [items].flat().map(itemPayload) })
  }

  async insert(items, position) {
    await this._call('insert', { items: [items].flat().map(itemPayload), position })
  }

  async remove(item) {
    await this._call('remove', { item: [item.rid, item.kind] })
  }

  async removeAt(position) {
    const found = await this._call('remove_at', { position })
    return found && menuObject(found)
  }

  async items() {
    return (await this._call('items')).map(menuObject)
  }

  async get(id) {
    const found = await this._call('get', { id })
    return found && menuObject(found)
  }

  // Shows the menu at `at` (a position in the window), or at the pointer.
  async popup(at, window) {
    await this._call('popup', { at: at ?? undefined, window: typeof window === 'string' ? window : window?.label })
  }
}

export class Menu extends MenuContainer {
  static async new(options) {
    return create(Menu, 'Menu', options)
  }

  // The default menu bar (window, edit and help menus).
  static async default() {
    const [rid, id] = await call('create_default')
    return new Menu(rid, id, 'Menu')
  }

  // Answers the menu it replaces, if any.
  async setAsAppMenu() {
    const previous = await call('set_as_app_menu', { rid: this.rid })
    return previous && new Menu(previous[0], previous[1], 'Menu')
  }

  async setAsWindowMenu(window) {
    const label = typeof window === 'string' ? window : window?.label
    const previous = await call('set_as_window_menu', { rid: this.rid, window: label })
    return previous && new Menu(previous[0], previous[1], 'Menu')
  }
}

// The label, of submenus and every kind of item.
const labelled = (Base) =>
  class extends Base {
    async text() {
      return this._call('text')
    }

    async setText(text) {
      await this._call('set_text', { text })
    }
  }

// The enabled state, of submenus and items other than predefined ones.
const enablable = (Base) =>
  class extends Base {
    async isEnabled() {
      return this._call('is_enabled')
    }

    async setEnabled(enabled) {
      await this._call('set_enabled', { enabled })
    }
  }

// An icon: a native icon name, an image, or null for none.
const withIcon = (Base) =>
  class extends Base {
    async setIcon(value) {
      await this._call('set_icon', { icon: icon(value) })
    }
  }

export class Submenu extends withIcon(enablable(labelled(MenuContainer))) {
  static async new(options) {
    return create(Submenu, 'Submenu', options)
  }

  // The application menu's roles on macOS; no effect on Linux.
  async setAsWindowsMenuForNSApp() {
    await call('set_as_windows_menu_for_nsapp', { rid: this.rid })
  }

  async setAsHelpMenuForNSApp() {
    await call('set_as_help_menu_for_nsapp', { rid: this.rid })
  }
}

export class MenuItem extends enablable(labelled(MenuItemBase)) {
  static async new(options) {
    return create(MenuItem, 'MenuItem', options)
  }

  async setAccelerator(accelerator) {
    await this._call('set_accelerator', { accelerator })
  }
}

export class CheckMenuItem extends MenuItem {
  static async new(options) {
    return create(CheckMenuItem, 'Check', options)
  }

  async isChecked() {
    return call('is_checked', { rid: this.rid })
  }

  async setChecked(checked) {
    await call('set_checked', { rid: this.rid, checked })
  }
}

export class IconMenuItem extends withIcon(MenuItem) {
  static async new(options) {
    return create(IconMenuItem, 'Icon', options)
  }
}

export class PredefinedMenuItem extends labelled(MenuItemBase) {
  // `item`: "Separator", "Copy", ..., or { About: metadata }.
  static async new(options) {
    return create(PredefinedMenuItem, 'Predefined', options)
  }
}

const kinds = {
  Menu, Submenu, MenuItem, Check: CheckMenuItem, Icon: IconMenuItem, Predefined: PredefinedMenuItem,
}
