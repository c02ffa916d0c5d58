// Directories and path arithmetic.
export declare const BaseDirectory: {
  readonly Music: 1
  readonly Cache: 2
  readonly Config: 3
  readonly Data: 4
  readonly LocalData: 5
  readonly Documents: 6
  readonly Download: 7
  readonly Pictures: 8
  readonly PublicShare: 9
  readonly Videos: 10
  readonly Resources: 11
  readonly Temp: 12
  readonly AppConfig: 13
  readonly AppData: 14
  readonly AppLocalData: 15
  readonly AppCache: 16
  readonly AppLogs: 17
  readonly Desktop: 18
  readonly BinHome: 19
  readonly Fonts: 20
  readonly Home: 21
  readonly RuntimeDir: 22
  readonly Templates: 23
}
export type BaseDirectory = (typeof BaseDirectory)[keyof typeof BaseDirectory]

export declare function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string>
export declare const musicDir: () => Promise<string>
export declare const cacheDir: () => Promise<string>
export declare const configDir: () => Promise<string>
export declare const dataDir: () => Promise<string>
export declare const localDataDir: () => Promise<string>
export declare const documentsDir: () => Promise<string>
export declare const downloadDir: () => Promise<string>
export declare const picturesDir: () => Promise<string>
export declare const publicShareDir: () => Promise<string>
export declare const videosDir: () => Promise<string>
export declare const resourcesDir: () => Promise<string>
export declare const tempDir: () => Promise<string>
export declare const appConfigDir: () => Promise<string>
export declare const appDataDir: () => Promise<string>
export declare const appLocalDataDir: () => Promise<string>
export declare const appCacheDir: () => Promise<string>
export declare const appLogsDir: () => Promise<string>
export declare const desktopDir: () => Promise<string>
export declare const binHomeDir: () => Promise<string>
export declare const fontsDir: () => Promise<string>
export declare const homeDir: () => Promise<string>
export declare const runtimeDir: () => Promise<string>
export declare const templatesDir: () => Promise<string>
export declare function resolveResource(path: string): Promise<string>
export declare function sep(): string
export declare function delimiter(): string
export declare function resolve(...paths: string[]): Promise<string>
export declare function normalize(path: string): Promise<string>
export declare function join(...paths: string[]): Promise<string>
export declare function dirname(path: string): Promise<string>
export declare function extname(path: string): Promise<string>
export declare function basename(path: string, ext?: string): Promise<string>
export declare function isAbsolute(path: string): Promise<boolean>
