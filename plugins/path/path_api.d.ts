// Directories and path arithmetic.
export declare const BaseDirectory: {
  readonly Audio: 1
  readonly Cache: 2
  readonly Config: 3
  readonly Data: 4
  readonly LocalData: 5
  readonly Document: 6
  readonly Download: 7
  readonly Picture: 8
  readonly Public: 9
  readonly Video: 10
  readonly Resource: 11
  readonly Temp: 12
  readonly AppConfig: 13
  readonly AppData: 14
  readonly AppLocalData: 15
  readonly AppCache: 16
  readonly AppLog: 17
  readonly Desktop: 18
  readonly Executable: 19
  readonly Font: 20
  readonly Home: 21
  readonly Runtime: 22
  readonly Template: 23
}
export type BaseDirectory = (typeof BaseDirectory)[keyof typeof BaseDirectory]

export declare function resolveDirectory(directory: BaseDirectory, path?: string): Promise<string>
export declare const audioDir: () => Promise<string>
export declare const cacheDir: () => Promise<string>
export declare const configDir: () => Promise<string>
export declare const dataDir: () => Promise<string>
export declare const localDataDir: () => Promise<string>
export declare const documentDir: () => Promise<string>
export declare const downloadDir: () => Promise<string>
export declare const pictureDir: () => Promise<string>
export declare const publicDir: () => Promise<string>
export declare const videoDir: () => Promise<string>
export declare const resourceDir: () => Promise<string>
export declare const tempDir: () => Promise<string>
export declare const appConfigDir: () => Promise<string>
export declare const appDataDir: () => Promise<string>
export declare const appLocalDataDir: () => Promise<string>
export declare const appCacheDir: () => Promise<string>
export declare const appLogDir: () => Promise<string>
export declare const desktopDir: () => Promise<string>
export declare const executableDir: () => Promise<string>
export declare const fontDir: () => Promise<string>
export declare const homeDir: () => Promise<string>
export declare const runtimeDir: () => Promise<string>
export declare const templateDir: () => Promise<string>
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
