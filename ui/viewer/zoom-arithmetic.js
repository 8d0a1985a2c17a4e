// The image viewer's zoom as arithmetic: the scale that fits an image into
// the window, the steps of "+" and "-" and of the wheel, and the offset of an
// image moved by dragging or zoomed around the pointer. Offsets are measured
// from the window's centre to the image's centre, so an image that is not
// moved is centred. Pure: no DOM, runs under node.

export const ZOOM_STEP = 1.25;
export const MIN_SCALE = 0.05;
export const MAX_SCALE = 16;

function clamp(value, low, high) {
  return Math.min(high, Math.max(low, value));
}

// Shown whole, never enlarged.
export function fitScale(natural, box) {
  if (!(natural.width > 0) || !(natural.height > 0) || !(box.width > 0) || !(box.height > 0)) {
    return 1;
  }
  return Math.min(1, box.width / natural.width, box.height / natural.height);
}

// One step larger (direction 1) or smaller (-1). A scale within a hair of 100%
// lands on it, so stepping from a fitted size can meet the image's own size.
export function steppedScale(scale, direction) {
  const next = clamp(scale * ZOOM_STEP ** direction, MIN_SCALE, MAX_SCALE);
  const passesActual = (scale < 1 && next > 1) || (scale > 1 && next < 1);
  return passesActual ? 1 : next;
}

// An image larger than the window may be moved until its edge meets the
// window's edge; along an axis where it is smaller it stays centred.
export function clampOffset(offset, scaledSize, box) {
  const reachX = Math.max(0, (scaledSize.width - box.width) / 2);
  const reachY = Math.max(0, (scaledSize.height - box.height) / 2);
  return { x: clamp(offset.x, -reachX, reachX) || 0, y: clamp(offset.y, -reachY, reachY) || 0 };
}

// The offset after zooming from `oldScale` to `newScale` such that the image
// point under `point` (measured from the window's centre) stays under it.
export function zoomAround(offset, oldScale, newScale, point) {
  const ratio = newScale / oldScale;
  return { x: point.x - (point.x - offset.x) * ratio, y: point.y - (point.y - offset.y) * ratio };
}

export function scaledSize(natural, scale) {
  return { width: natural.width * scale, height: natural.height * scale };
}

// German sets a (non-breaking) space before the sign.
export function zoomPercent(scale, language = 'en') {
  const percent = Math.round(scale * 100);
  return language === 'de' ? `${percent}\u00A0%` : `${percent}%`;
}
