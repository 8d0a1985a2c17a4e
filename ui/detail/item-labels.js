// The tags and the rating of the open item, shown and edited in its detail
// view (characters, locations) or project view: tag chips with a field that
// offers the library's tags, and five stars that take the keys 0 to 5. Each
// edit is one command, offered for undo like the batch edits.

import { runAction } from '../actions.js';
import { invoke } from '../bridge.js';
import { errorText } from '../shared/error-text.js';
import { foldText } from '../shared/fold-text.js';
import { currentLanguage, t } from '../i18n.js';
import { findItemByName, itemsOfKind } from '../library/library-model.js';
import { libraryTags } from '../organise/library-tags.js';
import { state } from '../state.js';
import { offerUndo } from '../undo/undo.js';

const byId = (id) => document.getElementById(id);

function openItem() {
  const item = state.currentItem;
  return item && typeof item.name === 'string' ? item : null;
}

function libraryItem(kind, name) {
  return findItemByName(itemsOfKind(state.data, kind), name);
}

function stored(kind, name, key, value) {
  const item = libraryItem(kind, name);
  if (!item) {
    return;
  }
  const empty = Array.isArray(value) ? value.length === 0 : value === 0;
  if (empty) {
    delete item[key];
  } else {
    item[key] = value;
  }
}

// Writes a command's answer ({before, after}) into the library and offers the undo,
// which writes `before` back unless the record changed on disk since.
function recordChange(kind, name, key, command, change, message) {
  stored(kind, name, key, change.after);
  runAction('libraryChanged', { kinds: new Set([kind]) });
  if (JSON.stringify(change.before) === JSON.stringify(change.after)) {
    return;
  }
  offerUndo(message, {
    label: message,
    undo: async () => {
      try {
        await invoke(command, { itemType: kind, name, [key]: change.before, expected: change.after });
      } catch (error) {
        return errorText(error);
      }
      stored(kind, name, key, change.before);
      runAction('libraryChanged', { kinds: new Set([kind]) });
      return '';
    },
  });
}

async function changeTags(add, remove) {
  const item = openItem();
  if (!item) {
    return;
  }
  try {
    const change = await invoke('change_item_tags', { itemType: item.type, name: item.name, add, remove });
    const tag = add[0] ?? remove[0];
    const message = t(add.length > 0 ? 'batchTagAdded' : 'batchTagRemoved').replace('{tag}', tag).replace('{count}', item.name);
    recordChange(item.type, item.name, 'tags', 'set_item_tags', change, message);
  } catch (error) {
    alert(errorText(error));
  }
}

async function setRating(rating) {
  const item = openItem();
  if (!item) {
    return;
  }
  try {
    const change = await invoke('set_item_rating', { itemType: item.type, name: item.name, rating });
    const message = `${item.name}: ${rating === 0 ? t('noRating') : t('ratingStars').replace('{count}', String(rating))}`;
    recordChange(item.type, item.name, 'rating', 'set_item_rating', change, message);
  } catch (error) {
    alert(errorText(error));
  }
}

function ratingOf(item) {
  return Number.isInteger(item?.rating) && item.rating >= 0 && item.rating <= 5 ? item.rating : 0;
}

function ratingText(rating) {
  return rating === 0 ? t('noRating') : t('ratingStars').replace('{count}', String(rating));
}

function buildEditor(container) {
  const stars = document.createElement('div');
  stars.className = 'rating-stars';
  stars.tabIndex = 0;
  stars.setAttribute('role', 'slider');
  stars.setAttribute('aria-valuemin', '0');
  stars.setAttribute('aria-valuemax', '5');
  stars.setAttribute('data-i18n-aria-label', 'ratingLabel');
  stars.setAttribute('aria-label', t('ratingLabel'));
  for (let count = 1; count <= 5; count += 1) {
    // Plain marks, not buttons: the slider around them is the one control, and a control
    // inside another one is a trap for screen readers (the keys and a click on a star are
    // the slider's).
    const star = document.createElement('span');
    star.className = 'rating-star';
    star.dataset.stars = String(count);
    star.textContent = '★';
    star.setAttribute('aria-hidden', 'true');
    stars.append(star);
  }
  const chips = document.createElement('ul');
  chips.className = 'tag-chips';
  chips.setAttribute('data-i18n-aria-label', 'tagsLabel');
  chips.setAttribute('aria-label', t('tagsLabel'));
  const input = document.createElement('input');
  input.type = 'text';
  input.className = 'tag-input';
  input.autocomplete = 'off';
  input.spellcheck = false;
  input.setAttribute('list', 'library-tag-choices');
  input.setAttribute('data-i18n-placeholder', 'addTagPlaceholder');
  input.setAttribute('data-i18n-aria-label', 'addTagPlaceholder');
  input.placeholder = t('addTagPlaceholder');
  input.setAttribute('aria-label', t('addTagPlaceholder'));
  container.replaceChildren(stars, chips, input);

  stars.addEventListener('click', (event) => {
    const star = event.target.closest('[data-stars]');
    if (star) {
      const count = Number(star.dataset.stars);
      // The shown rating's own star takes it away again.
      setRating(count === ratingOf(openItem()) ? 0 : count);
    }
  });
  stars.addEventListener('keydown', (event) => {
    const current = ratingOf(openItem());
    let next = null;
    if (/^[0-5]$/u.test(event.key)) {
      next = Number(event.key);
    } else if (event.key === 'ArrowRight' || event.key === 'ArrowUp') {
      next = Math.min(5, current + 1);
    } else if (event.key === 'ArrowLeft' || event.key === 'ArrowDown') {
      next = Math.max(0, current - 1);
    } else if (event.key === 'Home') {
      next = 0;
    } else if (event.key === 'End') {
      next = 5;
    }
    if (next !== null) {
      event.preventDefault();
      event.stopPropagation();
      if (next !== current) {
        setRating(next);
      }
    }
  });
  chips.addEventListener('click', (event) => {
    const remove = event.target.closest('[data-remove-tag]');
    if (remove) {
      changeTags([], [remove.dataset.removeTag]);
    }
  });
  input.addEventListener('keydown', (event) => {
    if (event.key === 'Enter' && input.value.trim() !== '') {
      event.preventDefault();
      const tag = input.value.trim();
      input.value = '';
      changeTags([tag], []);
    }
  });
  input.addEventListener('focus', fillTagChoices);
}

// The field offers the tags used anywhere in the library that the item lacks.
function fillTagChoices() {
  const own = new Set((openItem()?.tags ?? []).map((tag) => foldText(tag)));
  byId('library-tag-choices')?.replaceChildren(
    ...libraryTags(['personen', 'orte', 'projekte'].flatMap((kind) => itemsOfKind(state.data, kind)), currentLanguage)
      .filter((tag) => !own.has(foldText(tag)))
      .map((tag) => Object.assign(document.createElement('option'), { value: tag })),
  );
}

// Shows item's tags and rating in the editor of the view it is open in.
export function showItemLabels(containerId, item) {
  const container = byId(containerId);
  if (!container) {
    return;
  }
  if (!container.querySelector('.rating-stars')) {
    buildEditor(container);
  }
  const rating = ratingOf(item);
  const stars = container.querySelector('.rating-stars');
  stars.setAttribute('aria-valuenow', String(rating));
  stars.setAttribute('aria-valuetext', ratingText(rating));
  for (const star of stars.querySelectorAll('[data-stars]')) {
    star.classList.toggle('filled', Number(star.dataset.stars) <= rating);
  }
  const tags = Array.isArray(item?.tags) ? item.tags.filter((tag) => typeof tag === 'string') : [];
  container.querySelector('.tag-chips').replaceChildren(
    ...tags.map((tag) => {
      const chip = document.createElement('li');
      chip.className = 'tag-chip';
      const text = document.createElement('span');
      text.textContent = tag;
      const remove = document.createElement('button');
      remove.type = 'button';
      remove.className = 'tag-chip-remove';
      remove.dataset.removeTag = tag;
      remove.textContent = '×';
      remove.setAttribute('aria-label', t('removeTag').replace('{tag}', tag));
      chip.append(text, remove);
      return chip;
    }),
  );
}
