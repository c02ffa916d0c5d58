// The application: its names and versions, packaging, icon and theme.
import { invoke } from './core.js'
import { Image } from './image.js'

const call = (command, args) => invoke('plugin:app|' + command, args)

export const getName = () => call('name')
export const getVersion = () => call('version')
export const getIdentifier = () => call('identifier')
export const getVeloroVersion = () => call('veloro_version')
// "deb", "rpm", "appimage", "msi", "nsis", or null when not packaged.
export const getBundleType = () => call('bundle_type')
export const supportsMultipleWindows = () => call('supports_multiple_windows')
export const fetchDataStoreIdentifiers = () => call('fetch_data_store_identifiers')
// No effect on Linux.
export const show = () => call('app_show')
export const hide = () => call('app_hide')
export const setDockVisibility = (visible) => call('set_dock_visibility', { visible })

// The default window icon as an Image of this page, or null.
export async function defaultWindowIcon() {
  const rid = await call('default_window_icon')
  return rid === null ? null : new Image(rid)
}

// Applies "light" or "dark" to every window; null follows the system again.
export async function setTheme(theme = null) {
  await call('set_app_theme', { theme })
}

// `uuid`: 16 bytes.
export async function removeDataStore(uuid) {
  await call('remove_data_store', { uuid: Array.from(uuid) })
}
