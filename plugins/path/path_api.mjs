// The user's and the application's directories, and path arithmetic with the
// native rules.
import { invoke } from './core.js'

// The base directories by the codes the commands take.
export const BaseDirectory = Object.freeze({
  Music: 1, Cache: 2, Config: 3, Data: 4, LocalData: 5, Documents: 6, Download: 7, Pictures: 8, PublicShare: 9,
  Videos: 10, Resources: 11, Temp: 12, AppConfig: 13, AppData: 14, AppLocalData: 15, AppCache: 16, AppLogs: 17,
  Desktop: 18, BinHome: 19, Fonts: 20, Home: 21, RuntimeDir: 22, Templates: 23,
})

const call = (command, args) => invoke('plugin:path|' + command, args)

// The directory of `directory` (a BaseDirectory code), with `path` joined on.
export async function resolveDirectory(directory, path) {
  return call('resolve_directory', { directory, path })
}

const directory = (code) => () => resolveDirectory(code)
export const musicDir = directory(BaseDirectory.Music)
export const cacheDir = directory(BaseDirectory.Cache)
export const configDir = directory(BaseDirectory.Config)
export const dataDir = directory(BaseDirectory.Data)
export const localDataDir = directory(BaseDirectory.LocalData)
export const documentsDir = directory(BaseDirectory.Documents)
export const downloadDir = directory(BaseDirectory.Download)
export const picturesDir = directory(BaseDirectory.Pictures)
export const publicShareDir = directory(BaseDirectory.PublicShare)
export const videosDir = directory(BaseDirectory.Videos)
export const resourcesDir = directory(BaseDirectory.Resources)
export const tempDir = directory(BaseDirectory.Temp)
export const appConfigDir = directory(BaseDirectory.AppConfig)
export const appDataDir = directory(BaseDirectory.AppData)
export const appLocalDataDir = directory(BaseDirectory.AppLocalData)
export const appCacheDir = directory(BaseDirectory.AppCache)
export const appLogsDir = directory(BaseDirectory.AppLogs)
export const desktopDir = directory(BaseDirectory.Desktop)
export const binHomeDir = directory(BaseDirectory.BinHome)
export const fontsDir = directory(BaseDirectory.Fonts)
export const homeDir = directory(BaseDirectory.Home)
export const runtimeDir = directory(BaseDirectory.RuntimeDir)
export const templatesDir = directory(BaseDirectory.Templates)

// A path inside the application's resource directory.
export async function resolveResource(path) {
  return resolveDirectory(BaseDirectory.Resources, path)
}

// The separator of path components and of path lists: "/" and ":".
export function sep() {
  return window.__VELORO_INTERNALS__.plugins.path.sep
}

export function delimiter() {
  return window.__VELORO_INTERNALS__.plugins.path.delimiter
}

export async function resolve(...paths) {
  return call('resolve', { paths })
}

export async function normalize(path) {
  return call('normalize', { path })
}

export async function join(...paths) {
  return call('join', { paths })
}

export async function dirname(path) {
  return call('dirname', { path })
}

// The extension without its dot.
export async function extname(path) {
  return call('extname', { path })
}

// The last component, without `ext` when it ends with it.
export async function basename(path, ext) {
  return call('basename', { path, ext })
}

export async function isAbsolute(path) {
  return call('is_absolute', { path })
}
