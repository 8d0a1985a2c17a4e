// The detail view of a character or location: title, hero, the five sections,
// their badges and the thumbnail strip of all items of the kind.

import { runAction } from '../actions.js';
import { assetSrc, renditionSrc, thumbSrc } from '../bridge.js';
import { elements } from '../elements.js';
import { setFallbacks } from '../thumbnails/image-fallback.js';
import { showItemLabels } from './item-labels.js';
import { renderGalleryWithDrag, renderTags } from './galleries.js';
import { t } from '../i18n.js';
import { shownName } from '../library/item-identity.js';
import { itemsInViewOrder } from '../grid/item-order.js';
import { showItemTitle } from './item-title.js';
import { holdPictures, holdPicturesFromNow, holdPicturesUntilLoaded } from './held-pictures.js';
import {
  findItemByName,
  findRelatedProjects,
  foundationImages,
  itemsOfKind,
  listOrEmpty,
  sectionBadgeCounts,
  sectionHasFolder,
  sectionTitle,
  voiceBadgeText,
  withType,
} from '../library/library-model.js';
import { thumbnailsMarkup } from '../shared/markup.js';
import { state } from '../state.js';
import { showView } from '../navigation/views.js';
import { WindowedList } from '../grid/windowed-list.js';

export function toggleEmptyState(section, isEmpty) {
  const block = document.getElementById(`${section}-empty`);
  if (block) {
    block.style.display = isEmpty ? 'flex' : 'none';
  }
}

// The hero's box in CSS pixels (nothing while the view is not laid out).
function heroBox(hero) {
  const box = hero?.parentElement?.getBoundingClientRect();
  return box && box.width > 0 && box.height > 0 ? { width: box.width, height: box.height } : null;
}

// The hero asks for a rendition filling its box, as cards do (the host crops it about the
// centre, as the hero's cover does, from the thumbnail it keeps for the cards): the library's
// originals are often several times the box's pixels, and decoding one took most of the time
// a detail view needed to show. Without a laid-out box the original is shown.
function heroSrc(url, box) {
  return box ? renditionSrc(url, box.width, box.height) : assetSrc(url);
}

// A new address on the same <img> keeps its old picture on screen until the new one has
// loaded, so the item switched to would show the previous item's hero meanwhile: a new
// address gets a new element, which shows the box's own background until its picture is in.
function heroForAddress(hero, src) {
  if (hero.getAttribute('src') === src) {
    return hero;
  }
  const fresh = hero.cloneNode(false);
  fresh.removeAttribute('src');
  fresh.src = src;
  hero.replaceWith(fresh);
  return fresh;
}

// The item's hero, or should it be unreadable the next Foundation image that is not.
export function showItemHero(item) {
  const heroImage = item.heroImage;
  const heroPlaceholder = elements.heroPlaceholder;
  const current = document.getElementById('detail-hero');
  let loading = null;
  if (heroImage) {
    if (current) {
      const box = heroBox(current);
      const src = heroSrc(heroImage, box);
      // Set before the new element takes the address, so that its error goes to them.
      setFallbacks(current, foundationImages(item).filter((url) => url !== heroImage).map((url) => heroSrc(url, box)));
      loading = heroForAddress(current, src);
      loading.alt = shownName(item);
      loading.style.display = 'block';
    }
    heroPlaceholder?.classList.add('hidden');
  } else {
    if (current) {
      setFallbacks(current, []);
      current.removeAttribute('src');
      current.alt = '';
      current.style.display = 'none';
    }
    heroPlaceholder?.classList.remove('hidden');
  }
  holdPicturesUntilLoaded(loading, elements.detailView);
}

export function showDetailView(item, type) {
  state.currentView = 'detail';
  state.currentItem = withType(item, type);

  showView('detail');
  renderDetailContent(item, type);
  document.getElementById('nav-voice')?.classList.toggle('hidden', type !== 'personen');
  // The voice panel loads the character's sheet and gives the badge its part of it.
  runAction('updateVoiceSectionVisibility');
  switchPaneSection('foundation');
  runAction('noteView');
}

// The open detail view after its item changed on disk: media, badges and strip anew, while
// the chosen section, the voice form and anything typed stay as they are.
// The strip of all items of the kind is redrawn only when asked (`strip`): on a large
// library it is the costly part, and most changes touch no card in it.
export function refreshDetailView(item, type, { strip = true } = {}) {
  state.currentItem = withType(item, type);
  renderDetailContent(item, type, { strip });
}

function renderDetailContent(item, type, { strip = true } = {}) {
  showItemTitle(elements.detailTitle, document.getElementById('use-folder-name-btn'), item);
  showItemLabels('detail-labels', item);

  // The pictures drawn from here on wait for the hero's (held-pictures.js).
  holdPicturesFromNow();
  runAction('renderFoundationMode', state.currentItem);
  holdPictures(document.getElementById('foundation-gallery'));

  const angles = listOrEmpty(item.angles);
  renderGalleryWithDrag(elements.anglesGallery, angles, { empty: { text: 'noAngles', hint: 'dropImagesHint' } });
  holdPictures(elements.anglesGallery);
  const shots = listOrEmpty(item.shots);
  renderGalleryWithDrag(elements.shotsGallery, shots, { empty: { text: 'noShots', hint: 'dropImagesHint' } });
  holdPictures(elements.shotsGallery);

  const relatedProjects = findRelatedProjects(itemsOfKind(state.data, 'projekte'), item, type);
  renderTags(elements.projectsTags, relatedProjects, 'projekte');
  toggleEmptyState('projects', relatedProjects.length === 0);

  updateSectionBadges(item, relatedProjects);
  if (strip) {
    renderThumbnailBar(type);
  }
  // Last: the hero's box is what the title and the labels above it and the strip below leave,
  // and the picture asked for fills exactly that box.
  showItemHero(item);
}

export function switchPaneSection(section) {
  state.currentSection = section;
  for (const button of elements.paneNavBtns) {
    button.classList.toggle('active', button.dataset.section === section);
  }
  for (const panel of elements.paneSections) {
    panel.classList.toggle('active', panel.id === `section-${section}`);
  }
  if (elements.contentSectionTitle) {
    elements.contentSectionTitle.textContent = sectionTitle(section, t);
  }
  const folderButton = elements.contentFolderBtn;
  if (folderButton) {
    folderButton.dataset.folder = section;
    folderButton.style.display = sectionHasFolder(section) ? 'block' : 'none';
  }
  runAction('noteView');
}

// The strip holds a thumbnail for every item of the kind; only those near its
// visible part exist, placed on a track as long as the whole strip.
const THUMBNAIL_BOX = 50;
const THUMBNAIL_GAP = 8;

let strip = null;
let stripShown = { type: null, items: [], activeName: null };

function createThumbnail(index) {
  const { items, type, activeName } = stripShown;
  const template = document.createElement('template');
  template.innerHTML = thumbnailsMarkup([items[index]], type, activeName, (url) => thumbSrc(url, THUMBNAIL_BOX));
  return holdPictures(template.content.firstElementChild);
}

function ensureStrip(container) {
  if (strip) {
    return strip;
  }
  const track = document.createElement('div');
  track.className = 'pane-thumbnail-track';
  container.replaceChildren(track);
  strip = new WindowedList({
    scroller: container,
    content: track,
    axis: 'horizontal',
    geometry: () => ({ columns: 1, itemWidth: THUMBNAIL_BOX, itemHeight: THUMBNAIL_BOX, gap: THUMBNAIL_GAP }),
    createItem: createThumbnail,
  });
  container.addEventListener('click', (event) => {
    const thumbnail = event.target.closest('.pane-thumbnail');
    if (!thumbnail) {
      return;
    }
    const item = findItemByName(stripShown.items, thumbnail.dataset.name);
    if (item) {
      showDetailView(item, stripShown.type);
    }
  });
  return strip;
}

export function renderThumbnailBar(type) {
  const container = elements.thumbnailList;
  if (!container) {
    return;
  }
  // The strip follows the cards' search and order; an item the search hides
  // (opened from a project's tag) shows the whole kind instead.
  const activeName = state.currentItem?.name;
  const shownItems = itemsInViewOrder(type);
  const items = shownItems.some((item) => item.name === activeName) ? shownItems : itemsOfKind(state.data, type);
  stripShown = { type, items, activeName };
  const list = ensureStrip(container);
  list.reset(items.length);
  const activeIndex = items.findIndex((item) => item.name === activeName);
  if (activeIndex >= 0) {
    list.reveal(activeIndex);
  }
}

function setBadge(id, text) {
  const badge = document.getElementById(id);
  if (badge) {
    badge.textContent = String(text);
  }
}

export function updateSectionBadges(item, relatedProjects) {
  const counts = sectionBadgeCounts(item, relatedProjects);
  setBadge('badge-foundation', counts.foundation);
  setBadge('badge-angles', counts.angles);
  setBadge('badge-shots', counts.shots);
  setBadge('badge-projects', counts.projects);
  shownVoice = { name: item?.name ?? null, sheet: null, recordings: listOrEmpty(item?.voiceFiles).length };
  setBadge('badge-voice', voiceBadgeText(null, shownVoice.recordings));
}

// What the voice badge of the shown character was last told: its sheet and
// how many recordings its Voice folder holds.
let shownVoice = { name: null, sheet: null, recordings: 0 };

function isShownCharacter(characterName) {
  const current = state.currentItem;
  return state.currentView === 'detail' && current?.type === 'personen' && current.name === characterName;
}

// The voice badge follows the character's voice sheet. The voice panel calls
// this after it loads or saves a sheet; it only touches the badge while that
// character is still the one shown.
export function showVoiceBadge(characterName, voiceSheet) {
  if (!isShownCharacter(characterName)) {
    return;
  }
  shownVoice = { ...shownVoice, name: characterName, sheet: voiceSheet };
  setBadge('badge-voice', voiceBadgeText(voiceSheet, shownVoice.recordings));
}

// ... and the recordings as the Voice folder was last listed.
export function showVoiceRecordingCount(characterName, count) {
  if (!isShownCharacter(characterName)) {
    return;
  }
  const sheet = shownVoice.name === characterName ? shownVoice.sheet : null;
  shownVoice = { name: characterName, sheet, recordings: count };
  setBadge('badge-voice', voiceBadgeText(sheet, count));
}
