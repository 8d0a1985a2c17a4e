// The title of the open item's view: the record's name, marked with the sign and tooltip of
// a folder named otherwise, and the "Use the folder's name" button only then.

import { folderDiffers, shownName } from '../library/item-identity.js';
import { folderNote } from '../shared/markup.js';

export function showItemTitle(titleElement, useFolderNameButton, item) {
  if (titleElement) {
    const note = folderNote(item);
    titleElement.textContent = shownName(item);
    titleElement.classList.toggle('folder-differs', note !== null);
    if (note === null) {
      titleElement.removeAttribute('title');
    } else {
      titleElement.title = note;
    }
  }
  useFolderNameButton?.classList.toggle('hidden', !folderDiffers(item));
}
