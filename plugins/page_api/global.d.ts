// The global API object: the page API under window.__VELORO__, present when
// the application's configuration sets withGlobalApi.
import type * as api from './index.js'

declare global {
  interface Window {
    readonly __VELORO__: typeof api
  }
}

export {}
