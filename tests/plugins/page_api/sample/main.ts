// A small frontend on the page API, type-checked against its declarations:
// each part used as an application would, and misuses the checker must refuse.
import { app, core, event, image, menu, opener, path, resources, webview, window as windows } from '@veloro/api'
import { getCurrentWindow, LogicalSize, PhysicalSize, Window } from '@veloro/api/window'
import { listen, type Event } from '@veloro/api/event'

async function main(): Promise<void> {
  const current: Window = getCurrentWindow()
  await current.setTitle(`${await app.getName()} ${await app.getVersion()}`)
  await current.setSize(new LogicalSize(800, 600))
  await current.setMinSize(null)
  const inner: PhysicalSize = await current.innerSize()
  const logical: LogicalSize = inner.toLogical(await current.scaleFactor())
  console.log(logical.width, await current.isMaximized(), await windows.availableMonitors())

  const stop = await listen<{ n: number }>('tick', (e: Event<{ n: number }>) => console.log(e.payload.n + 1))
  await event.emitTo({ kind: 'WebviewWindow', label: 'main' }, 'tick', { n: 1 })
  await stop()
  await current.onCloseRequested((e) => e.preventDefault())
  await current.onResized(({ payload }) => console.log(payload.width))
  await current.onScaleChanged(({ payload }) => console.log(payload.scaleFactor, payload.size.toLogical(payload.scaleFactor)))
  await current.onDragDropEvent(({ payload }) => {
    if (payload.type === 'drop') console.log(payload.paths, payload.position.x)
    // @ts-expect-error only enter and drop carry paths
    else if (payload.type === 'over') console.log(payload.paths)
  })
  await webview.getCurrentWebviewWindow().onFocusChanged(({ payload }) => console.log(payload === true))

  const file: string = await path.join(await path.appDataDir(), 'notes.txt')
  console.log(await path.resolveDirectory(path.BaseDirectory.AppData, 'a'), file, path.sep())

  const icon = await app.defaultWindowIcon()
  if (icon) await current.setIcon(icon)
  const pixel = await image.Image.new(new Uint8Array([1, 2, 3, 4]), 1, 1)
  const bytes: Uint8Array = await pixel.rgba()
  await resources.close(pixel.rid)

  const bar = await menu.Menu.new({
    items: [
      { id: 'hello', text: 'Hello', accelerator: 'CmdOrCtrl+H', action: (id: string) => console.log(id) },
      { item: 'Separator' },
      await menu.Submenu.new({ text: 'More', items: [{ item: { About: { name: 'Sample' } } }] }),
    ],
  })
  await bar.setAsWindowMenu(current)
  const about = await menu.PredefinedMenuItem.new({ item: { About: { name: 'Sample', icon: pixel } } })
  const help = await menu.Submenu.new({ text: 'Help', items: [about] })
  await help.setAsHelpMenuForNSApp()
  await help.setAsWindowsMenuForNSApp()
  console.log(await about.text())
  // @ts-expect-error predefined items have no enabled state
  await about.setEnabled(false)
  const items: menu.MenuItemBase[] = await bar.items()
  console.log(items.map((item) => item.kind), bytes.length)

  const views: webview.Webview[] = await webview.getAllWebviews()
  await views[0].setZoom(1.5)
  await webview.getCurrentWebviewWindow().print()
  const child: webview.Webview = await webview.Webview.create(current, 'child', { url: 'index.html' })
  await webview.Webview.create('main', 'other')
  await opener.openUrl(new URL('https://example.com/'))

  const channel = new core.Channel<string>()
  for await (const message of channel) console.log(message.toUpperCase())
  try {
    await core.invoke<number>('plugin:event|listen', { event: 'x' })
  } catch (error) {
    if (error instanceof core.InvokeError) console.log(error.message, error.command)
  }

  // The global form has the same shape.
  const global: string = await window.__VELORO__.path.basename('a/b.txt', '.txt')
  console.log(global, window.__VELORO__.window.getCurrentWindow().label)

  // @ts-expect-error a title is text
  await current.setTitle(42)
  await current.setEffects({ effects: ['blur', 'micaDark'], state: 'active', color: '#102030' })
  // @ts-expect-error not a window effect
  await current.setEffects({ effects: ['frosted'] })
  // @ts-expect-error not a theme
  await current.setTheme('blue')
  // @ts-expect-error event targets name their kind
  await event.emitTo({ label: 'main' }, 'tick')
  // @ts-expect-error paths are strings
  await path.join('a', 2)
  // @ts-expect-error no such method
  await current.setTitleText('x')
}

void main()
