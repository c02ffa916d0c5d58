// The menu demo: a menu bar and a context menu built from JavaScript with
// the menu plugin's commands. Item activations arrive on channels and are
// written to the event log. `VELORO_API_MENUS` lets tests drive the demo.
(() => {
  const bridge = window.__VELORO_INTERNALS__
  const call = (command, args) => bridge.invoke('plugin:menu|' + command, args)
  const status = document.getElementById('menu-status')
  const log = (source, data) => (globalThis.VELORO_API_LOG || (() => {}))(source, data)

  // A channel whose messages (activated item ids) go to the event log.
  const channel = (source) =>
    '__CHANNEL__:' + bridge.transformCallback((data) => {
      if (data && data.message !== undefined) log(source, { activated: data.message })
    }, false)

  const menuBarItems = () => [
    { id: 'file', text: '&File', items: [
      { id: 'file-hello', text: 'Say &hello', accelerator: 'CmdOrCtrl+Shift+H', handler: channel('menu bar') },
      { id: 'file-autosave', text: '&Autosave', checked: true, handler: channel('menu bar') },
      { item: 'Separator' },
      { item: 'CloseWindow' },
    ] },
    { id: 'edit', text: '&Edit', items: [
      { item: 'Undo' }, { item: 'Redo' }, { item: 'Separator' },
      { item: 'Cut' }, { item: 'Copy' }, { item: 'Paste' }, { item: 'SelectAll' },
    ] },
    { id: 'help', text: '&Help', items: [
      { item: { About: { name: 'Veloro API', comments: 'Every built-in command, by hand.' } } },
    ] },
  ]

  // Builds the menu bar and shows it in this window; answers the top-level
  // items as the plugin lists them.
  const buildMenuBar = async () => {
    const [rid] = await call('new', { kind: 'Menu', handler: channel('menu bar'), options: { items: menuBarItems() } })
    await call('set_as_window_menu', { rid })
    return call('items', { rid, kind: 'Menu' })
  }

  let contextMenu = null
  const buildContextMenu = async () => {
    if (contextMenu === null) {
      const [rid] = await call('new', { kind: 'Menu', handler: channel('context menu'), options: { items: [
        { id: 'context-reload', text: '&Reload the page', handler: channel('context menu') },
        { id: 'context-pin', text: '&Pinned', checked: false, handler: channel('context menu') },
        { item: 'Separator' },
        { item: 'SelectAll' },
      ] } })
      contextMenu = rid
    }
    return contextMenu
  }

  const report = (promise) =>
    promise.then(
      (value) => { status.dataset.state = 'ok'; status.textContent = JSON.stringify(value) },
      (error) => { status.dataset.state = 'error'; status.textContent = JSON.stringify(error) })

  document.getElementById('build-menu-bar').addEventListener('click', () => report(buildMenuBar()))
  // At the pointer, where the right click happened.
  document.getElementById('context-area').addEventListener('contextmenu', (event) => {
    event.preventDefault()
    report(buildContextMenu().then((rid) => call('popup', { rid, kind: 'Menu' })))
  })

  globalThis.VELORO_API_MENUS = { buildMenuBar, buildContextMenu }
})()
