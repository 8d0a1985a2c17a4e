// The full-window image viewer: the gallery it was opened from, paging
// without wrap-around, the shown file's name, place in the gallery and pixel
// and file size, zoom, showing the file in the file manager, and the information panel
// about the shown image.

import { provideAction } from '../actions.js';
import { assetSrc, hasBridge, invoke } from '../bridge.js';
import { fileNameFromAssetUrl } from '../library/library-paths.js';
import { errorText } from '../shared/error-text.js';
import { setupImageCompare, showCompareButton } from './image-compare.js';
import { refreshImageInfo, setupImageInfoPanel, toggleImageInfo } from './image-info-panel.js';
import { formatFileSize } from './generation-info.js';
import { currentLanguage, t } from '../i18n.js';
import { resetZoom, setupImageZoom, zoomLightbox } from './image-zoom.js';
import { getOS } from '../updates/platform.js';
import { state } from '../state.js';

function viewer() {
  return document.getElementById('lightbox');
}

export function isLightboxOpen() {
  return state.lightbox.images.length > 0;
}

function setText(id, text) {
  const element = document.getElementById(id);
  if (element) {
    element.textContent = text;
  }
}

// The pixel size is known once the image has loaded.
function showPixelSize() {
  const image = document.getElementById('lightbox-image');
  const known = image?.complete && image.naturalWidth > 0;
  setText('lightbox-pixels', known ? `${image.naturalWidth} × ${image.naturalHeight}` : '');
}

// The file size comes from the host (the same cached read as the information
// panel's); an answer for an image the viewer has left is dropped.
let sizeRequest = 0;
async function showFileSize(assetUrl) {
  const request = ++sizeRequest;
  setText('lightbox-size', '');
  if (!hasBridge()) {
    return;
  }
  try {
    const path = await invoke('get_file_path', { assetUrl });
    const answer = await invoke('read_generation_data', { path });
    if (request === sizeRequest && Number.isFinite(answer?.fileSize)) {
      setText('lightbox-size', formatFileSize(answer.fileSize, currentLanguage));
    }
  } catch (error) {
    console.error('showFileSize:', error);
  }
}

function showCaption(url) {
  const { images, currentIndex } = state.lightbox;
  setText('lightbox-name', fileNameFromAssetUrl(url) || String(url).split('/').pop());
  setText('lightbox-position', `${currentIndex + 1} / ${images.length}`);
  setText('lightbox-pixels', '');
  showFileSize(url);
}

export function updateLightboxImage() {
  const url = state.lightbox.images[state.lightbox.currentIndex];
  const image = document.getElementById('lightbox-image');
  if (url !== undefined && image) {
    resetZoom();
    showCaption(url);
    image.src = assetSrc(url);
    showPixelSize();
    refreshImageInfo();
    showCompareButton();
  }
}

export function openLightbox(images, startIndex) {
  state.lightbox.images = [...images];
  state.lightbox.currentIndex = startIndex;
  updateLightboxImage();
  viewer()?.classList.add('active');
}

export function closeLightbox() {
  viewer()?.classList.remove('active');
  state.lightbox.images = [];
  state.lightbox.currentIndex = 0;
}

// No wrap-around: at either end the move does nothing.
export function navigateLightbox(direction) {
  const next = state.lightbox.currentIndex + direction;
  if (next < 0 || next >= state.lightbox.images.length) {
    return;
  }
  state.lightbox.currentIndex = next;
  updateLightboxImage();
}

// Home and End: the gallery's first or last image.
export function showLightboxEnd(which) {
  const last = state.lightbox.images.length - 1;
  const index = which === 'first' ? 0 : last;
  if (last < 0 || index === state.lightbox.currentIndex) {
    return;
  }
  state.lightbox.currentIndex = index;
  updateLightboxImage();
}

export async function revealCurrentImage() {
  if (!hasBridge() || !isLightboxOpen()) {
    return;
  }
  const assetUrl = state.lightbox.images[state.lightbox.currentIndex];
  try {
    const path = await invoke('get_file_path', { assetUrl });
    await invoke('reveal_in_finder', { path });
  } catch (error) {
    alert(`${t('errorRevealingFile')}: ${errorText(error)}`);
  }
}

// The viewer's buttons and keys are wired with the page's other controls.
export function setupImageViewer() {
  provideAction('openLightbox', openLightbox);
  provideAction('closeLightbox', closeLightbox);
  provideAction('navigateLightbox', navigateLightbox);
  provideAction('showLightboxEnd', showLightboxEnd);
  provideAction('revealCurrentImage', revealCurrentImage);
  provideAction('toggleImageInfo', toggleImageInfo);
  provideAction('zoomLightbox', zoomLightbox);
  setupImageInfoPanel();
  setupImageCompare();
  setupImageZoom();
  document.getElementById('lightbox-image')?.addEventListener('load', showPixelSize);
  useFileManagerWording();
}

// The button names the file manager of the system the page runs on.
function useFileManagerWording() {
  if (getOS() !== 'linux') {
    return;
  }
  const button = document.getElementById('lightbox-reveal');
  button?.setAttribute('data-i18n-title', 'showInFiles');
  button?.querySelector('[data-i18n="revealInFinder"]')?.setAttribute('data-i18n', 'showInFiles');
}
