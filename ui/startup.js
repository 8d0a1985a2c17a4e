// Start-up: the order in which the page comes to life.

import { runAction } from './actions.js';
import { hasBridge } from './bridge.js';
import { setupEventListeners } from './event-listeners.js';
import { currentLanguage } from './i18n.js';
import { applyTranslations } from './language.js';
import { prepareNameOrder } from './find/sort-order.js';
import { askOpeningQuestions, finishLibraryLoading, loadData, loadRestOfLibrary, trackScan, useDummyData } from './library/library-loading.js';
import { libraryArrived, reconcileWithDisk, rescanLibrary, showArrivedPart } from './library/live-library.js';
import { cardPicturesInView } from './grid/cards.js';
import { imagesSettled } from './shared/images-settled.js';
import { whenIdle } from './shared/when-idle.js';
import { prepareSearchIndex } from './find/visible-items.js';
import { showMainApp } from './navigation/screens.js';
import { state } from './state.js';
import { showWelcomeScreen } from './navigation/views.js';

export const DROP_ZONE_DELAY_MS = 100;
export const UPDATE_CHECK_DELAY_MS = 2000;
// The rest of the library waits at most this long for the first cards' pictures.
export const FIRST_PICTURES_LIMIT_MS = 1000;
// Where no frame comes (a hidden window), the wait for the first one ends after this long.
export const FIRST_FRAME_LIMIT_MS = 100;

function finishStartup() {
  setupEventListeners();
  // From here on the controls answer; tests wait for this rather than for the first card.
  document.body.dataset.started = 'true';
  setTimeout(() => runAction('checkForUpdates'), UPDATE_CHECK_DELAY_MS);
}

// Tests and benchmarks wait for this: the page shows the whole library as the disk has it,
// or the demo, or the welcome screen.
function markLibraryInStep() {
  document.body.dataset.libraryInStep = 'true';
  whenIdle(prepareSearchIndex);
}

function showDemoLibrary() {
  useDummyData();
  finishLibraryLoading();
  showMainApp();
  markLibraryInStep();
}

function afterFirstFrame() {
  return new Promise((resolve) => {
    const limit = setTimeout(resolve, FIRST_FRAME_LIMIT_MS);
    requestAnimationFrame(() =>
      setTimeout(() => {
        clearTimeout(limit);
        resolve();
      }, 0),
    );
  });
}

// After the first cards and their pictures: the rest of the last known library, each part
// drawn as the disk's own news would be; then what changed while no host ran, from the
// picture's point in the index's history. Reading and drawing the rest holds the page's
// thread for a while, which the pictures in view would otherwise wait behind.
async function bringInTheRest({ since, arriving }) {
  // Which pictures are in view is read once the first cards' frame has laid them out: read at
  // once, it would lay them out before that frame, a second time.
  await afterFirstFrame();
  await imagesSettled(cardPicturesInView(), { limitMs: FIRST_PICTURES_LIMIT_MS });
  const outcome = arriving.length > 0 ? await loadRestOfLibrary(arriving, showArrivedPart) : 'whole';
  if (outcome === 'failed') {
    await rescanLibrary();
  }
  libraryArrived();
  if (outcome === 'whole') {
    await reconcileWithDisk(since);
  }
}

export async function init() {
  // The cards are drawn once the library is known; until then the page says
  // it is loading.
  applyTranslations();

  if (!hasBridge()) {
    console.info('init: no host bridge, showing the demo library');
    showDemoLibrary();
    finishStartup();
    return;
  }

  let rootFolder;
  try {
    rootFolder = await askOpeningQuestions().root;
  } catch (error) {
    console.error('init: reading the library root failed, showing the demo library', error);
    showDemoLibrary();
    finishStartup();
    return;
  }

  if (rootFolder) {
    state.rootFolder = rootFolder;
    const known = await loadData({ lastKnown: true });
    finishLibraryLoading();
    showMainApp();
    performance.mark('figurarium:cards-drawn');
    if (known !== null) {
      // One spell of the busy sign from the first cards until the library is in step with the disk.
      trackScan(bringInTheRest(known))
        .catch((error) => console.error('init: bringing in the library failed', error))
        .finally(markLibraryInStep);
    } else {
      // A scan is the disk's own picture.
      document.body.dataset.libraryWhole = 'true';
      markLibraryInStep();
    }
  } else {
    finishLibraryLoading();
    showWelcomeScreen();
    markLibraryInStep();
  }
  finishStartup();
}

// The later steps run while init() still waits for its first answer.
function startPage() {
  init().catch((error) => console.error('init: start-up failed', error));
  // In a task of its own, so the first answers are read as soon as they come.
  setTimeout(() => prepareNameOrder(currentLanguage), 0);
  runAction('initAudioPlayer');
  runAction('setupVoiceEventListeners');
  runAction('setupFoundationEventListeners');
  setTimeout(() => runAction('setupDropZones'), DROP_ZONE_DELAY_MS);
}

// Before anything else the page does: the host reads the library while the page sets itself up.
export function askFirst() {
  askOpeningQuestions();
}

export function start() {
  // Every module has loaded and run once this runs.
  performance.mark('figurarium:modules-loaded');
  if (document.readyState === 'loading') {
    document.addEventListener('DOMContentLoaded', startPage, { once: true });
  } else {
    startPage();
  }
}
