// Hands qualifying link clicks to the desktop's default handler: a plain
// primary click on a link that asks for a new window (target="_blank"), or a
// click with Ctrl or Shift held. Everything else stays with the web view.
(function installLinkClickRule() {
  'use strict';
  const OPENED_SCHEMES = new Set(['http:', 'https:', 'mailto:', 'tel:']);

  window.addEventListener('click', (event) => {
    if (event.defaultPrevented || event.button !== 0 || event.metaKey || event.altKey) return;
    const link = event.target instanceof Element ? event.target.closest('a[href]') : null;
    if (!link) return;
    if (link.target !== '_blank' && !event.ctrlKey && !event.shiftKey) return;
    let url;
    try {
      url = new URL(link.href);
    } catch {
      return;
    }
    if (!OPENED_SCHEMES.has(url.protocol)) return;
    event.preventDefault();
    window.__VELUMETRA__.invoke('opener.open_url', { url: url.href }).catch((error) => {
      console.error('could not open link', error);
    });
  });
})();
