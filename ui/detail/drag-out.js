// Dragging gallery images out of the page into other applications, carrying
// the image's file. The path is derived from the asset URL in the page, so it
// is complete at the moment the drag starts (a command's answer would come
// too late to fill the drag data).

import { provideAction } from '../actions.js';
import { assetUrlToPath, hasBridge } from '../bridge.js';
import { fileUrlFromPath } from '../library/library-paths.js';

function tileAssetUrl(image, images) {
  const tile = image.closest('.gallery-item');
  const index = Number(tile?.dataset.index);
  if (images && Number.isInteger(index) && index >= 0 && index < images.length) {
    return images[index];
  }
  return image.dataset.assetUrl ?? null;
}

// `images` is the list the gallery was drawn from; a tile's data-index points
// into it, since an image's own source may be the host's mapping of the URL.
export function makeImagesDraggable(container, images = null) {
  if (!container) {
    return;
  }
  for (const image of container.querySelectorAll('.gallery-item img')) {
    image.draggable = true;
    image.addEventListener('dragstart', (event) => {
      if (!hasBridge()) {
        return;
      }
      const assetUrl = tileAssetUrl(image, images);
      if (!assetUrl) {
        return;
      }
      try {
        const path = assetUrlToPath(assetUrl);
        event.dataTransfer.setData('text/uri-list', fileUrlFromPath(path));
        event.dataTransfer.setData('text/plain', path);
      } catch (error) {
        console.error('makeImagesDraggable:', error);
      }
    });
  }
}

// Every gallery of the page is drawn through one function that asks for this.
export function setupDragOut() {
  provideAction('makeImagesDraggable', makeImagesDraggable);
}
