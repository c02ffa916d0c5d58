// Control with "-", "=" / "+", "0" or the wheel zooms the webview. The level
// is kept here and only ever sent, so other zoom changes are not seen.
;(function () {
  // Rendered in on every platform; this one zooms with the Control key.
  const osName = __TEMPLATE_os_name__
  const minimum = 0.2
  const maximum = 10
  const step = 0.2
  let level = 1

  function zoomTo(next) {
    level = Math.min(Math.max(next, minimum), maximum)
    window.__VELORO_INTERNALS__.invoke('plugin:webview|set_webview_zoom', { value: level })
  }

  window.addEventListener('keydown', (event) => {
    if (!event.ctrlKey) return
    if (event.key === '-') zoomTo(level - step)
    else if (event.key === '=' || event.key === '+') zoomTo(level + step)
    else if (event.key === '0') zoomTo(1)
  })

  window.addEventListener(
    'mousewheel',
    (event) => {
      if (!event.ctrlKey) return
      event.preventDefault()
      zoomTo(event.deltaY < 0 ? level + step : level - step)
    },
    { passive: false }
  )
})()
