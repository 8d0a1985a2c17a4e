// After a scan the host is asked to make the thumbnails of the tab's cards
// ahead of need; while it works, a small status line above the cards says how
// far it has come. Nothing waits for it: cards whose thumbnail is not made yet
// are served as they are asked for.

import { prepareThumbnails, thumbnailProgress } from '../bridge.js';
import { formatCount } from '../find/find-state.js';
import { currentLanguage, t } from '../i18n.js';
import { heroImages, progressText } from './thumbnail-jobs.js';

const POLL_INTERVAL_MS = 500;

let lastRequest = { items: null, size: null };
let polling = false;
let requests = 0;
let idleWaiters = [];

function isIdle() {
  return requests === 0 && !polling;
}

function wakeIdleWaiters() {
  if (isIdle()) {
    const waiters = idleWaiters;
    idleWaiters = [];
    waiters.forEach((wake) => wake());
  }
}

// Resolves once no thumbnails are being asked for or followed, so that other
// background work over the library's images leaves the disk to them first.
export function whenThumbnailsIdle() {
  if (isIdle()) {
    return Promise.resolve();
  }
  return new Promise((resolve) => {
    idleWaiters.push(resolve);
  });
}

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
      const text = progressText(await thumbnailProgress(), t, (number) => formatCount(number, currentLanguage));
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
    wakeIdleWaiters();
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
  requests += 1;
  let prepared = false;
  try {
    await prepareThumbnails(assetUrls, size);
    prepared = true;
  } catch (error) {
    console.debug('prepareCardThumbnails: the host makes no thumbnails ahead', error);
  } finally {
    requests -= 1;
  }
  if (prepared) {
    await followProgress();
  } else {
    wakeIdleWaiters();
  }
}
