// One flash element per screen that shows a flash: the page's own on the first, copies of it on
// the others; and, where one overlay cannot span the screens, the other screens' overlays.

/** Answers `forScreens(count)`: as many flash elements as screens, all alike. */
export function createFlashElements(element) {
  const elements = [element];
  return function forScreens(count) {
    while (elements.length < count) {
      const copy = element.cloneNode(false);
      copy.removeAttribute('id');
      copy.className = 'flash-copy';
      element.parentNode.append(copy);
      elements.push(copy);
    }
    for (const extra of elements.splice(count)) extra.remove();
    return [...elements];
  };
}

/**
 * The overlays of the other screens, where one overlay cannot span them, as the native side last
 * said: each is sent every flash this page shows.
 */
export function copyLabels(settings, screens) {
  if (settings.screens !== 'all' || !Array.isArray(screens?.copies)) return [];
  return screens.copies.filter((label) => typeof label === 'string');
}
