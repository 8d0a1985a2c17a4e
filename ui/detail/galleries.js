// Galleries, video lists and tags: drawn as markup in one step, handlers
// attached to the new elements afterwards.

import { runAction } from '../actions.js';
import { mediaSrc, thumbSrc } from '../bridge.js';
import { elements } from '../elements.js';
import { t } from '../i18n.js';
import { shownName } from '../library/item-identity.js';
import { whenLibraryWhole } from '../library/library-arrival.js';
import { findItemByName, findMember, itemsOfKind, listOrEmpty } from '../library/library-model.js';
import { assetUrlFromPath, projectVideoPath } from '../library/library-paths.js';
import { galleryMarkup, sectionEmptyMarkup, tagsMarkup, videoListMarkup } from '../shared/markup.js';
import { state } from '../state.js';

// A gallery in a section that is not shown yet has no laid-out columns; its
// tiles are then taken to be about this wide.
const GALLERY_TILE_ESTIMATE = 200;

export function galleryTileWidth(container) {
  const firstColumn = Number.parseFloat(getComputedStyle(container).gridTemplateColumns);
  return Number.isFinite(firstColumn) && firstColumn > 0 ? firstColumn : GALLERY_TILE_ESTIMATE;
}

// The name of a gallery tile's image, counted from 1.
export function imageNumberText(position) {
  return t('imageNumber').replace('{number}', String(position));
}

// A tile takes the keyboard focus and opens by Enter or Space as by a click.
export function openOnKeys(tile, open) {
  tile.tabIndex = 0;
  tile.addEventListener('keydown', (event) => {
    if ((event.key === 'Enter' || event.key === ' ') && event.target === tile) {
      event.preventDefault();
      open();
    }
  });
}

// Tiles show prepared thumbnails; the viewer they open shows the originals.
// An empty gallery says "No images", or its section's own words (`empty`:
// the keys of a line and a hint), drawn inside it so that they take drops.
export function renderGallery(container, images, { empty = null } = {}) {
  if (!container) {
    return;
  }
  const list = listOrEmpty(images);
  const tileWidth = galleryTileWidth(container);
  container.innerHTML =
    list.length === 0 && empty !== null
      ? sectionEmptyMarkup(empty.text, empty.hint, t)
      : galleryMarkup(list, (url) => thumbSrc(url, tileWidth), t('noImages'), imageNumberText);
  for (const tile of container.querySelectorAll('.gallery-item')) {
    const index = Number(tile.dataset.index);
    const open = () => runAction('openLightbox', list, index);
    tile.addEventListener('click', open);
    tile.setAttribute('role', 'button');
    openOnKeys(tile, open);
  }
}

// Every gallery is drawn through here so its images can be dragged out of the
// page once the drag behaviour is provided. The list goes along because an
// image's own source may be the host's mapping of its asset URL.
export function renderGalleryWithDrag(container, images, options = {}) {
  if (!container) {
    return;
  }
  renderGallery(container, images, options);
  runAction('makeImagesDraggable', container, listOrEmpty(images));
}

// A video tile plays its video in the project view's player, by click or by
// Enter or Space once it has the focus.
export function renderVideosList(videos) {
  const container = elements.videosList;
  if (!container) {
    return;
  }
  const list = listOrEmpty(videos);
  const project = state.currentItem;
  const frameSrc = (fileName) =>
    project && state.rootFolder ? mediaSrc(assetUrlFromPath(projectVideoPath(state.rootFolder, project.name, fileName))) : null;
  container.innerHTML = videoListMarkup(list, t('noVideos'), frameSrc);
  for (const tile of container.querySelectorAll('.video-tile')) {
    const play = () => runAction('openVideo', state.currentItem, list[Number(tile.dataset.index)]);
    tile.addEventListener('click', play);
    tile.addEventListener('keydown', (event) => {
      if (event.key === 'Enter' || event.key === ' ') {
        event.preventDefault();
        play();
      }
    });
  }
}

function openItem(item, type) {
  if (type === 'projekte') {
    runAction('showProjectDetailView', item);
  } else {
    runAction('showDetailView', item, type);
  }
}

// Tags for records: the tab of the kind is shown first, then the item is
// looked up and opened.
// With none, the list is left empty for the section's own words.
export function renderTags(container, items, type) {
  if (!container) {
    return;
  }
  const names = listOrEmpty(items).map((item) => item.name);
  container.innerHTML = tagsMarkup(names, type, '', listOrEmpty(items).map(shownName));
  for (const tag of container.querySelectorAll('.tag')) {
    tag.addEventListener('click', () => {
      runAction('switchTab', type);
      const item = findItemByName(itemsOfKind(state.data, type), tag.dataset.name);
      if (item) {
        openItem(item, type);
      }
    });
  }
}

// Tags for names, which may name items that no longer exist: such a tag does
// nothing.
export function renderTagsClickable(container, names, type) {
  if (!container) {
    return;
  }
  container.innerHTML = tagsMarkup(listOrEmpty(names), type, t('none'));
  for (const tag of container.querySelectorAll('.tag')) {
    tag.addEventListener('click', () => openTagged(type, tag.dataset.name));
  }
}

function viewShown() {
  return `${state.currentView}\n${state.currentItem?.type}\n${state.currentItem?.name}`;
}

function openMember(type, name) {
  const item = findMember(itemsOfKind(state.data, type), name);
  if (item) {
    runAction('switchTab', type);
    openItem(item, type);
  }
  return Boolean(item);
}

// A name whose item has not come yet (a large library still arriving at start) opens once the
// whole library is in, unless the user went elsewhere meanwhile.
function openTagged(type, name) {
  if (openMember(type, name) || !state.libraryArriving) {
    return;
  }
  const clickedIn = viewShown();
  whenLibraryWhole(() => {
    if (viewShown() === clickedIn) {
      openMember(type, name);
    }
  });
}
