// The page's resources.
export declare function close(rid: number): Promise<void>
