// Zooming the image viewer's picture: fitted into the window by default, its
// own size (100%), "+" and "-", the wheel around the pointer, a double click
// between fitted and 100%, and dragging an image larger than the window. Every
// new image starts fitted. The level always reads as a percentage; the Fit and
// 100% buttons show which of the two is in force.

import { currentLanguage } from '../i18n.js';
import {
  clampOffset,
  fitScale,
  scaledSize,
  steppedScale,
  zoomAround,
  zoomPercent,
} from './zoom-arithmetic.js';

const zoom = { fitted: true, scale: 1, offset: { x: 0, y: 0 } };
let drag = null;

// The space the image is shown in: the viewer less its padding, which keeps
// the top bar, the bottom buttons and an open information panel clear.
function viewerBox() {
  const viewer = document.getElementById('lightbox');
  if (!viewer) {
    return { width: 0, height: 0, left: 0, top: 0 };
  }
  const style = getComputedStyle(viewer);
  const padding = (side) => Number.parseFloat(style[`padding${side}`]) || 0;
  const bounds = viewer.getBoundingClientRect();
  return {
    width: viewer.clientWidth - padding('Left') - padding('Right'),
    height: viewer.clientHeight - padding('Top') - padding('Bottom'),
    left: bounds.left + padding('Left'),
    top: bounds.top + padding('Top'),
  };
}

function image() {
  return document.getElementById('lightbox-image');
}

function naturalSize() {
  const shown = image();
  return shown && shown.naturalWidth > 0 ? { width: shown.naturalWidth, height: shown.naturalHeight } : null;
}

// The scale the image is drawn at now (fitted, it is what the style sheet made of it).
function shownScale() {
  const natural = naturalSize();
  if (!zoom.fitted || !natural) {
    return zoom.scale;
  }
  const width = image()?.clientWidth ?? 0;
  return width > 0 ? width / natural.width : fitScale(natural, viewerBox());
}

function showZoomLevel() {
  const level = document.getElementById('lightbox-zoom-level');
  if (level) {
    // Fitted, the percentage is known once the image is laid out.
    const known = !zoom.fitted || (naturalSize() !== null && (image()?.clientWidth ?? 0) > 0);
    level.textContent = known ? zoomPercent(shownScale(), currentLanguage) : '';
  }
  document.getElementById('lightbox-zoom-fit')?.setAttribute('aria-pressed', String(zoom.fitted));
  document.getElementById('lightbox-zoom-actual')?.setAttribute('aria-pressed', String(!zoom.fitted && zoom.scale === 1));
}

function draw() {
  const shown = image();
  const natural = naturalSize();
  if (!shown) {
    return;
  }
  if (zoom.fitted || !natural) {
    shown.classList.remove('is-zoomed', 'is-movable');
    shown.style.removeProperty('width');
    shown.style.removeProperty('height');
    shown.style.removeProperty('transform');
    showZoomLevel();
    return;
  }
  const size = scaledSize(natural, zoom.scale);
  const box = viewerBox();
  zoom.offset = clampOffset(zoom.offset, size, box);
  shown.classList.add('is-zoomed');
  shown.classList.toggle('is-movable', size.width > box.width || size.height > box.height);
  shown.style.width = `${size.width}px`;
  shown.style.height = `${size.height}px`;
  shown.style.transform = `translate(${zoom.offset.x}px, ${zoom.offset.y}px)`;
  showZoomLevel();
}

function zoomTo(scale, point = { x: 0, y: 0 }) {
  if (!naturalSize()) {
    return;
  }
  const from = shownScale();
  zoom.offset = zoomAround(zoom.fitted ? { x: 0, y: 0 } : zoom.offset, from, scale, point);
  zoom.fitted = false;
  zoom.scale = scale;
  draw();
}

export function resetZoom() {
  zoom.fitted = true;
  zoom.scale = 1;
  zoom.offset = { x: 0, y: 0 };
  drag = null;
  draw();
}

// 'in', 'out', 'fit' or 'actual' (100%).
export function zoomLightbox(how) {
  if (how === 'fit') {
    resetZoom();
  } else if (how === 'actual') {
    zoomTo(1);
  } else if (how === 'in' || how === 'out') {
    zoomTo(steppedScale(shownScale(), how === 'in' ? 1 : -1));
  }
}

function pointFromCentre(event) {
  const box = viewerBox();
  return { x: event.clientX - (box.left + box.width / 2), y: event.clientY - (box.top + box.height / 2) };
}

// A double click on the image: to 100% around the pointer, and back to fitted.
function onDoubleClick(event) {
  if (!naturalSize()) {
    return;
  }
  event.preventDefault();
  if (zoom.fitted) {
    zoomTo(1, pointFromCentre(event));
  } else {
    resetZoom();
  }
}

function onWheel(event) {
  if (!naturalSize() || event.deltaY === 0) {
    return;
  }
  event.preventDefault();
  zoomTo(steppedScale(shownScale(), event.deltaY < 0 ? 1 : -1), pointFromCentre(event));
}

function onPointerDown(event) {
  const shown = image();
  if (event.button !== 0 || !shown?.classList.contains('is-movable')) {
    return;
  }
  event.preventDefault();
  shown.setPointerCapture?.(event.pointerId);
  drag = { pointerId: event.pointerId, x: event.clientX, y: event.clientY, offset: { ...zoom.offset } };
}

function onPointerMove(event) {
  if (!drag || event.pointerId !== drag.pointerId) {
    return;
  }
  zoom.offset = { x: drag.offset.x + event.clientX - drag.x, y: drag.offset.y + event.clientY - drag.y };
  draw();
}

function onPointerUp(event) {
  if (drag && event.pointerId === drag.pointerId) {
    drag = null;
  }
}

function onClick(id, handler) {
  document.getElementById(id)?.addEventListener('click', handler);
}

export function setupImageZoom() {
  const viewer = document.getElementById('lightbox');
  const shown = image();
  viewer?.addEventListener('wheel', onWheel, { passive: false });
  shown?.addEventListener('pointerdown', onPointerDown);
  shown?.addEventListener('pointermove', onPointerMove);
  shown?.addEventListener('pointerup', onPointerUp);
  shown?.addEventListener('pointercancel', onPointerUp);
  shown?.addEventListener('dblclick', onDoubleClick);
  // A zoomed image is drawn again once its size is known.
  shown?.addEventListener('load', draw);
  onClick('lightbox-zoom-in', () => zoomLightbox('in'));
  onClick('lightbox-zoom-out', () => zoomLightbox('out'));
  onClick('lightbox-zoom-fit', () => zoomLightbox('fit'));
  onClick('lightbox-zoom-actual', () => zoomLightbox('actual'));
  // The space changes with the window and with the information panel: a zoomed
  // image is kept within it, and a fitted one's level is read again.
  if (typeof ResizeObserver === 'function') {
    const observer = new ResizeObserver(() => draw());
    if (viewer) {
      observer.observe(viewer);
    }
    if (shown) {
      observer.observe(shown);
    }
  } else {
    globalThis.addEventListener('resize', () => draw());
  }
}
