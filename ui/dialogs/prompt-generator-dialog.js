// The appearance prompt generator's dialog: one panel for the page's life,
// opened either for the New Character dialog's prompt field or for the open
// item's short prompt.

import { provideAction, runAction } from '../actions.js';
import { serviceSettings } from '../bridge.js';
import { currentLanguage, t } from '../i18n.js';
import { closeModal, openModal } from './modals.js';
import { replaceShortPromptUndoably } from '../detail/prompt-history.js';
import { state } from '../state.js';
import { replaceFieldText } from '../undo/undo-notice.js';

const MODAL_ID = 'prompt-generator-modal';
const CONTAINER_ID = 'prompt-generator-container';
const LOCATION_MODAL_ID = 'location-generator-modal';
const LOCATION_CONTAINER_ID = 'location-generator-container';
const NEW_CHARACTER_PROMPT_ID = 'person-prompt';
const SETUP_PROMPT_ID = 'setup-short-prompt';

function byId(id) {
  return document.getElementById(id);
}

// The generator's modules load on first use, so they do not delay the
// library's first cards.
async function promptGenerator() {
  if (!state.promptGenerator) {
    const { CharacterPromptGeneratorUI } = await import('../lib/avatar-builder/index.js');
    state.promptGenerator ??= new CharacterPromptGeneratorUI(CONTAINER_ID, {
      diceBearApiHost: serviceSettings().diceBearApiHost,
      getLanguage: () => currentLanguage,
    });
  }
  return state.promptGenerator;
}

function applyToNewCharacter(prompt) {
  replaceFieldText(byId(NEW_CHARACTER_PROMPT_ID), prompt);
}

// The item is taken when the user applies, and the answer is written back to
// that item even if another one is open by then. The toast says what happened
// and offers Undo through the page's one undo history; a refused save puts
// the prompt on disk back on display and says why.
async function applyToCurrentItem(prompt) {
  const item = state.currentItem;
  if (!item) {
    return;
  }
  const message = t((item.shortPrompt ?? '') === '' ? 'shortPromptSet' : 'shortPromptReplaced');
  if (!(await replaceShortPromptUndoably(prompt, message))) {
    return;
  }
  if (state.currentItem === item) {
    // The replaced saved prompt stays in the history; text typed into the
    // set-up field but not saved is offered back.
    replaceFieldText(byId(SETUP_PROMPT_ID), prompt);
    runAction('renderFoundationMode', item);
  }
}

// The location builder, loaded on first use and kept, like the appearance one.
let locationGenerator = null;

async function openLocationGenerator() {
  if (!locationGenerator) {
    const { LocationPromptGenerator } = await import('../lib/location-builder/index.js');
    locationGenerator ??= new LocationPromptGenerator(LOCATION_CONTAINER_ID, { getLanguage: () => currentLanguage });
  }
  locationGenerator.onApply((prompt) => {
    applyToCurrentItem(prompt);
    closeModal(byId(LOCATION_MODAL_ID));
  });
  locationGenerator.render();
  openModal(byId(LOCATION_MODAL_ID));
}

// A location's description is composed by the location builder: the
// appearance builder describes people.
export async function openPromptGenerator(targetMode = 'create') {
  if (targetMode === 'detail' && state.currentItem?.type === 'orte') {
    try {
      await openLocationGenerator();
    } catch (error) {
      console.error('openPromptGenerator: the location builder could not be loaded', error);
    }
    return;
  }
  let panel;
  try {
    panel = await promptGenerator();
  } catch (error) {
    console.error('openPromptGenerator: the generator could not be loaded', error);
    return;
  }
  panel.onApply((prompt) => {
    if (targetMode === 'detail' && state.currentItem) {
      applyToCurrentItem(prompt);
    } else {
      applyToNewCharacter(prompt);
    }
    // Only the generator closes: a New Character dialog below it stays open.
    closeModal(byId(MODAL_ID));
  });
  panel.render();
  openModal(byId(MODAL_ID));
}

export function openAppearanceGenerator() {
  openPromptGenerator('detail');
}

// The New Character dialog's button and the foundation section reach the
// dialog through the page's action of this name.
export function setupPromptGeneratorDialog() {
  provideAction('openPromptGenerator', openPromptGenerator);
}
