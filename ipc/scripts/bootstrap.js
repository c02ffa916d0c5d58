// The first bridge script: marks the page and creates the bridge object that
// the scripts after it fill in.
Object.defineProperty(window, 'isVeloro', { value: true })
if (!window.__VELORO_INTERNALS__) {
  Object.defineProperty(window, '__VELORO_INTERNALS__', { value: { plugins: {} } })
}
