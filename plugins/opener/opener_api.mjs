// Hands URLs and files to the desktop's handlers, and shows files in the file manager.
import { invoke } from './core.js'

// Opens `url` with the default handler, or with the program `openWith`.
export async function openUrl(url, openWith) {
  await invoke('plugin:opener|open_url', { url: String(url), with: openWith })
}

export async function openPath(path, openWith) {
  await invoke('plugin:opener|open_path', { path, with: openWith })
}

// Shows one path or several in the file manager.
export async function revealItemInDir(paths) {
  await invoke('plugin:opener|reveal_item_in_dir', { paths: Array.isArray(paths) ? paths : [paths] })
}
