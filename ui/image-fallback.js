// Library images that cannot be shown (unreadable, not an image, gone since
// the scan) are replaced by a quiet tile, so the browser's broken-image sign
// never appears in cards, strips or galleries. One listener for the whole
// page: `error` does not bubble, but it can be caught on its way down.

const LIBRARY_IMAGES = '.card-image, .pane-thumbnail img, .gallery-item img';
const UNAVAILABLE_ICON = '🖼';

export function replaceWithPlaceholder(image) {
  const tile = document.createElement('div');
  tile.className = image.className ? `${image.className} image-unavailable` : 'image-unavailable';
  tile.setAttribute('role', 'img');
  tile.setAttribute('aria-label', image.alt);
  tile.textContent = UNAVAILABLE_ICON;
  image.replaceWith(tile);
}

export function setupImageFallback(root = document) {
  root.addEventListener(
    'error',
    (event) => {
      const image = event.target;
      if (image instanceof HTMLImageElement && image.matches(LIBRARY_IMAGES)) {
        replaceWithPlaceholder(image);
      }
    },
    true,
  );
}
