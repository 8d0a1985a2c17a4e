// The short confirmation message at the bottom of the window; at most one at
// a time, a newer one replacing the shown one at once.

const SHOW_MS = 2000;
const SHOW_WITH_ACTION_MS = 8000;
const FADE_MS = 300;

let shown = null;

function removeShown() {
  if (!shown) {
    return;
  }
  clearTimeout(shown.fadeTimer);
  clearTimeout(shown.removeTimer);
  shown.element.remove();
  shown = null;
}

// With an action ({label, run}) the toast carries a button for it (an Undo) and stays long
// enough to reach it.
export function showToast(message, action = null) {
  removeShown();
  const element = document.createElement('div');
  element.className = 'toast';
  element.textContent = message;
  if (action) {
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'toast-action';
    button.textContent = action.label;
    button.addEventListener('click', () => {
      removeShown();
      action.run();
    }, { once: true });
    element.append(' ', button);
  }
  document.body.appendChild(element);

  const entry = { element, fadeTimer: 0, removeTimer: 0 };
  entry.fadeTimer = setTimeout(() => {
    element.classList.add('toast-out');
    entry.removeTimer = setTimeout(() => {
      element.remove();
      if (shown === entry) {
        shown = null;
      }
    }, FADE_MS);
  }, action ? SHOW_WITH_ACTION_MS : SHOW_MS);
  shown = entry;
}
