// Drawings of the list items' buttons. The page's fixed buttons carry theirs in the document.

const SVG_NS = 'http://www.w3.org/2000/svg';

const DRAWINGS = {
  pencil: {
    strokeWidth: '1.6',
    paths: ['M12 20h9', 'M16.5 3.5a2.12 2.12 0 0 1 3 3L7 19l-4 1 1-4Z'],
  },
  check: { strokeWidth: '2', paths: ['M5 13l4 4L19 7'] },
  trash: {
    strokeWidth: '1.6',
    paths: [
      'M3 6h18M8 6V4a1 1 0 0 1 1-1h6a1 1 0 0 1 1 1v2m2 0v14a1 1 0 0 1-1 1H6a1 1 0 0 1-1-1V6',
      'M10 11v6M14 11v6',
    ],
  },
};

/** A 15 px stroked icon in the button's text colour. */
export function icon(name) {
  const drawing = DRAWINGS[name];
  const svg = document.createElementNS(SVG_NS, 'svg');
  const attributes = {
    width: '15',
    height: '15',
    viewBox: '0 0 24 24',
    fill: 'none',
    stroke: 'currentColor',
    'stroke-width': drawing.strokeWidth,
    'stroke-linecap': 'round',
    'stroke-linejoin': 'round',
    'aria-hidden': 'true',
  };
  for (const [attribute, value] of Object.entries(attributes)) svg.setAttribute(attribute, value);
  for (const d of drawing.paths) {
    const path = document.createElementNS(SVG_NS, 'path');
    path.setAttribute('d', d);
    svg.append(path);
  }
  return svg;
}
