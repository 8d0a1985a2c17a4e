// The page-wide keyboard rule, as a pure decision: while the image viewer is
// open, Escape closes it and the arrow keys page through it; while it is
// closed, Escape closes all dialogs and the arrows do nothing. It holds also
// inside text fields. Home and End show the gallery's first and last image.
// "i" shows or hides the open viewer's information panel; "+" and "-" zoom the
// viewer's image, "0" fits it into the window again.

export function keyboardAction(key, viewerOpen) {
  if (viewerOpen) {
    switch (key) {
      case 'Escape':
        return 'closeLightbox';
      case 'ArrowLeft':
        return 'previousImage';
      case 'ArrowRight':
        return 'nextImage';
      case 'Home':
        return 'firstImage';
      case 'End':
        return 'lastImage';
      case 'i':
      case 'I':
        return 'toggleImageInfo';
      case '+':
      case '=':
        return 'zoomIn';
      case '-':
        return 'zoomOut';
      case '0':
        return 'zoomFit';
      default:
        return null;
    }
  }
  return key === 'Escape' ? 'closeAllModals' : null;
}

// The keys of the views, when neither the viewer nor a dialog is open:
// in a detail view Escape and Backspace go back to the cards, and Alt+Left
// and Alt+Right, "[" and "]", step to the previous or next item; none of them
// while typing in a field, nor with Ctrl or Meta. Plain Left and Right step
// too, unless the focused control moves with them itself (`arrowsTaken`: a
// text field, a list, a slider, a player). Elsewhere Alt+Left and
// Alt+Right go back and forward in the history, as a browser does by itself;
// the desktop window (`desktop`) leaves that to the page. `view` is the shown
// view ('home', 'detail', 'project-detail').
export function viewKeyAction(
  { key, altKey = false, ctrlKey = false, metaKey = false, shiftKey = false },
  { view, typing, arrowsTaken = typing, desktop = false },
) {
  if (ctrlKey || metaKey) {
    return null;
  }
  if (view === 'home' || typing) {
    return desktop ? historyKeyAction(key, altKey, shiftKey) : null;
  }
  if (altKey && !shiftKey) {
    if (key === 'ArrowLeft') {
      return 'previousItem';
    }
    if (key === 'ArrowRight') {
      return 'nextItem';
    }
    return null;
  }
  switch (key) {
    case 'Escape':
    case 'Backspace':
      return altKey || shiftKey ? null : 'back';
    case 'ArrowLeft':
      return altKey || shiftKey || arrowsTaken ? null : 'previousItem';
    case 'ArrowRight':
      return altKey || shiftKey || arrowsTaken ? null : 'nextItem';
    case '[':
      return 'previousItem';
    case ']':
      return 'nextItem';
    default:
      return null;
  }
}

function historyKeyAction(key, altKey, shiftKey) {
  if (!altKey || shiftKey) {
    return null;
  }
  if (key === 'ArrowLeft') {
    return 'historyBack';
  }
  return key === 'ArrowRight' ? 'historyForward' : null;
}

const NON_TEXT_INPUTS = new Set(['button', 'checkbox', 'color', 'file', 'image', 'radio', 'range', 'reset', 'submit']);

// Whether keys typed into `element` are text for it. Pure: reads only the
// element's tag, type and editability.
export function isTextEntry(element) {
  if (!element || typeof element.tagName !== 'string') {
    return false;
  }
  const tag = element.tagName.toLowerCase();
  if (tag === 'textarea' || tag === 'select' || element.isContentEditable === true) {
    return true;
  }
  return tag === 'input' && !NON_TEXT_INPUTS.has(String(element.type ?? 'text').toLowerCase());
}

const ARROW_INPUTS = new Set(['range', 'radio']);

// Whether `element` moves with Left and Right by itself: text fields, lists,
// sliders, radio buttons and media players. Pure, like `isTextEntry`.
export function takesArrowKeys(element) {
  if (isTextEntry(element)) {
    return true;
  }
  if (!element || typeof element.tagName !== 'string') {
    return false;
  }
  const tag = element.tagName.toLowerCase();
  if (tag === 'audio' || tag === 'video') {
    return true;
  }
  return tag === 'input' && ARROW_INPUTS.has(String(element.type ?? '').toLowerCase());
}
