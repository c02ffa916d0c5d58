// The page API's shared helpers.

export declare class InvokeError extends Error {
  readonly command: string
  // The system's answer: a message text for the framework's own failures.
  readonly data: unknown
  constructor(command: string, data: unknown)
}

export interface InvokeOptions {
  headers?: HeadersInit
}

export type InvokeArgs = Record<string, unknown> | number[] | ArrayBuffer | Uint8Array

export declare function invoke<T = unknown>(command: string, args?: InvokeArgs, options?: InvokeOptions): Promise<T>
export declare function transformCallback<T = unknown>(callback?: (response: T) => void, once?: boolean): number
export declare function unregisterCallback(id: number): void
export declare function convertFileSrc(filePath: string, protocol?: string): string
export declare function isVeloro(): boolean

export declare class Channel<T = unknown> implements AsyncIterable<T> {
  readonly id: number
  onmessage: ((message: T) => void) | null
  readonly closed: boolean
  constructor(onmessage?: (message: T) => void)
  [Symbol.asyncIterator](): AsyncIterableIterator<T>
  toJSON(): string
}

export declare class Resource {
  readonly rid: number
  constructor(rid: number)
  close(): Promise<void>
}
