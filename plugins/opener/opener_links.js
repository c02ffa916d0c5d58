// Hands outward links to the desktop. A primary click on a link that would
// open a new window (target "_blank", or ctrl or shift held) to an http,
// https, mailto or tel address is taken from the page and given to the opener
// plugin's open_url command instead. Its answer is not awaited: a refused or
// failed open leaves the page as it was.
(function () {
  var OPENED_PROTOCOLS = ['http:', 'https:', 'mailto:', 'tel:'];

  function linkOf(event) {
    var path = typeof event.composedPath === 'function' ? event.composedPath() : [];
    for (var i = 0; i < path.length; i++) {
      var node = path[i];
      if (node instanceof Element && node.nodeName.toUpperCase() === 'A') return node;
    }
    return null;
  }

  window.addEventListener('click', function (event) {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    var link = linkOf(event);
    if (!link || !link.href) return;
    if (!(link.target === '_blank' || event.ctrlKey || event.shiftKey)) return;

    var url;
    try {
      url = new URL(link.href);
    } catch (e) {
      return;
    }
    if (OPENED_PROTOCOLS.indexOf(url.protocol) === -1) return;

    event.preventDefault();
    try {
      var pending = window.__VELORO_INTERNALS__.invoke('plugin:opener|open_url', { url: url });
      if (pending && typeof pending.catch === 'function') pending.catch(function () {});
    } catch (e) {
      // No bridge in this page: nothing to open with.
    }
  });
})();
