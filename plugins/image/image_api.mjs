// Images kept for the page by native code: window and menu icons.
import { invoke, Resource } from './core.js'

const bytes = (data) => Array.from(data instanceof ArrayBuffer ? new Uint8Array(data) : data)

export class Image extends Resource {
  // An image of raw RGBA pixels, four bytes a pixel, rows top to bottom.
  static async new(rgba, width, height) {
    return new Image(await invoke('plugin:image|new', { rgba: bytes(rgba), width, height }))
  }

  // Encoded images are not decoded here: these reject with the system's reason.
  static async fromBytes(data) {
    return new Image(await invoke('plugin:image|from_bytes', { bytes: bytes(data) }))
  }

  static async fromPath(path) {
    return new Image(await invoke('plugin:image|from_path', { path }))
  }

  async rgba() {
    return new Uint8Array(await invoke('plugin:image|rgba', { rid: this.rid }))
  }

  async size() {
    return invoke('plugin:image|size', { rid: this.rid })
  }
}

// An image as commands take it: a resource id, raw RGBA pixels, bytes or a path.
export function transformImage(image) {
  if (image === null || image === undefined) return null
  if (image instanceof Image) return image.rid
  if (typeof image === 'string' || typeof image === 'number') return image
  if (image instanceof ArrayBuffer || ArrayBuffer.isView(image) || Array.isArray(image)) return bytes(image)
  return { ...image, rgba: bytes(image.rgba) }
}
