// The short confirmation message at the bottom of the window; at most one at
// a time, a newer one replacing the shown one at once.

const SHOW_MS = 2000;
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

export function showToast(message) {
  removeShown();
  const element = document.createElement('div');
  element.className = 'toast';
  element.textContent = message;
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
  }, SHOW_MS);
  shown = entry;
}
