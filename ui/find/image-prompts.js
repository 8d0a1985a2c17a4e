// After the cards are shown and their thumbnails made, the prompts inside the
// images of the whole library are read in the background, the shown tab's
// items first, a few hundred images per call, so that search finds items by
// the words of those prompts. A quiet status line says how far it has come. A
// new library (a rescan) or another tab takes over from the read under way;
// items already read are not read again until a scan brings them anew. Records
// the live library replaces in place (an image added to an item) are read after
// the read under way.

import { runAction } from '../actions.js';
import { hasBridge, invoke } from '../bridge.js';
import { formatCount } from './find-state.js';
import { currentLanguage, t } from '../i18n.js';
import { generationFacts } from './generation-terms.js';
import { PromptCollector, kindsShownFirst, planImageReads, promptProgressText } from './image-prompt-jobs.js';
import { imagePromptTexts } from './image-texts.js';
import { state } from '../state.js';
import { whenThumbnailsIdle } from '../thumbnails/thumbnail-progress.js';

// Small enough that one call occupies one of the host's workers only briefly,
// large enough that a library of tens of thousands of images takes a few
// hundred calls.
const IMAGES_PER_CALL = 200;

let current = { run: 0, data: null, shownKind: null, running: false, again: false };
// The prompts are kept by item name, so the library they were read from is
// remembered: another library's items of the same names must not find them.
let textsRoot = null;
// The item records whose prompts are in: a scan brings new records, read again
// (the host answers unchanged files from its cache).
const readItems = new WeakSet();

function showProgress(text) {
  const line = document.getElementById('image-prompt-progress');
  if (!line) {
    return;
  }
  line.textContent = text ?? '';
  line.classList.toggle('hidden', text === null);
}

function searchIsActive() {
  const field = document.getElementById('library-search');
  return typeof field?.value === 'string' && field.value.trim() !== '';
}

async function readInBackground(run, data, shownKind) {
  const isCurrent = () => current.run === run;
  await whenThumbnailsIdle();
  if (!isCurrent()) {
    return;
  }
  const plan = planImageReads(kindsShownFirst(data, shownKind), (item) => readItems.has(item));
  const collector = new PromptCollector(plan);
  const total = plan.images.length;
  for (let done = 0; done < total || collector.nextSpan < plan.spans.length;) {
    await whenThumbnailsIdle();
    if (!isCurrent()) {
      return;
    }
    showProgress(promptProgressText(done, total, t, (number) => formatCount(number, currentLanguage)));
    const images = plan.images.slice(done, done + IMAGES_PER_CALL);
    const answer = images.length > 0 ? await invoke('read_image_prompts', { images }) : { prompts: {} };
    if (!isCurrent()) {
      return;
    }
    const version = imagePromptTexts.version;
    const factsVersion = generationFacts.version;
    for (const { kind, item, prompts, facts } of collector.add(images.length, answer)) {
      imagePromptTexts.set(kind, item?.name, prompts);
      generationFacts.set(kind, item?.name, facts);
      readItems.add(item);
    }
    done += images.length;
    const changed = imagePromptTexts.version !== version || generationFacts.version !== factsVersion;
    if (changed && searchIsActive()) {
      runAction('refreshSearchResults');
    }
  }
  showProgress(null);
}

// The library as the page holds it, and the tab shown. Asking again about the
// same library and tab while it is read changes nothing.
export function readImagePrompts(data, shownKind) {
  if (state.rootFolder !== textsRoot) {
    imagePromptTexts.clear();
    generationFacts.clear();
    textsRoot = state.rootFolder;
  }
  if (!hasBridge() || !data || (data === current.data && shownKind === current.shownKind)) {
    return;
  }
  startReading(data, shownKind);
}

// The library in state.data changed in place: the records not read yet (new items, and
// items whose record was replaced) are read, once the read under way is done.
export function readChangedImagePrompts() {
  // Another library is handed over by the cards' redraw (readImagePrompts).
  if (!hasBridge() || !current.data || current.data !== state.data) {
    return;
  }
  if (current.running) {
    current.again = true;
    return;
  }
  startReading(current.data, current.shownKind);
}

function startReading(data, shownKind) {
  const run = current.run + 1;
  current = { run, data, shownKind, running: true, again: false };
  readInBackground(run, data, shownKind)
    .catch((error) => {
      console.debug('readImagePrompts: the host reads no image prompts', error);
      if (current.run === run) {
        showProgress(null);
      }
    })
    .finally(() => {
      if (current.run !== run) {
        return;
      }
      current.running = false;
      if (current.again) {
        startReading(data, shownKind);
      }
    });
}
