// Zooming the image viewer's picture: fitted into the window by default, its
// own size (100%), "+" and "-", the wheel around the pointer, and dragging an
// image larger than the window. Every new image starts fitted.

import { t } from './i18n.js';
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

function viewerBox() {
  const viewer = document.getElementById('lightbox');
  return { width: viewer?.clientWidth ?? 0, height: viewer?.clientHeight ?? 0 };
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
  if (!level) {
    return;
  }
  // Fitted, the level is a word, which a change of language rewrites.
  if (zoom.fitted) {
    level.dataset.i18n = 'zoomFit';
    level.textContent = t('zoomFit');
  } else {
    delete level.dataset.i18n;
    level.textContent = zoomPercent(zoom.scale);
  }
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
  const viewer = document.getElementById('lightbox');
  const box = viewer.getBoundingClientRect();
  return { x: event.clientX - (box.left + box.width / 2), y: event.clientY - (box.top + box.height / 2) };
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
  // A zoomed image is drawn again once its size is known.
  shown?.addEventListener('load', draw);
  onClick('lightbox-zoom-in', () => zoomLightbox('in'));
  onClick('lightbox-zoom-out', () => zoomLightbox('out'));
  onClick('lightbox-zoom-fit', () => zoomLightbox('fit'));
  onClick('lightbox-zoom-actual', () => zoomLightbox('actual'));
  globalThis.addEventListener('resize', () => draw());
}
