// Drag regions: a mousedown on an element marked "data-veloro-drag-region"
// moves the window (a double click toggles maximisation), unless it lands on
// something the user means to click.
// Rendered in on every platform; dragging works the same way on this one.
const osName = __TEMPLATE_os_name__

const clickableTags = new Set(['A', 'BUTTON', 'INPUT', 'SELECT', 'TEXTAREA', 'LABEL', 'SUMMARY'])
const clickableRoles = new Set(['button', 'link', 'menuitem', 'tab', 'checkbox', 'radio', 'switch', 'option'])

function isClickable(element) {
  if (clickableTags.has(element.tagName)) return true
  const editable = element.getAttribute('contenteditable')
  if (editable !== null && editable !== 'false') return true
  const tabindex = element.getAttribute('tabindex')
  if (tabindex !== null && tabindex !== '-1') return true
  return clickableRoles.has(element.getAttribute('role'))
}

// Walks from the target outwards; the first element that decides, decides.
function startsDrag(event) {
  for (const element of event.composedPath()) {
    if (!(element instanceof HTMLElement)) continue
    const region = element.getAttribute('data-veloro-drag-region')
    if (region === null) {
      if (isClickable(element)) return false
      continue
    }
    if (region === 'false') return false
    if (region === 'deep') return true
    // A plain mark covers the element itself, not what is inside it.
    if (region === '' || region === 'true') return element === event.target
  }
  return false
}

document.addEventListener('mousedown', (event) => {
  if (event.button !== 0 || (event.detail !== 1 && event.detail !== 2) || !startsDrag(event)) return
  event.preventDefault()
  event.stopImmediatePropagation()
  const command = event.detail === 2 ? 'internal_toggle_maximize' : 'start_dragging'
  window.__VELORO_INTERNALS__.invoke('plugin:window|' + command)
})
