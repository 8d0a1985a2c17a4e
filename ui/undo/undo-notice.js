// Text the user typed is never replaced without a way back: after a generated
// prompt lands in a field that held other text, a notice below the field
// offers to put the typed text back. Typing in the field, or the dialog
// opening again, dismisses it.

import { t } from '../i18n.js';

function noticeId(field) {
  return `${field.id}-undo`;
}

export function dismissUndoNotices(container) {
  for (const notice of container?.querySelectorAll('.undo-notice') ?? []) {
    notice.remove();
  }
}

function makeNotice(field, previousText) {
  const notice = document.createElement('p');
  notice.id = noticeId(field);
  notice.className = 'undo-notice';
  notice.setAttribute('role', 'status');
  const message = document.createElement('span');
  message.textContent = t('promptReplaced');
  const undo = document.createElement('button');
  undo.type = 'button';
  undo.className = 'btn btn-secondary btn-small undo-btn';
  undo.textContent = t('undo');
  undo.addEventListener('click', () => {
    field.value = previousText;
    notice.remove();
    field.focus();
  });
  notice.append(message, ' ', undo);
  return notice;
}

// Writes `text` into the field; when that replaces different, non-empty text,
// the notice appears.
export function replaceFieldText(field, text) {
  if (!field) {
    return;
  }
  const previousText = field.value;
  field.value = text;
  document.getElementById(noticeId(field))?.remove();
  if (previousText.trim() === '' || previousText === text) {
    return;
  }
  const notice = makeNotice(field, previousText);
  field.insertAdjacentElement('afterend', notice);
  field.addEventListener('input', () => notice.remove(), { once: true });
}
