// The text of a failure for the user. The bridge rejects with the native
// message itself (English, as `invoke` prints it); a failure inside the page
// arrives as an Error.
//
// Native refusals a user meets in dialogs are said in the page's language:
// each row of REFUSALS gives the pattern of one native message and the key of
// its translation, whose {1}, {2} … take the pattern's groups (names stay as
// the native side quoted them). A message no row knows is shown as it came,
// so a refusal is never lost; saying a new one in German is one row here and
// its key in both tables of i18n.js.

import { t } from '../i18n.js';

const QUOTED = '("(?:[^"\\\\]|\\\\.)*")';

const REFUSALS = [
  [new RegExp(`^Invalid name ${QUOTED}: a name must not be empty$`, 'u'), 'refusalNameEmpty'],
  [new RegExp(`^Invalid name ${QUOTED}: a name must not be "\\." or "\\.\\."$`, 'u'), 'refusalNameDots'],
  [new RegExp(`^Invalid name ${QUOTED}: a name must not contain "/"$`, 'u'), 'refusalNameSlash'],
  [new RegExp(`^Invalid name ${QUOTED}: a name must not contain a NUL character$`, 'u'), 'refusalNameNul'],
  [new RegExp(`^${QUOTED} already exists in (\\w+) with its own _meta\\.json; it was left unchanged$`, 'u'), 'refusalRecordExists'],
  [new RegExp(`^${QUOTED} already exists in (\\w+)$`, 'u'), 'refusalNameTaken'],
  [new RegExp(`^${QUOTED} is not in (\\w+)$`, 'u'), 'refusalNotInCategory'],
  [/^No root folder set$/u, 'refusalNoRoot'],
  [/^The chosen folder does not exist$/u, 'refusalFolderMissing'],
];

function nativeText(error) {
  if (typeof error === 'string') {
    return error;
  }
  if (error instanceof Error) {
    return error.message;
  }
  return String(error);
}

// The native English text in the page's language where a row knows it.
export function translateRefusal(text) {
  for (const [pattern, key] of REFUSALS) {
    const match = pattern.exec(text);
    if (match) {
      return t(key).replace(/\{(\d)\}/gu, (_, group) => match[Number(group)] ?? '');
    }
  }
  return text;
}

export function errorText(error) {
  return translateRefusal(nativeText(error));
}
