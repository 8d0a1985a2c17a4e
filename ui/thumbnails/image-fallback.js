// Library images that cannot be shown (unreadable, not an image, gone since
// the scan) are replaced by a quiet tile, so the browser's broken-image sign
// never appears in cards, strips or galleries. One listener for the whole
// page: `error` does not bubble, but it can be caught on its way down.
// An image standing for its item (a card, the detail view's hero) may carry
// further addresses of the item's images in `data-fallbacks` (see markup.js),
// one a line: each is tried in turn before the placeholder is shown.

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

// The detail view's hero is one element that every item reuses: it is hidden
// and the view's own placeholder shown, until the next item sets it again.
function hideDetailHero(image) {
  image.style.display = 'none';
  document.getElementById('hero-placeholder')?.classList.remove('hidden');
}

export function setFallbacks(image, srcs) {
  if (srcs.length > 0) {
    image.dataset.fallbacks = srcs.join('\n');
  } else {
    delete image.dataset.fallbacks;
  }
}

function tryNextSource(image) {
  const [next, ...rest] = (image.dataset.fallbacks ?? '').split('\n').filter(Boolean);
  if (next === undefined) {
    return false;
  }
  setFallbacks(image, rest);
  image.src = next;
  return true;
}

export function setupImageFallback(root = document) {
  root.addEventListener(
    'error',
    (event) => {
      const image = event.target;
      if (!(image instanceof HTMLImageElement) || !image.getAttribute('src') || tryNextSource(image)) {
        return;
      }
      if (image.matches(LIBRARY_IMAGES)) {
        replaceWithPlaceholder(image);
      } else if (image.id === 'detail-hero') {
        hideDetailHero(image);
      }
    },
    true,
  );
}
