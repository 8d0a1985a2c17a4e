// Rules about the library that the views share, free of any DOM so they run
// under node: looking items up, project membership, previews and counts.

import { memberNames } from './item-identity.js';

const PROMPT_PREVIEW_LENGTH = 50;

export const DETAIL_SECTIONS = Object.freeze(['foundation', 'angles', 'shots', 'voice', 'projects']);

// Sections whose files live in a folder of the item; the others have no folder
// button.
const SECTIONS_WITH_FOLDER = Object.freeze(['foundation', 'angles', 'shots']);

const NEW_ITEM_LABEL_KEYS = Object.freeze({
  personen: 'newCharacter',
  orte: 'newLocation',
  projekte: 'newProject',
});

export function itemsOfKind(data, kind) {
  const list = data?.[kind];
  return Array.isArray(list) ? list : [];
}

// Names are folder names, so the match is exact and case-sensitive; the first
// match counts.
export function findItemByName(items, name) {
  if (!Array.isArray(items)) {
    return null;
  }
  return items.find((item) => item?.name === name) ?? null;
}

// The item a project lists as a member: by its folder, else by the name its record still
// carries after its folder was renamed outside the application.
export function findMember(items, memberName) {
  return findItemByName(items, memberName)
    ?? (Array.isArray(items) ? items.find((item) => item?.recordName === memberName) ?? null : null);
}

export function withType(item, type) {
  return { ...item, type };
}

// Projects list their members by name; characters are matched against
// `personen`, locations against `orte`.
export function findRelatedProjects(projects, item, type) {
  const memberKey = type === 'personen' ? 'personen' : 'orte';
  return (Array.isArray(projects) ? projects : []).filter(
    (project) => Array.isArray(project?.[memberKey]) && memberNames(item).some((name) => project[memberKey].includes(name)),
  );
}

// Cut by characters, not UTF-16 units, so an emoji is never split in half.
export function promptPreview(shortPrompt) {
  if (typeof shortPrompt !== 'string' || shortPrompt === '') {
    return '';
  }
  return `${Array.from(shortPrompt).slice(0, PROMPT_PREVIEW_LENGTH).join('')}...`;
}

export function newItemLabelKey(tab) {
  return NEW_ITEM_LABEL_KEYS[tab] ?? NEW_ITEM_LABEL_KEYS.personen;
}

export function thumbnailPlaceholderIcon(type) {
  return type === 'orte' ? '📍' : '👤';
}

// The foundation gallery: the hero image, then any further foundation images a
// record may carry.
export function foundationImages(item) {
  const images = item?.heroImage ? [item.heroImage] : [];
  if (Array.isArray(item?.foundation)) {
    images.push(...item.foundation.filter((url) => typeof url === 'string' && url !== ''));
  }
  return images;
}

// Name -> hero image of the items that have one, for looking up many members.
export function heroesByName(items) {
  const heroes = new Map();
  for (const item of Array.isArray(items) ? items : []) {
    for (const name of item?.heroImage ? memberNames(item) : []) {
      if (!heroes.has(name)) {
        heroes.set(name, item.heroImage);
      }
    }
  }
  return heroes;
}

// A project's picture: its first shot, else the hero of its first member
// (characters before locations) that has one, else null. `heroes` holds the
// maps of heroesByName for `personen` and `orte`.
export function projectCardImage(project, heroes) {
  const shot = listOrEmpty(project?.shots).find((url) => typeof url === 'string' && url !== '');
  if (shot) {
    return shot;
  }
  for (const kind of ['personen', 'orte']) {
    for (const name of listOrEmpty(project?.[kind])) {
      const hero = heroes?.[kind]?.get(name);
      if (hero) {
        return hero;
      }
    }
  }
  return null;
}

export function listOrEmpty(value) {
  return Array.isArray(value) ? value : [];
}

export function sectionBadgeCounts(item, relatedProjects) {
  return {
    foundation: foundationImages(item).length,
    angles: listOrEmpty(item?.angles).length,
    shots: listOrEmpty(item?.shots).length,
    projects: listOrEmpty(relatedProjects).length,
  };
}

export const VOICE_BADGE_SET = '✓';
export const VOICE_BADGE_UNSET = '—';

// The voice badge counts the recordings like the other badges count images;
// with none, a tick says a voice ID is set.
export function voiceBadgeText(voiceSheet, recordingCount = 0) {
  if (recordingCount > 0) {
    return String(recordingCount);
  }
  const voiceId = voiceSheet?.foundationVoice?.elevenLabsVoiceId;
  return typeof voiceId === 'string' && voiceId !== '' ? VOICE_BADGE_SET : VOICE_BADGE_UNSET;
}

export function sectionTitle(section, translate) {
  return DETAIL_SECTIONS.includes(section) ? translate(section) : String(section);
}

export function sectionHasFolder(section) {
  return SECTIONS_WITH_FOLDER.includes(section);
}
