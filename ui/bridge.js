// The page's one door to its host. Both hosts put a global `window.__FIGURARIUM__` in place
// before any page script runs: `kind` ("desktop" or "http"), `settings` (the outside
// services), `invoke(name, args)` for the native commands and `plugin(name, args)` for the
// facilities outside them. Without the global the page runs its demo library. No other
// module reads the global, so none of them needs to know which host it runs in.

import { addCopyReports, copyReport } from './detail/dropped-files.js';
import { showHostPicker } from './dialogs/host-picker.js';
import { renditionBox, thumbnailSize, withRenditionBox, withThumbnailSize } from './thumbnails/thumbnail-size.js';

export const ASSET_URL_PREFIX = 'asset://localhost/';

export const DEFAULT_SERVICE_SETTINGS = Object.freeze({
  version: '0.2.0',
  elevenLabsApiHost: 'https://api.elevenlabs.io',
  diceBearApiHost: 'https://api.dicebear.com',
  updateUrl: 'https://updates.morvaleth.app/api/check-update',
});

export const ADDRESS_NOT_ALLOWED = 'Only http, https, mailto and tel addresses can be opened';
const NO_BRIDGE = 'No host bridge: the page runs without the native side';

function host() {
  const bridge = globalThis.window?.__FIGURARIUM__;
  return bridge && typeof bridge.invoke === 'function' ? bridge : null;
}

export function hasBridge() {
  return host() !== null;
}

export function hostKind() {
  const kind = host()?.kind;
  return kind === 'desktop' || kind === 'http' ? kind : null;
}

export function serviceSettings() {
  const given = host()?.settings ?? {};
  const settings = { ...DEFAULT_SERVICE_SETTINGS };
  for (const key of Object.keys(DEFAULT_SERVICE_SETTINGS)) {
    if (typeof given[key] === 'string' && given[key] !== '') {
      settings[key] = given[key];
    }
  }
  return Object.freeze(settings);
}

function plugin(name, args = {}) {
  const bridge = host();
  if (!bridge) {
    return Promise.reject(NO_BRIDGE);
  }
  return bridge.plugin(name, args);
}

// In a browser the host cannot show a dialog, so the page's own picker asks first and the
// host's select_root_folder receives the folder chosen there.
export async function invoke(name, args = {}) {
  const bridge = host();
  if (!bridge) {
    throw NO_BRIDGE;
  }
  if (name === 'select_root_folder' && bridge.kind === 'http') {
    const chosen = await pickFolderInPage();
    await bridge.plugin('dialog:folder_chosen', { path: chosen });
  }
  return bridge.invoke(name, args);
}

// --- asset addresses -------------------------------------------------------------------

// The HTTP host serves a library file at /asset/ followed by the same percent-encoded
// path the asset URL carries. Anything that is not an asset URL (demo images, data: and
// blob: URLs) is left as it is.
export function httpAssetPath(assetUrl) {
  if (typeof assetUrl !== 'string' || !assetUrl.startsWith(ASSET_URL_PREFIX)) {
    return assetUrl;
  }
  return `/asset/${assetUrl.slice(ASSET_URL_PREFIX.length)}`;
}

export function assetSrc(assetUrl) {
  return hostKind() === 'http' ? httpAssetPath(assetUrl) : assetUrl;
}

// Boxes that show a library image smaller than itself (cards, strips, galleries) ask the
// host for a prepared thumbnail that covers the box on this screen; the viewer, drag-out
// and every command keep the original file.
export function thumbSrc(assetUrl, boxCssPixels) {
  if (typeof assetUrl !== 'string' || !assetUrl.startsWith(ASSET_URL_PREFIX)) {
    return assetUrl;
  }
  const ratio = globalThis.window?.devicePixelRatio ?? 1;
  return withThumbnailSize(assetSrc(assetUrl), thumbnailSize(boxCssPixels, ratio));
}

// A card's picture: the host's WebP rendition filling the box (see renditionBox).
export function renditionSrc(assetUrl, boxWidthCssPixels, boxHeightCssPixels) {
  if (typeof assetUrl !== 'string' || !assetUrl.startsWith(ASSET_URL_PREFIX)) {
    return assetUrl;
  }
  const ratio = globalThis.window?.devicePixelRatio ?? 1;
  return withRenditionBox(assetSrc(assetUrl), renditionBox(boxWidthCssPixels, boxHeightCssPixels, ratio));
}

// <audio> and <video> cannot play from the desktop's custom scheme, so the desktop host
// may lend a `mediaSrc(assetUrl)` of its own (its loopback media server); otherwise media
// loads like images.
export function mediaSrc(assetUrl) {
  const bridge = host();
  if (bridge?.kind === 'desktop' && typeof bridge.mediaSrc === 'function'
      && typeof assetUrl === 'string' && assetUrl.startsWith(ASSET_URL_PREFIX)) {
    return bridge.mediaSrc(assetUrl);
  }
  return assetSrc(assetUrl);
}

function hexValue(character) {
  const code = character === '' ? -1 : character.charCodeAt(0);
  if (code >= 48 && code <= 57) {
    return code - 48;
  }
  if (code >= 65 && code <= 70) {
    return code - 55;
  }
  if (code >= 97 && code <= 102) {
    return code - 87;
  }
  return -1;
}

// The absolute path an asset URL stands for, decoded byte by byte: "%" and two hex digits
// become that byte, everything else passes through; bytes that are not UTF-8 become U+FFFD.
// A string that is not an asset URL comes back unchanged (a plain path stays a path).
export function assetUrlToPath(assetUrl) {
  if (typeof assetUrl !== 'string' || !assetUrl.startsWith(ASSET_URL_PREFIX)) {
    return assetUrl;
  }
  const rest = assetUrl.slice(ASSET_URL_PREFIX.length);
  const encoder = new TextEncoder();
  const bytes = [];
  for (let index = 0; index < rest.length; index += 1) {
    const high = rest[index] === '%' ? hexValue(rest[index + 1] ?? '') : -1;
    const low = high >= 0 ? hexValue(rest[index + 2] ?? '') : -1;
    if (high >= 0 && low >= 0) {
      bytes.push(high * 16 + low);
      index += 2;
    } else {
      const codePoint = rest.codePointAt(index);
      const character = String.fromCodePoint(codePoint);
      bytes.push(...encoder.encode(character));
      index += character.length - 1;
    }
  }
  return new TextDecoder('utf-8').decode(new Uint8Array(bytes));
}

// --- thumbnails -----------------------------------------------------------------------

// Asks the host to make the thumbnails of these images ahead of need. Resolves with
// { queued }; a host without the facility rejects, which means there is nothing to wait for.
export function prepareThumbnails(assetUrls, size) {
  return plugin('thumbs:prepare', { assetUrls, size });
}

// { done, total, failed } of the thumbnails asked for so far.
export function thumbnailProgress() {
  return plugin('thumbs:progress', {});
}

// --- pickers ---------------------------------------------------------------------------

function listDirectory(path) {
  return plugin('fs:list_directory', { path });
}

function pickFolderInPage() {
  return showHostPicker({ mode: 'folder', listDirectory });
}

export async function pickFolder() {
  switch (hostKind()) {
    case 'http':
      return pickFolderInPage();
    case 'desktop':
      return (await plugin('dialog:pick_folder', {})) ?? null;
    default:
      return null;
  }
}

export async function pickFile({ filterName = 'Files', extensions = [] } = {}) {
  switch (hostKind()) {
    case 'http':
      return showHostPicker({ mode: 'file', listDirectory, filterName, extensions });
    case 'desktop':
      return (await plugin('dialog:pick_file', { filterName, extensions })) ?? null;
    default:
      return null;
  }
}

// --- opening addresses -----------------------------------------------------------------

// A web, mail or telephone address whose scheme is followed by a word character.
export function isOpenableAddress(url) {
  return typeof url === 'string' && /^(?:https?:\/\/|mailto:|tel:)\w/.test(url);
}

// In a browser the page opens the address itself, while the click that asked for it still
// counts as a user gesture; the desktop hands it to the system's default handler.
export async function openUrl(url) {
  if (!isOpenableAddress(url)) {
    throw ADDRESS_NOT_ALLOWED;
  }
  if (hostKind() === 'desktop') {
    await plugin('opener:open_url', { url });
    return null;
  }
  globalThis.window?.open(url, '_blank', 'noopener,noreferrer');
  return null;
}

// --- the credential store --------------------------------------------------------------

export async function getApiKey() {
  if (!hasBridge()) {
    return null;
  }
  return (await plugin('credentials:get', {})) ?? null;
}

export async function setApiKey(value) {
  await plugin('credentials:set', { value: String(value) });
  return null;
}

export async function deleteApiKey() {
  await plugin('credentials:delete', {});
  return null;
}

// --- dropped files ---------------------------------------------------------------------

// Desktop only: the host learns the absolute paths of files dropped on the window and
// tells the page with this event. Returns a function that stops listening.
export function onFilesDropped(callback) {
  const target = globalThis.window;
  if (!target?.addEventListener) {
    return () => {};
  }
  const listener = (event) => {
    const detail = event.detail ?? {};
    callback(Array.isArray(detail.paths) ? detail.paths : [], { x: detail.x, y: detail.y });
  };
  target.addEventListener('figurarium-files-dropped', listener);
  return () => target.removeEventListener('figurarium-files-dropped', listener);
}

// HTTP only: a browser gives the page the dropped files' bytes, not their paths. The host
// streams each file into the folder on its own; only folders inside the library are taken.
// Resolves like copy_files_to_folder: {copied, renamed, skipped}. A file the host refuses
// (an item's record, say) is skipped with its reason; the others are still sent.
export async function uploadFiles(targetFolder, fileList) {
  const bridge = host();
  if (!bridge || typeof bridge.upload !== 'function') {
    throw NO_BRIDGE;
  }
  let report = copyReport(null);
  for (const file of Array.from(fileList ?? [])) {
    try {
      report = addCopyReports(report, copyReport(await bridge.upload(targetFolder, file.name, file)));
    } catch (error) {
      // The host's refusals arrive as their text; anything else means no host to ask.
      if (typeof error !== 'string') {
        throw error;
      }
      report.skipped.push({ name: file.name, reason: error });
    }
  }
  return report;
}

// --- changes on disk -------------------------------------------------------------------

// The one door for both hosts' news of the library changing on disk. callback receives each
// event as the hosts send it ({type: "changed", everything, items} or {type: "watchLimit",
// message}), and {type: "connected"} whenever news flows (again): after a reconnection
// events may have been missed, so that one comes with `resumed: true`. Returns a function
// that stops listening.
export function onLibraryChanged(callback) {
  const target = globalThis.window;
  switch (hostKind()) {
    case 'desktop': {
      const listener = (event) => callback(event.detail ?? {});
      target.addEventListener('figurarium-library-changed', listener);
      queueMicrotask(() => callback({ type: 'connected', resumed: false }));
      return () => target.removeEventListener('figurarium-library-changed', listener);
    }
    case 'http': {
      if (typeof globalThis.EventSource !== 'function') {
        return () => {};
      }
      const source = new EventSource('/events');
      let opened = false;
      source.addEventListener('open', () => {
        callback({ type: 'connected', resumed: opened });
        opened = true;
      });
      source.addEventListener('message', (message) => {
        let event;
        try {
          event = JSON.parse(message.data);
        } catch (error) {
          console.error('onLibraryChanged: unreadable event', error);
          return;
        }
        callback(event);
      });
      return () => source.close();
    }
    default:
      return () => {};
  }
}
