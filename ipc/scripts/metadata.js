// The labels of the window and the webview that host this page.
Object.defineProperty(window.__VELORO_INTERNALS__, 'metadata', {
  value: {
    currentWindow: { label: __RAW_window_label__ },
    currentWebview: { label: __RAW_webview_label__ }
  }
})
