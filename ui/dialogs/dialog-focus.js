// Keyboard focus for every dialog and the image viewer: opened, the focus
// goes inside, to the control the dialog asked for (see focusOnOpen) or else
// its first control (unless the dialog put it somewhere itself); Tab and Shift+Tab
// cycle through the dialog's controls only; closed, the focus returns to
// where it was before. Dialogs open and close by the class `active` from many
// modules (and some are made on the fly), so this follows the class instead
// of asking each of them to call in.

import { cycleIndex, tabOrder } from './focus-order.js';

const DIALOGS = '.modal-overlay, .lightbox';
const FOCUSABLE = [
  'a[href]',
  'button:not([disabled])',
  'input:not([disabled]):not([type="hidden"])',
  'select:not([disabled])',
  'textarea:not([disabled])',
  'audio[controls]',
  'video[controls]',
  '[tabindex]',
  '[contenteditable="true"]',
].join(', ');

// The dialogs open now, the last opened last, each with the element that had
// the focus before it opened.
const open = [];
// The elements that last had the focus, newest last (what opened a dialog).
const recentFocus = [];
// The control each dialog wants the focus in when it opens (its name field, say).
const wanted = new WeakMap();

function isOpen(dialog) {
  return dialog.isConnected && dialog.classList.contains('active');
}

function isShown(element) {
  if (element.getClientRects().length === 0) {
    return false;
  }
  const style = getComputedStyle(element);
  return style.visibility !== 'hidden' && style.display !== 'none';
}

export function focusableIn(dialog) {
  const candidates = Array.from(dialog.querySelectorAll(FOCUSABLE)).filter(
    (element) => element.tabIndex >= 0 && !element.closest('[inert], .hidden') && isShown(element),
  );
  return tabOrder(candidates);
}

function openerFor(dialog) {
  for (let index = recentFocus.length - 1; index >= 0; index -= 1) {
    const element = recentFocus[index];
    if (element.isConnected && !dialog.contains(element)) {
      return element;
    }
  }
  return null;
}

// A dialog that fades in is still invisible in the frame it opens, and
// nothing in it takes the focus until the next; a control with a transition
// of its own follows the dialog's visibility a frame later still. While the
// wanted control is not shown yet the focus waits for it instead of landing on
// another control first (typing would go there).
const FOCUS_ATTEMPTS = 10;

function wantedControl(dialog) {
  const control = wanted.get(dialog);
  return control?.isConnected && dialog.contains(control) ? control : null;
}

// The dialog's first control in tab order, also while the fade still hides it:
// controls without a transition of their own show a frame before the others,
// and the focus must not land on one of them (a link halfway down, scrolling
// the dialog's body) only because it showed first.
function firstControl(dialog) {
  const candidates = Array.from(dialog.querySelectorAll(FOCUSABLE)).filter(
    (element) => element.tabIndex >= 0 && !element.closest('[inert], .hidden') && element.getClientRects().length > 0,
  );
  return tabOrder(candidates)[0] ?? null;
}

// On the last attempt a wanted or first control that never showed gives way
// to the dialog's first control shown.
function focusInto(dialog, attempts) {
  if (!isOpen(dialog) || dialog.contains(document.activeElement)) {
    return;
  }
  const target = (attempts > 0 ? wantedControl(dialog) ?? firstControl(dialog) : null) ?? focusableIn(dialog)[0] ?? dialog;
  if (target === dialog) {
    dialog.tabIndex = -1;
  }
  target.focus();
  if (document.activeElement !== target && attempts > 0) {
    requestAnimationFrame(() => focusInto(dialog, attempts - 1));
  }
}

// Asks for the focus to go to `control` when its dialog opens (or now, when
// the dialog is open and shown already). Call it right after opening.
export function focusOnOpen(control) {
  const dialog = control.closest(DIALOGS);
  if (!dialog) {
    control.focus();
    return;
  }
  wanted.set(dialog, control);
  if (open.some((entry) => entry.dialog === dialog)) {
    control.focus();
  }
}

function onOpened(dialog) {
  open.push({ dialog, opener: openerFor(dialog) });
  focusInto(dialog, FOCUS_ATTEMPTS);
}

function focusLost(closed) {
  const active = document.activeElement;
  return !active || active === document.body || closed.some((dialog) => dialog.contains(active));
}

// The newest closed dialog first: its opener may lie in an older one that
// closed at the same time, and then the older one's opener takes the focus.
function onClosed(entries) {
  const dialogs = entries.map((entry) => entry.dialog);
  for (const dialog of dialogs) {
    wanted.delete(dialog);
  }
  for (const entry of [...entries].reverse()) {
    if (!focusLost(dialogs)) {
      return;
    }
    if (entry.opener?.isConnected) {
      entry.opener.focus({ preventScroll: true });
    }
  }
}

function followDialogs() {
  const closed = open.filter((entry) => !isOpen(entry.dialog));
  if (closed.length > 0) {
    open.splice(0, open.length, ...open.filter((entry) => isOpen(entry.dialog)));
    onClosed(closed);
  }
  for (const dialog of document.querySelectorAll(DIALOGS)) {
    if (isOpen(dialog) && !open.some((entry) => entry.dialog === dialog)) {
      onOpened(dialog);
    }
  }
}

function topDialog() {
  return open.filter((entry) => isOpen(entry.dialog)).at(-1)?.dialog ?? null;
}

function onKeydown(event) {
  if (event.key !== 'Tab' || event.ctrlKey || event.altKey || event.metaKey) {
    return;
  }
  const dialog = topDialog();
  // The in-page folder picker keeps the focus to itself.
  if (!dialog || event.target.closest?.('.host-picker')) {
    return;
  }
  const focusable = focusableIn(dialog);
  event.preventDefault();
  const next = focusable[cycleIndex(focusable.indexOf(document.activeElement), focusable.length, event.shiftKey)];
  next?.focus();
}

function onFocusIn(event) {
  const element = event.target;
  if (!(element instanceof Element)) {
    return;
  }
  const known = recentFocus.indexOf(element);
  if (known >= 0) {
    recentFocus.splice(known, 1);
  }
  recentFocus.push(element);
  if (recentFocus.length > 8) {
    recentFocus.shift();
  }
}

export function setupDialogFocus() {
  document.addEventListener('focusin', onFocusIn, true);
  document.addEventListener('keydown', onKeydown, true);
  const observer = new MutationObserver((records) => {
    const relevant = records.some(
      (record) =>
        (record.type === 'attributes' && record.target.matches?.(DIALOGS)) ||
        Array.from(record.addedNodes).some((node) => node.matches?.(DIALOGS)) ||
        (record.removedNodes.length > 0 && open.length > 0),
    );
    if (relevant) {
      followDialogs();
    }
  });
  observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['class'] });
  followDialogs();
}
