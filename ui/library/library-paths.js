// Paths the page builds inside the library: the root, a fixed folder per item
// kind, the item's name and a fixed subfolder, joined with "/". Pure: loads
// under node.

import { ASSET_URL_PREFIX, assetUrlToPath } from '../bridge.js';

const KIND_FOLDERS = Object.freeze({
  personen: 'Characters',
  orte: 'Locations',
  projekte: 'Projects',
});

// The tab folder buttons name their category in English.
const CATEGORY_FOLDERS = Object.freeze({
  characters: 'Characters',
  locations: 'Locations',
  projects: 'Projects',
});

const ITEM_SUBFOLDERS = Object.freeze({
  foundation: 'Foundation',
  angles: 'Angles',
  shots: 'Shots',
});

const PROJECT_SUBFOLDERS = Object.freeze({
  'project-shots': 'Shots',
  'project-videos': 'Videos',
});

export function joinPath(...parts) {
  return parts.join('/');
}

// Anything that is not a character lives below Locations, as the native item
// commands also assume.
function itemBaseFolder(itemType) {
  return itemType === 'personen' ? KIND_FOLDERS.personen : KIND_FOLDERS.orte;
}

// The folder behind a tab's folder button, or null for an unknown category.
export function categoryFolderPath(root, category) {
  if (!Object.hasOwn(CATEGORY_FOLDERS, category)) {
    return null;
  }
  return joinPath(root, CATEGORY_FOLDERS[category]);
}

export function projectFolderPath(root, projectName) {
  return joinPath(root, KIND_FOLDERS.projekte, projectName);
}

// The folder a folder button of a detail section or the project view opens,
// or null for a type no button carries.
export function itemFolderPath(root, item, folderType) {
  if (Object.hasOwn(ITEM_SUBFOLDERS, folderType)) {
    return joinPath(root, itemBaseFolder(item.type), item.name, ITEM_SUBFOLDERS[folderType]);
  }
  if (Object.hasOwn(PROJECT_SUBFOLDERS, folderType)) {
    return joinPath(projectFolderPath(root, item.name), PROJECT_SUBFOLDERS[folderType]);
  }
  return null;
}

const DROP_FOLDER_TYPES = new Set(['angles', 'shots', 'project-shots']);

// The folder dropped images are copied into, or null when the gallery is not
// a drop zone.
export function dropTargetFolderPath(root, item, folderType) {
  if (!DROP_FOLDER_TYPES.has(folderType)) {
    return null;
  }
  return itemFolderPath(root, item, folderType);
}

export function profileFilePath(root, item) {
  return joinPath(root, itemBaseFolder(item.type), item.name, 'Foundation', '_profile.txt');
}

// "file://" and the path percent-encoded byte by byte, keeping "/" and the
// characters that never need escaping, so a file manager reads it back as the
// same path.
export function fileUrlFromPath(path) {
  const bytes = new TextEncoder().encode(path);
  let encoded = '';
  for (const byte of bytes) {
    const char = String.fromCharCode(byte);
    if (/[A-Za-z0-9\-._~/]/.test(char)) {
      encoded += char;
    } else {
      encoded += `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
    }
  }
  return `file://${encoded}`;
}

export function projectVideoPath(root, projectName, videoName) {
  return joinPath(projectFolderPath(root, projectName), PROJECT_SUBFOLDERS['project-videos'], videoName);
}

// The asset URL the scan would give the file: every byte of the path
// percent-encoded except the unreserved ones, "/" included.
export function assetUrlFromPath(path) {
  let encoded = '';
  for (const byte of new TextEncoder().encode(path)) {
    const char = String.fromCharCode(byte);
    encoded += /[A-Za-z0-9\-._~]/.test(char) ? char : `%${byte.toString(16).toUpperCase().padStart(2, '0')}`;
  }
  return `${ASSET_URL_PREFIX}${encoded}`;
}

// The file's own name, the last part of the path an asset URL stands for.
export function fileNameFromAssetUrl(assetUrl) {
  if (typeof assetUrl !== 'string' || !assetUrl.startsWith(ASSET_URL_PREFIX)) {
    return '';
  }
  const path = assetUrlToPath(assetUrl);
  return path.slice(path.lastIndexOf('/') + 1);
}
