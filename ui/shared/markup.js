// Markup of the generated parts of the page (cards, tiles, tags, thumbnails),
// built as text from library records. Pure: the caller hands in how an asset
// URL becomes an image address, so this runs under node. Every library text is
// escaped here, for its place.

import { escapeAttribute, escapeHtml } from './escape.js';
import { t } from '../i18n.js';
import { folderDiffers, shownName } from '../library/item-identity.js';
import { listOrEmpty, promptPreview, thumbnailPlaceholderIcon } from '../library/library-model.js';

// The tooltip of a title whose item's folder is named otherwise, or null. Such a title
// carries the class folder-differs, whose style adds the sign after the name, so the
// title's text stays the record's name.
export function folderNote(item) {
  return folderDiffers(item) ? t('folderNameDiffers').replace('{folder}', item.name) : null;
}

// A name too long for its card is cut before its last word, not at its end:
// names of one series ("Figure 0041", "Figure 0042", "Summer, part 2") differ
// there, so that word stays in sight. A last word longer than this is cut as
// the rest.
const KEPT_LAST_WORD = 10;

export function titleParts(name) {
  const match = new RegExp(`^(.*\\S)(\\s+\\S{1,${KEPT_LAST_WORD}})$`, 'u').exec(name);
  return match ? [match[1], match[2]] : [name, ''];
}

function cardTitleMarkup(item) {
  const note = folderNote(item);
  const marked = note === null ? '' : ` folder-differs" title="${escapeAttribute(note)}`;
  const [head, tail] = titleParts(shownName(item));
  return `<h3 class="card-title${marked}"><span class="card-title-head">${escapeHtml(head)}</span>`
    + `<span class="card-title-tail">${escapeHtml(tail)}</span></h3>`;
}

// Images below the fold are only fetched when they come near the viewport.
// `fallbacks`: addresses tried in turn should the image not load (image-fallback.js).
function lazyImage(src, alt, className = '', fallbacks = []) {
  const classAttribute = className ? ` class="${className}"` : '';
  const fallbackAttribute = fallbacks.length > 0 ? ` data-fallbacks="${escapeAttribute(fallbacks.join('\n'))}"` : '';
  return `<img${classAttribute} src="${escapeAttribute(src)}" alt="${escapeAttribute(alt)}"${fallbackAttribute} loading="lazy" decoding="async">`;
}

// The Foundation images after the hero, shown in its place should it be unreadable.
function otherFoundationImages(item) {
  return listOrEmpty(item.foundation).filter((url) => typeof url === 'string' && url !== '' && url !== item.heroImage);
}

// `image`: the asset URL the card shows (the item's hero unless given), and after it
// the item's further Foundation images, shown should it be unreadable;
// `placeholder`: the sign shown without one.
// `details`: short facts shown under the prompt (image count, rating, date), each
// { text, label } with label read out instead of the signs.
export function cardMarkup(item, imageSrc, image = item.heroImage, placeholder = '👤', details = []) {
  const others = image && image === item.heroImage ? otherFoundationImages(item) : [];
  const picture = image
    ? lazyImage(imageSrc(image), shownName(item), 'card-image', others.map(imageSrc))
    : `<div class="card-image placeholder">${escapeHtml(placeholder)}</div>`;
  const facts = details
    .map(({ text, label }) => `<span class="card-fact" aria-label="${escapeAttribute(label)}">${escapeHtml(text)}</span>`)
    .join('');
  return (
    `<div class="card" data-name="${escapeAttribute(item.name)}">` +
    picture +
    '<div class="card-body">' +
    cardTitleMarkup(item) +
    `<p class="card-subtitle">${escapeHtml(promptPreview(item.shortPrompt))}</p>` +
    `<p class="card-facts">${facts}</p>` +
    '</div></div>'
  );
}

export function newItemCardMarkup(label) {
  return (
    '<div class="card add-new" data-action="add">' +
    '<span class="icon">+</span>' +
    `<span>${escapeHtml(label)}</span>` +
    '</div>'
  );
}

export function cardsMarkup(items, newItemLabel, imageSrc) {
  return items.map((item) => cardMarkup(item, imageSrc)).join('') + newItemCardMarkup(newItemLabel);
}

// `imageAlt(position)` names the tile's image, counted from 1.
export function galleryMarkup(images, imageSrc, emptyText, imageAlt = (position) => `Image ${position}`) {
  if (images.length === 0) {
    return `<p class="empty-state">${escapeHtml(emptyText)}</p>`;
  }
  return images
    .map(
      (url, index) =>
        `<div class="gallery-item" data-index="${index}">${lazyImage(imageSrc(url), imageAlt(index + 1))}</div>`,
    )
    .join('');
}

// Each tile shows its video's first frame (`frameSrc(fileName)` is the
// video's address, or null for none) over the film sign, which is what shows
// while the frame loads or when the file cannot be read.
export function videoListMarkup(videos, emptyText, frameSrc = () => null) {
  if (videos.length === 0) {
    return `<p class="empty-state">${escapeHtml(emptyText)}</p>`;
  }
  return videos
    .map((fileName, index) => {
      const src = frameSrc(fileName);
      const frame =
        src === null
          ? ''
          : `<video class="video-tile-frame" src="${escapeAttribute(src)}" preload="metadata" muted playsinline tabindex="-1" aria-hidden="true"></video>`;
      return (
        `<div class="gallery-item video-tile" data-index="${index}" role="button" tabindex="0">` +
        '<span class="video-tile-icon">🎬</span>' +
        frame +
        `<span class="video-tile-name">${escapeHtml(fileName)}</span>` +
        '</div>'
      );
    })
    .join('');
}

// The words an empty detail section shows in its gallery: a line and a hint,
// each marked with its text's key so a language switch rewrites them.
export function sectionEmptyMarkup(textKey, hintKey, translate) {
  return (
    '<div class="pane-section-empty">' +
    `<p data-i18n="${escapeAttribute(textKey)}">${escapeHtml(translate(textKey))}</p>` +
    `<p class="hint" data-i18n="${escapeAttribute(hintKey)}">${escapeHtml(translate(hintKey))}</p></div>`
  );
}

// An empty `emptyText` draws nothing: the section says it is empty itself.
// `labels`: what each tag shows, when not its name (an item's record name beside its folder).
export function tagsMarkup(names, type, emptyText, labels = names) {
  if (names.length === 0) {
    if (emptyText === '') {
      return '';
    }
    return `<span class="empty-state">${escapeHtml(emptyText)}</span>`;
  }
  return names
    .map(
      (name, index) =>
        `<span class="tag" data-name="${escapeAttribute(name)}" data-type="${escapeAttribute(type)}">${escapeHtml(labels[index])}</span>`,
    )
    .join('');
}

export function thumbnailsMarkup(items, type, activeName, imageSrc) {
  return items
    .map((item) => {
      const activeClass = item.name === activeName ? ' active' : '';
      const content = item.heroImage
        ? lazyImage(imageSrc(item.heroImage), shownName(item), '', otherFoundationImages(item).map(imageSrc))
        : `<div class="placeholder">${thumbnailPlaceholderIcon(type)}</div>`;
      return (
        `<div class="pane-thumbnail${activeClass}" data-name="${escapeAttribute(item.name)}" data-type="${escapeAttribute(type)}">` +
        content +
        '</div>'
      );
    })
    .join('');
}

// The foundation gallery: the hero first and marked, every other image with a
// button that makes it the hero. `texts` holds the mark, the button and the
// empty text; `imageAlt(position)` names each image, counted from 1.
export function foundationGalleryMarkup(images, imageSrc, texts, imageAlt = (position) => `Image ${position}`) {
  if (images.length === 0) {
    return `<p class="empty-state">${escapeHtml(texts.empty)}</p>`;
  }
  return images
    .map((url, index) => {
      const image = lazyImage(imageSrc(url), imageAlt(index + 1));
      if (index === 0) {
        return (
          '<div class="gallery-item foundation-tile is-hero" data-index="0">' +
          image +
          `<span class="hero-mark">${escapeHtml(texts.hero)}</span></div>`
        );
      }
      return (
        `<div class="gallery-item foundation-tile" data-index="${index}">` +
        image +
        `<button type="button" class="set-hero-btn" data-index="${index}">${escapeHtml(texts.setAsHero)}</button></div>`
      );
    })
    .join('');
}

// A character's recordings, each with its own player and controls; the one
// the voice sheet names is marked. `recordings` are { name, src, named }.
export function recordingsMarkup(recordings, texts) {
  if (recordings.length === 0) {
    return `<p class="empty-state">${escapeHtml(texts.empty)}</p>`;
  }
  return recordings
    .map(({ name, src, named }, index) => {
      const mark = named ? `<span class="recording-mark">${escapeHtml(texts.named)}</span>` : '';
      return (
        `<div class="recording-row${named ? ' is-named' : ''}" data-index="${index}">` +
        '<button type="button" class="recording-play-btn audio-play-btn">▶</button>' +
        `<span class="recording-name">${escapeHtml(name)}</span>` +
        mark +
        '<input type="range" class="recording-progress audio-progress" min="0" max="100" step="0.1" value="0" ' +
        `aria-label="${escapeAttribute(texts.position)}">` +
        '<span class="recording-time">0:00 / 0:00</span>' +
        (texts.trash
          ? `<button type="button" class="recording-trash-btn btn btn-secondary btn-small">${escapeHtml(texts.trash)}</button>`
          : '') +
        `<audio class="recording-audio" preload="metadata" src="${escapeAttribute(src)}"></audio>` +
        '</div>'
      );
    })
    .join('');
}
