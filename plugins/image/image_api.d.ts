// Images kept for the page by native code.
import { Resource } from './core.js'

export interface ImageSize {
  width: number
  height: number
}

export interface RgbaImage {
  rgba: number[] | Uint8Array | ArrayBuffer
  width: number
  height: number
}

export declare class Image extends Resource {
  static new(rgba: number[] | Uint8Array | ArrayBuffer, width: number, height: number): Promise<Image>
  static fromBytes(data: number[] | Uint8Array | ArrayBuffer): Promise<Image>
  static fromPath(path: string): Promise<Image>
  rgba(): Promise<Uint8Array>
  size(): Promise<ImageSize>
}

export type ImageArg = Image | RgbaImage | number | string | number[] | Uint8Array | ArrayBuffer

export declare function transformImage(image: ImageArg | null | undefined): unknown
