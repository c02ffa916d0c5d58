// Uses the page API through the global object only, once the page has
// loaded, and leaves what it saw in `window.globalApiReport` (a promise).
window.globalApiReport = (async () => {
  const { app, path, event, image, menu, window: windows, webview, core } = window.__VELORO__
  const report = { parts: Object.keys(window.__VELORO__).sort() }
  const settle = (promise) => promise.then((value) => ({ value }), (error) => ({
    isError: error instanceof Error, name: error.name, message: error.message, command: error.command,
  }))

  report.name = await app.getName()
  report.version = await app.getVersion()
  report.joined = await path.join('a', 'b/', '../c.txt')
  report.basename = await path.basename('dir/file.txt', '.txt')
  // Base directories by their codes' names.
  report.home = [await path.homeDir(), await path.resolveDirectory(path.BaseDirectory.Home, 'x'),
    path.BaseDirectory.Music, path.BaseDirectory.RuntimeDir, path.BaseDirectory.Templates]

  // An event the page emits comes back to its listener, once to `once`. Both
  // are registered before the first emission: commands may run in any order.
  const heard = []
  const stop = await event.listen('global-ping', (e) => heard.push(['listen', e.event, e.payload]))
  let heardOnce
  const onceHeard = new Promise((resolve) => { heardOnce = resolve })
  await event.once('global-ping', (e) => heardOnce(e.payload))
  await event.emit('global-ping', { n: 1 })
  report.once = await onceHeard
  await event.emit('global-ping', { n: 2 })
  await stop()
  await event.emit('global-ping', { n: 3 })
  // The emission after `stop` is fenced by a later event on a fresh listener.
  await new Promise((resolve) => event.listen('global-fence', resolve).then(() => event.emit('global-fence')))
  report.heard = heard

  // Images are resources of this page; a closed one is gone.
  const pixel = await image.Image.new([1, 2, 3, 4], 1, 1)
  report.rgba = Array.from(await pixel.rgba())
  report.size = await pixel.size()
  await pixel.close()
  report.closedSize = await settle(pixel.size())

  // The window and webview this page runs in.
  const current = windows.getCurrentWindow()
  await current.setTitle('Global API, renamed')
  report.title = await current.title()
  const inner = await current.innerSize()
  report.innerSize = { type: inner.type, positive: inner.width > 0 && inner.height > 0 }
  report.webviews = (await webview.getAllWebviews()).map((found) => [found.label, found.windowLabel])
  // Units: logical to physical rounds to whole pixels; physical to logical does not.
  report.units = [
    new windows.LogicalSize(101, 50).toPhysical(1.5).toJSON(),
    new windows.LogicalPosition(-3, 7).toPhysical(2).toJSON(),
    new windows.PhysicalSize(3, 45).toLogical(2).toJSON(),
    new windows.PhysicalPosition(30, 45).toLogical(1.5).toJSON(),
  ]

  // The window's own events reach a WebviewWindow's helpers: they are emitted
  // to the Window of the label, as the page emits them here. The fence event
  // comes after them, so whatever was going to be heard has been by then.
  const viewWindow = webview.getCurrentWebviewWindow()
  // Own fields only: the pixel classes would go out in their tagged form.
  const plain = (value) => value && typeof value === 'object' && !Array.isArray(value)
    ? Object.fromEntries(Object.entries(value).map(([key, field]) => [key, plain(field)])) : value
  const payloads = []
  const heardWindow = (name) => (e) => payloads.push([name, e.payload])
  const stops = await Promise.all([
    viewWindow.onResized(heardWindow('resized')),
    viewWindow.onScaleChanged(heardWindow('scaleChanged')),
    viewWindow.onDragDropEvent(heardWindow('dragDrop')),
  ])
  const mainWindow = { kind: 'Window', label: 'main' }
  await event.emitTo(mainWindow, 'veloro://resize', { width: 300, height: 200 })
  await event.emitTo(mainWindow, 'veloro://scale-change', { scaleFactor: 2, size: { width: 600, height: 400 } })
  await event.emitTo(mainWindow, 'veloro://drag-drop', { paths: ['/tmp/a'], position: { x: 5, y: 6 } })
  await event.emitTo(mainWindow, 'veloro://drag-leave', null)
  await new Promise((resolve) => event.listen('window-fence', resolve).then(() => event.emit('window-fence')))
  await Promise.all(stops.map((stop) => stop()))
  report.windowEvents = payloads.map(([name, payload]) => [name, plain(payload)])
  report.windowEventTypes = payloads.map(([, payload]) =>
    [payload.constructor.name, payload.size?.constructor.name ?? payload.position?.constructor.name ?? null])

  // Menus: an About item's icon given as an Image of the page, a predefined
  // item's label, and the macOS-only roles of a submenu, which answer nothing here.
  const icon = await image.Image.new(new Uint8Array(16).fill(200), 2, 2)
  report.aboutWithIcon = await settle(menu.PredefinedMenuItem.new({ item: { About: { name: 'Global', icon } } })
    .then((item) => item.kind))
  // A predefined item has a label but no enabled state of its own.
  const copy = await menu.PredefinedMenuItem.new({ item: 'Copy', text: 'Copy that' })
  report.predefined = { text: await copy.text(), enabledState: 'isEnabled' in copy || 'setEnabled' in copy }
  const roles = await menu.Submenu.new({ text: 'Roles' })
  report.nsAppRoles = await settle(roles.setAsWindowsMenuForNSApp().then(() => roles.setAsHelpMenuForNSApp())
    .then(() => 'answered'))

  // A webview added to an existing window: the command refuses it in this build.
  report.childWebview = await settle(webview.Webview.create('main', 'child', { url: 'index.html' }))

  // A command the table does not grant: an Error carrying the system's message.
  report.refused = await settle(current.setFullscreen(true))

  // A channel delivers in index order and ends after the last one, however
  // its messages arrive.
  const channel = new core.Channel()
  const run = window.__VELORO_INTERNALS__.runCallback
  run(channel.id, { message: 'second', index: 1 })
  run(channel.id, { end: true, index: 3 })
  run(channel.id, { message: 'first', index: 0 })
  run(channel.id, { message: 'third', index: 2 })
  report.channel = []
  for await (const message of channel) report.channel.push(message)
  report.channelArgument = JSON.stringify({ handler: channel })
  return report
})().catch((error) => ({ threw: String(error) }))
