// The application.
import { Image } from './image.js'

export type BundleType = 'deb' | 'rpm' | 'appimage' | 'msi' | 'nsis'

export declare const getName: () => Promise<string>
export declare const getVersion: () => Promise<string>
export declare const getIdentifier: () => Promise<string>
export declare const getVeloroVersion: () => Promise<string>
export declare const getBundleType: () => Promise<BundleType | null>
export declare function defaultWindowIcon(): Promise<Image | null>
export declare function setTheme(theme?: 'light' | 'dark' | null): Promise<void>
export declare const supportsMultipleWindows: () => Promise<boolean>
export declare const show: () => Promise<void>
export declare const hide: () => Promise<void>
export declare const setDockVisibility: (visible: boolean) => Promise<void>
export declare const fetchDataStoreIdentifiers: () => Promise<number[][]>
export declare function removeDataStore(uuid: number[] | Uint8Array): Promise<void>
