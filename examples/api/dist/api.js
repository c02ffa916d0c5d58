// The page API this page runs on: the ES module that the frontend build puts
// next to it (veloro/), or, with "?api=global", the global object that the
// application asks for in its configuration (withGlobalApi). Both are the
// same API; the tests drive the page on each.
import * as moduleForm from './veloro/index.js'

export const form = new URLSearchParams(location.search).get('api') === 'global' ? 'global' : 'module'
export const api = form === 'global' ? window.__VELORO__ : moduleForm
