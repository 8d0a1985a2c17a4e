// The title of the open item's view: the record's name, with the sign of a folder named
// otherwise, and the "Use the folder's name" button only then.

import { folderDiffers } from './item-identity.js';
import { itemNameMarkup } from './markup.js';

export function showItemTitle(titleElement, useFolderNameButton, item) {
  if (titleElement) {
    titleElement.innerHTML = itemNameMarkup(item);
  }
  useFolderNameButton?.classList.toggle('hidden', !folderDiffers(item));
}
