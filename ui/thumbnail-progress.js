// After a scan the host is asked to make the thumbnails of the tab's cards
// ahead of need; while it works, a small status line above the cards says how
// far it has come. Nothing waits for it: cards whose thumbnail is not made yet
// are served as they are asked for.

import { prepareThumbnails, thumbnailProgress } from './bridge.js';
import { t } from './i18n.js';
import { heroImages, progressText } from './thumbnail-jobs.js';

const POLL_INTERVAL_MS = 500;

let lastRequest = { items: null, size: null };
let polling = false;

function statusLine() {
  return document.getElementById('thumbnail-progress');
}

function showProgress(text) {
  const line = statusLine();
  if (!line) {
    return;
  }
  line.textContent = text ?? '';
  line.classList.toggle('hidden', text === null);
}

function pause(milliseconds) {
  return new Promise((resolve) => {
    setTimeout(resolve, milliseconds);
  });
}

// One poller at a time, until the host has made (or given up on) every
// thumbnail asked for.
async function followProgress() {
  if (polling) {
    return;
  }
  polling = true;
  try {
    for (;;) {
      const text = progressText(await thumbnailProgress(), t);
      showProgress(text);
      if (text === null) {
        return;
      }
      await pause(POLL_INTERVAL_MS);
    }
  } catch (error) {
    console.debug('followProgress: no progress to show', error);
    showProgress(null);
  } finally {
    polling = false;
  }
}

// Each list of items (a scan, a new item, another tab) is handed over once
// per thumbnail size.
export async function prepareCardThumbnails(items, size) {
  if (items === lastRequest.items && size === lastRequest.size) {
    return;
  }
  lastRequest = { items, size };
  const assetUrls = heroImages(items);
  if (assetUrls.length === 0) {
    return;
  }
  try {
    await prepareThumbnails(assetUrls, size);
  } catch (error) {
    console.debug('prepareCardThumbnails: the host makes no thumbnails ahead', error);
    return;
  }
  await followProgress();
}
