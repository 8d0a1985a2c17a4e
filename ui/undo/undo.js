// The page's one undo history: every change that can be taken back is offered
// in its toast and kept for Ctrl+Z (Cmd+Z), newest first. Text fields keep
// their own Ctrl+Z.

import { t } from '../i18n.js';
import { showToast } from '../shared/toast.js';
import { UndoHistory } from './undo-history.js';

const history = new UndoHistory();

// entry: { label (what was done, for "Undone: …"), undo: async () => problem text or '',
// undoneMessage (optional, said instead of "Undone: …") }.
export function offerUndo(message, entry) {
  history.push(entry);
  showToast(message, { label: t('undo'), run: () => undoChange(entry) });
}

// Undoes entry, or the newest change. A problem (items changed on disk since, a name
// taken again) is shown as an alert, after the part that could be undone was. Asked again
// while an undo still runs (Ctrl+Z pressed twice), it waits its turn and then takes back the
// next change: each press undoes one, as the user counted them.
let undoing = Promise.resolve();

export function undoChange(entry = undefined) {
  const turn = undoing.then(() => undoNow(entry));
  undoing = turn;
  return turn;
}

async function undoNow(entry) {
  // A toast's Undo for a change that a Ctrl+Z already took back has nothing left to do.
  if (entry !== undefined && !history.entries.includes(entry)) {
    return;
  }
  if (history.size === 0) {
    showToast(t('nothingToUndo'));
    return;
  }
  const undone = entry ?? history.entries.at(-1);
  let problem;
  try {
    problem = await history.undo(undone);
  } catch (error) {
    console.error('undoChange: the undo failed', error);
    problem = String(error?.message ?? error);
  }
  if (problem) {
    alert(problem);
  } else {
    showToast(undone.undoneMessage ?? t('undone').replace('{what}', undone.label));
  }
}

function isTypingTarget(element) {
  const tag = element?.tagName;
  return tag === 'INPUT' || tag === 'TEXTAREA' || tag === 'SELECT' || element?.isContentEditable === true;
}

function dialogOpen() {
  return document.querySelector('.modal-overlay.active, .lightbox.active') !== null;
}

export function setupUndoShortcut() {
  document.addEventListener('keydown', (event) => {
    const undoKey = (event.ctrlKey || event.metaKey) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === 'z';
    if (!undoKey || event.defaultPrevented || isTypingTarget(document.activeElement) || dialogOpen()) {
      return;
    }
    event.preventDefault();
    undoChange();
  });
}
