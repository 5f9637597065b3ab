// Where a flash stands: its cell of the grid on each screen that shows it, and the box moved
// inward so that it lies whole inside its own screen.

// Cell i of the grid sits at column i mod 3 and row i div 3.
const columnPercents = [20, 50, 80];
const rowPercents = [32, 68];
export const CELL_COUNT = columnPercents.length * rowPercents.length;

// Room left free along each screen edge, wide enough for the glyphs' stroke and shadow, so a
// flash is whole on the screen; the style sheet keeps a text this far from the edges too.
export const screenMarginPx = 16;
// The line height the style sheet gives the text, as a share of its size.
const lineHeightShare = 1.2;

/**
 * Where a cell lies on each screen that shows the flash. With one screen the viewport is that
 * screen and the cell is a share of it (vw, vh); with every screen, `areas` are the screens as
 * the native side laid them out in the overlay (page pixels from its top-left corner), and each
 * gets the cell as a share of its own size.
 */
export function cellPlaces(index, areas) {
  const column = columnPercents[index % 3];
  const row = rowPercents[Math.floor(index / 3)];
  if (!areas) return [{ left: `${column}vw`, top: `${row}vh` }];
  return areas.map(({ x, y, width, height }) => ({
    left: `${x + (width * column) / 100}px`,
    top: `${y + (height * row) / 100}px`,
  }));
}

/** The screens as the native side last said, when they are what the settings ask for. */
export function chosenAreas(settings, screens) {
  if (settings.screens !== 'all' || screens?.covers !== 'all') return null;
  const areas = Array.isArray(screens.screens) ? screens.screens : [];
  const valid = areas.filter((area) =>
    ['x', 'y', 'width', 'height'].every((key) => Number.isFinite(area?.[key])),
  );
  return valid.length > 0 ? valid : null;
}

/** The cells the settings allow, in order. */
export function enabledCells(positions) {
  const cells = [];
  positions.forEach((enabled, index) => {
    if (enabled === true) cells.push(index);
  });
  return cells;
}

/** The whole overlay when it shows one screen, in page pixels. */
export function wholeViewport() {
  const root = document.documentElement;
  return { x: 0, y: 0, width: root.clientWidth, height: root.clientHeight };
}

// How far a span from `start` to `end` must move to lie within the margins of [0, extent].
function inward(start, end, extent) {
  if (start < screenMarginPx) return screenMarginPx - start;
  if (end > extent - screenMarginPx) return extent - screenMarginPx - end;
  return 0;
}

/** Moves `flash`, centred on its cell, just enough to lie inside the margins of `area`. */
export function moveInward(flash, area) {
  const box = flash.getBoundingClientRect();
  const shiftX = inward(box.left - area.x, box.right - area.x, area.width);
  const shiftY = inward(box.top - area.y, box.bottom - area.y, area.height);
  if (shiftX !== 0 || shiftY !== 0) {
    flash.style.transform = `translate(calc(-50% + ${shiftX}px), calc(-50% + ${shiftY}px))`;
  }
}

/**
 * A picture is as tall as `imageSize` % of its screen's height, at its own proportions, smaller
 * when that would not fit the screen's usable width or height; centred on its cell and moved
 * inward like a text. Answers its sides in page pixels.
 */
export function keepImageInsideScreen(flash, picture, area, imageSize) {
  flash.style.removeProperty('transform');
  flash.style.removeProperty('display');
  flash.style.removeProperty('-webkit-line-clamp');
  flash.style.removeProperty('overflow');
  flash.style.maxWidth = 'none';
  const usableWidth = Math.max(1, area.width - 2 * screenMarginPx);
  const usableHeight = Math.max(1, area.height - 2 * screenMarginPx);
  const wanted = (area.height * imageSize) / 100;
  const scale = Math.min(
    wanted / picture.height,
    usableWidth / picture.width,
    usableHeight / picture.height,
  );
  const width = Math.max(1, Math.floor(picture.width * scale));
  const height = Math.max(1, Math.floor(picture.height * scale));
  picture.element.style.width = `${width}px`;
  picture.element.style.height = `${height}px`;
  moveInward(flash, area);
  return { width, height };
}

/**
 * The text is centred on its cell where it fits. It wraps on centred lines when wider than its
 * screen's usable width; one taller than the usable height is cut after the last line that
 * fits, with an ellipsis; and the box is then moved inward just enough to lie inside the
 * margins of its own screen (`area`, in page pixels), whichever screen that is.
 */
export function keepTextInsideScreen(flash, area, fontSize) {
  flash.style.removeProperty('transform');
  flash.style.removeProperty('display');
  flash.style.removeProperty('-webkit-line-clamp');
  flash.style.removeProperty('overflow');
  flash.style.maxWidth = `${Math.max(0, area.width - 2 * screenMarginPx)}px`;
  const usableHeight = area.height - 2 * screenMarginPx;
  if (flash.getBoundingClientRect().height > usableHeight) {
    const lineHeight = lineHeightShare * fontSize;
    flash.style.display = '-webkit-box';
    flash.style.overflow = 'hidden';
    const lines = Math.max(1, Math.floor(usableHeight / lineHeight));
    flash.style.setProperty('-webkit-line-clamp', String(lines));
  }
  moveInward(flash, area);
}
