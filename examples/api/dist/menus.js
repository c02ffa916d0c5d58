// The menu demo: a menu bar and a context menu built with the page API's menu
// classes. Item activations are written to the event log. `VELORO_API_MENUS`
// lets tests drive the demo.
import { api } from './api.js'

const { Menu } = api.menu
const status = document.getElementById('menu-status')
const log = (source) => (id) => (globalThis.VELORO_API_LOG || (() => {}))(source, { activated: id })

const menuBarItems = () => [
  { id: 'file', text: '&File', items: [
    { id: 'file-hello', text: 'Say &hello', accelerator: 'CmdOrCtrl+Shift+H', action: log('menu bar') },
    { id: 'file-autosave', text: '&Autosave', checked: true, action: log('menu bar') },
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
// items as [rid, id, kind].
const buildMenuBar = async () => {
  const bar = await Menu.new({ items: menuBarItems(), action: log('menu bar') })
  await bar.setAsWindowMenu()
  return (await bar.items()).map((item) => [item.rid, item.id, item.kind])
}

// Built once; answers its resource id.
let contextMenu = null
const buildContextMenu = async () => {
  if (contextMenu === null) {
    contextMenu = await Menu.new({ action: log('context menu'), items: [
      { id: 'context-reload', text: '&Reload the page', action: log('context menu') },
      { id: 'context-pin', text: '&Pinned', checked: false, action: log('context menu') },
      { item: 'Separator' },
      { item: 'SelectAll' },
    ] })
  }
  return contextMenu.rid
}

const report = (promise) =>
  promise.then(
    (value) => { status.dataset.state = 'ok'; status.textContent = JSON.stringify(value) },
    (error) => { status.dataset.state = 'error'; status.textContent = error.message })

document.getElementById('build-menu-bar').addEventListener('click', () => report(buildMenuBar()))
// At the pointer, where the right click happened.
document.getElementById('context-area').addEventListener('contextmenu', (event) => {
  event.preventDefault()
  report(buildContextMenu().then(() => contextMenu.popup()))
})

globalThis.VELORO_API_MENUS = { buildMenuBar, buildContextMenu }
