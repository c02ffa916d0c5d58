// Path constants of this platform, for the path commands.
Object.defineProperty(window.__VELORO_INTERNALS__.plugins, 'path', {
  value: { sep: __TEMPLATE_sep__, delimiter: __TEMPLATE_delimiter__ }
})
