// The desktop's handlers.
export declare function openUrl(url: string | URL, openWith?: string): Promise<void>
export declare function openPath(path: string, openWith?: string): Promise<void>
export declare function revealItemInDir(paths: string | string[]): Promise<void>
