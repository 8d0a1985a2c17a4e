// The foundation section of a character or location: the four set-up steps
// while the item lacks a foundation image or a short prompt, and the edit mode
// once it has both. The steps speak of the kind of item that is open.

import { provideAction, runAction } from '../actions.js';
import { hasBridge, invoke, openUrl, thumbSrc } from '../bridge.js';
import { renderThumbnailBar, showItemHero } from './detail-view.js';
import { errorText } from '../shared/error-text.js';
import { galleryTileWidth, imageNumberText, openOnKeys, renderGalleryWithDrag } from './galleries.js';
import { currentLanguage, kindKey, t } from '../i18n.js';
import { loadData } from '../library/library-loading.js';
import { findItemByName, foundationImages, itemsOfKind } from '../library/library-model.js';
import { fileNameFromAssetUrl } from '../library/library-paths.js';
import { foundationGalleryMarkup } from '../shared/markup.js';
import { state } from '../state.js';
import { showToast } from '../shared/toast.js';

// What the user pastes into a chat assistant together with the foundation
// image: it asks about a face for a character and about a place for a
// location, in the language in force.
export function invariantsPromptTemplate(itemType) {
  return t(kindKey('invariantsTemplate', itemType));
}

function byId(id) {
  return document.getElementById(id);
}

function hasPrompt(item) {
  return typeof item.shortPrompt === 'string' && item.shortPrompt !== '';
}

// Images already there are shown with their gallery even while the prompt is
// missing: the set-up steps are for an item that has no image yet, or whose
// steps the user is working through (an upload must not take away the prompt
// step that follows it).
function hasFoundationImages(item) {
  return Boolean(item.heroImage) || foundationImages(item).length > 0;
}

let settingUp = null;

function itemKey(item) {
  return `${item.type}/${item.name}`;
}

function showsSetup(item) {
  if (!hasFoundationImages(item)) {
    settingUp = itemKey(item);
    return true;
  }
  return !hasPrompt(item) && settingUp === itemKey(item);
}

function showPromptState(item) {
  const prompted = hasPrompt(item);
  const display = byId('foundation-prompt-display');
  display.textContent = prompted ? item.shortPrompt : t('noPrompt');
  display.classList.toggle('prompt-missing', !prompted);
  const status = byId('foundation-status-text');
  if (status) {
    status.dataset.i18n = prompted ? 'foundationComplete' : 'foundationNeedsPrompt';
    status.textContent = t(status.dataset.i18n);
  }
  byId('foundation-status-icon')?.replaceChildren(prompted ? '✅' : '✏️');
  const copy = byId('copy-prompt-foundation-btn');
  if (copy) {
    copy.disabled = !prompted;
  }
}

// The kind of item shown last; the language switch writes its texts again.
let shownKind = 'personen';

// Texts marked with data-kind-i18n are keyed by a stem that reads differently
// for characters and locations. (Which builder the description button opens
// follows the item's kind too: prompt-generator-dialog.js.)
export function applyKindTexts(itemType = shownKind) {
  shownKind = itemType;
  for (const element of document.querySelectorAll('[data-kind-i18n]')) {
    element.textContent = t(kindKey(element.dataset.kindI18n, itemType));
  }
  for (const element of document.querySelectorAll('[data-kind-i18n-title]')) {
    element.title = t(kindKey(element.dataset.kindI18nTitle, itemType));
  }
  const template = byId('invariants-prompt-template');
  if (template) {
    template.textContent = invariantsPromptTemplate(itemType);
  }
  const isLocation = itemType === 'orte';
  const heroIcon = byId('hero-placeholder-icon');
  if (heroIcon) {
    heroIcon.textContent = isLocation ? '📍' : '👤';
  }
}

export function renderFoundationMode(item) {
  const setup = byId('foundation-setup-mode');
  const edit = byId('foundation-edit-mode');
  if (!setup || !edit || !item) {
    return;
  }
  applyKindTexts(item.type);
  if (!showsSetup(item)) {
    setup.classList.add('hidden');
    edit.classList.remove('hidden');
    showPromptState(item);
    renderFoundationGallery(byId('foundation-gallery'), item);
    return;
  }
  setup.classList.remove('hidden');
  edit.classList.add('hidden');
  // Without a prompt the field keeps what was typed, so text entered before an
  // image upload survives the redraw that follows it.
  if (item.shortPrompt) {
    byId('setup-short-prompt').value = item.shortPrompt;
  }
}

// Every foundation image, the hero first; a click opens the viewer, the
// button on another image makes that one the hero.
function renderFoundationGallery(container, item) {
  if (!container) {
    return;
  }
  const images = foundationImages(item);
  const tileWidth = galleryTileWidth(container);
  container.innerHTML = foundationGalleryMarkup(images, (url) => thumbSrc(url, tileWidth), {
    empty: t('noImages'),
    hero: t('heroMark'),
    setAsHero: t('setAsHero'),
  }, imageNumberText);
  for (const tile of container.querySelectorAll('.foundation-tile')) {
    const index = Number(tile.dataset.index);
    const open = () => runAction('openLightbox', images, index);
    tile.addEventListener('click', open);
    openOnKeys(tile, open);
  }
  for (const button of container.querySelectorAll('.set-hero-btn')) {
    button.addEventListener('click', (event) => {
      event.stopPropagation();
      setFoundationHero(images[Number(button.dataset.index)]);
    });
  }
  runAction('makeImagesDraggable', container, images);
}

export function switchToFoundationSetupMode() {
  if (state.currentItem) {
    settingUp = itemKey(state.currentItem);
  }
  byId('foundation-setup-mode')?.classList.remove('hidden');
  byId('foundation-edit-mode')?.classList.add('hidden');
}

function findFresh(item) {
  return findItemByName(itemsOfKind(state.data, item.type), item.name);
}

export async function saveFoundationSetup() {
  const item = state.currentItem;
  if (!item || !hasBridge()) {
    return;
  }
  const shortPrompt = byId('setup-short-prompt').value.trim();
  try {
    await invoke('update_meta', { itemType: item.type, name: item.name, shortPrompt });
    item.shortPrompt = shortPrompt;
    if (!showsSetup(item)) {
      renderFoundationMode(item);
    }
    showToast(t('saved'));
    await loadData();
    const fresh = findFresh(item);
    if (fresh && state.currentItem === item) {
      state.currentItem = { ...fresh, type: item.type };
      renderFoundationMode(state.currentItem);
    }
  } catch (error) {
    alert(`${t('errorSaving')}: ${errorText(error)}`);
  }
}

function readAsBase64(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => {
      const dataUrl = String(reader.result);
      resolve(dataUrl.slice(dataUrl.indexOf(',') + 1));
    };
    reader.onerror = () => reject(reader.error ?? new Error('could not read the file'));
    reader.readAsDataURL(file);
  });
}

// Records another foundation image as the hero; the image file itself stays
// as it is.
export async function setFoundationHero(assetUrl) {
  const item = state.currentItem;
  const filename = fileNameFromAssetUrl(assetUrl);
  if (!item || !hasBridge() || filename === '') {
    return;
  }
  try {
    await invoke('set_hero_image', { itemType: item.type, name: item.name, filename });
    showToast(t('heroSet'));
    await loadData();
    const fresh = findFresh(item);
    if (fresh && state.currentItem === item) {
      state.currentItem = { ...fresh, type: item.type };
      if (fresh.heroImage) {
        showItemHero(state.currentItem);
      }
      renderFoundationMode(state.currentItem);
      renderThumbnailBar(item.type);
    }
  } catch (error) {
    alert(`Error saving: ${errorText(error)}`);
  }
}

// Only the first file counts, and only by its MIME type: a foundation image
// is stored as the item's hero, so a mislabelled file is refused.
export async function handleFoundationDrop(files) {
  const item = state.currentItem;
  const list = [...(files ?? [])];
  if (!item || !hasBridge() || list.length === 0) {
    return;
  }
  const file = list[0];
  if (!String(file.type ?? '').startsWith('image/')) {
    alert(t('dropImageFile'));
    return;
  }
  try {
    const imageData = await readAsBase64(file);
    await invoke('add_foundation_image', {
      itemType: item.type,
      name: item.name,
      imageData,
      filename: file.name,
      setAsHero: true,
    });
    showToast(t('imageSaved'));
    await loadData();
    const fresh = findFresh(item);
    if (fresh && state.currentItem === item) {
      state.currentItem = { ...fresh, type: item.type };
      if (fresh.heroImage) {
        showItemHero(state.currentItem);
      }
      renderFoundationMode(state.currentItem);
    }
  } catch (error) {
    alert(`${t('errorUploading')}: ${errorText(error)}`);
  }
}

export function setupFoundationDropzone() {
  const dropzone = byId('foundation-dropzone');
  const input = byId('foundation-file-input');
  if (!dropzone || !input) {
    return;
  }
  dropzone.addEventListener('click', (event) => {
    // The input lies inside the zone; its own click must not open it twice.
    if (event.target !== input) {
      input.click();
    }
  });
  // The zone is a button for the keyboard too.
  dropzone.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' || event.key === ' ') {
      event.preventDefault();
      input.click();
    }
  });
  input.addEventListener('change', () => {
    const chosen = [...(input.files ?? [])];
    // Emptied so that choosing the same file again still reports a change.
    input.value = '';
    if (chosen.length > 0) {
      handleFoundationDrop(chosen);
    }
  });
  dropzone.addEventListener('dragover', (event) => {
    event.preventDefault();
    dropzone.classList.add('drag-over');
  });
  dropzone.addEventListener('dragleave', () => {
    dropzone.classList.remove('drag-over');
  });
  dropzone.addEventListener('drop', (event) => {
    event.preventDefault();
    dropzone.classList.remove('drag-over');
    handleFoundationDrop(event.dataTransfer?.files ?? []);
  });
}

// The toast does not wait for the clipboard: a refused write is only logged.
function copyText(text) {
  navigator.clipboard
    ?.writeText(text)
    .catch((error) => console.error('copy to clipboard:', error));
  showToast(t('copied'));
}

function wireToolLinks() {
  for (const link of document.querySelectorAll('#foundation-setup-mode a[target="_blank"]')) {
    link.addEventListener('click', (event) => {
      event.preventDefault();
      openUrl(link.href).catch((error) => console.error('openUrl:', error));
    });
  }
}

// "Open Profile" is wired with the page's other controls; the rest of the
// section's controls are wired here, once.
export function setupFoundationEventListeners() {
  applyKindTexts();
  setupFoundationDropzone();
  wireToolLinks();
  byId('save-foundation-setup-btn')?.addEventListener('click', saveFoundationSetup);
  byId('edit-foundation-btn')?.addEventListener('click', switchToFoundationSetupMode);
  byId('add-foundation-image-btn')?.addEventListener('click', () => byId('foundation-file-input')?.click());
  // The composed prompt becomes the open item's short prompt.
  byId('open-appearance-generator-setup-btn')?.addEventListener('click', () =>
    runAction('openPromptGenerator', 'detail'),
  );
  byId('copy-invariants-prompt-btn')?.addEventListener('click', () => copyText(invariantsPromptTemplate(shownKind)));
  byId('copy-prompt-foundation-btn')?.addEventListener('click', () => {
    const prompt = state.currentItem?.shortPrompt;
    if (typeof prompt === 'string' && prompt !== '') {
      copyText(prompt);
    }
  });
}

export function setupFoundation() {
  provideAction('renderFoundationMode', renderFoundationMode);
  provideAction('setupFoundationEventListeners', setupFoundationEventListeners);
  provideAction('applyKindTexts', applyKindTexts);
}
