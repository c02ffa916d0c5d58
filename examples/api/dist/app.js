// Builds one form per command of VELORO_API_COMMANDS. A form sends
// "plugin:<plugin>|<command>" with the JSON of its text area through the page
// API and shows the answer, or what the failure carried, as JSON below it.
import { api, form } from './api.js'

{
  const commands = globalThis.VELORO_API_COMMANDS
  const notes = globalThis.VELORO_API_PLUGIN_NOTES || {}

  const element = (tag, attributes = {}, ...children) => {
    const node = document.createElement(tag)
    for (const [name, value] of Object.entries(attributes)) node.setAttribute(name, value)
    node.append(...children)
    return node
  }

  // JSON with two-space indents, but arrays of plain values on one line, so
  // that pixel arrays stay readable.
  const format = (value, indent = '') => {
    if (value === undefined) return 'undefined'
    if (value === null || typeof value !== 'object') return JSON.stringify(value)
    const inner = indent + '  '
    if (Array.isArray(value)) {
      if (value.every((item) => item === null || typeof item !== 'object')) return JSON.stringify(value)
      return '[\n' + value.map((item) => inner + format(item, inner)).join(',\n') + '\n' + indent + ']'
    }
    const entries = Object.entries(value)
    if (entries.length === 0) return '{}'
    const compact = JSON.stringify(value)
    if (compact.length <= 60) return compact
    return '{\n' + entries.map(([key, item]) => inner + JSON.stringify(key) + ': ' + format(item, inner)).join(',\n') +
      '\n' + indent + '}'
  }

  // Answers that are not JSON values: raw replies arrive as an ArrayBuffer.
  const presentable = (value) => (value instanceof ArrayBuffer ? { ArrayBuffer: Array.from(new Uint8Array(value)) } : value)

  // --- Event log: what "$callback" listeners and "$channel" channels receive.
  const log = document.getElementById('event-log')
  const record = (source, data) => {
    const entry = element('li', {}, element('span', { class: 'source' }, source), element('pre', {}, format(presentable(data))))
    log.prepend(entry)
  }
  document.getElementById('clear-log').addEventListener('click', () => log.replaceChildren())
  // For the menu demo (menus.js), which logs its items' activations here too.
  globalThis.VELORO_API_LOG = record

  const placeholders = {
    $callback: (command) => api.core.transformCallback((data) => record(command, data), false),
    $channel: (command) => new api.core.Channel((message) => record(command + ' channel', message)),
  }
  const fillPlaceholders = (value, command) => {
    if (typeof value === 'string' && Object.hasOwn(placeholders, value)) return placeholders[value](command)
    if (Array.isArray(value)) return value.map((item) => fillPlaceholders(item, command))
    if (value !== null && typeof value === 'object') {
      return Object.fromEntries(Object.entries(value).map(([key, item]) => [key, fillPlaceholders(item, command)]))
    }
    return value
  }

  const show = (output, state, text) => {
    output.dataset.state = state
    output.textContent = text
  }

  const invoke = async (command, textarea, output) => {
    let args
    try {
      args = JSON.parse(textarea.value.trim() === '' ? '{}' : textarea.value)
    } catch (error) {
      show(output, 'invalid', 'The arguments are not JSON: ' + error.message)
      return
    }
    show(output, 'pending', '…')
    try {
      const answer = await api.core.invoke(command, fillPlaceholders(args, command))
      show(output, 'ok', format(presentable(answer)))
    } catch (error) {
      show(output, 'error', format(presentable(error instanceof api.core.InvokeError ? error.data : String(error))))
    }
  }

  const commandForm = (plugin, { command, args }) => {
    const full = `plugin:${plugin}|${command}`
    const text = format(args)
    const textarea = element('textarea', { name: 'args', spellcheck: 'false', rows: String(Math.min(text.split('\n').length, 12)) })
    textarea.value = text
    const output = element('pre', { class: 'answer', 'aria-live': 'polite' })
    const form = element('form', { class: 'command', 'data-command': full },
      element('h3', {}, element('code', {}, full)), textarea, element('button', { type: 'submit' }, 'Invoke'), output)
    form.addEventListener('submit', (event) => {
      event.preventDefault()
      invoke(full, textarea, output)
    })
    return form
  }

  const nav = document.getElementById('plugins')
  const main = document.getElementById('commands')
  for (const [plugin, list] of Object.entries(commands)) {
    nav.append(element('a', { href: '#plugin-' + plugin }, plugin, element('span', { class: 'count' }, String(list.length))))
    const section = element('section', { id: 'plugin-' + plugin, class: 'plugin' }, element('h2', {}, plugin))
    if (notes[plugin]) section.append(element('p', { class: 'note' }, notes[plugin]))
    for (const entry of list) section.append(commandForm(plugin, entry))
    main.append(section)
  }

  // Narrows the forms to the commands whose name holds the filter text.
  document.getElementById('filter').addEventListener('input', (event) => {
    const needle = event.target.value.trim().toLowerCase()
    for (const form of main.querySelectorAll('form.command')) form.hidden = !form.dataset.command.includes(needle)
    for (const section of main.querySelectorAll('section.plugin')) {
      section.hidden = section.querySelectorAll('form.command:not([hidden])').length === 0
    }
  })

  const current = api.webview.getCurrentWebview()
  document.getElementById('where').textContent = `window "${current.windowLabel}", webview "${current.label}"`
  // Which form of the page API the page runs on, for the tests.
  document.body.dataset.apiForm = form
  globalThis.VELORO_API_PAGE = { form, api }
}
