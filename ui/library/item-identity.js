// An item is its folder. Every command, the live library and the address name an item by
// its folder's name; the record's `name` is what the card shows. The scan sends the record's
// name as `name` and, only when the folder was renamed outside the application, the folder's
// as `folder`. The page keys every item by its folder from the moment a record arrives:
// `name` holds the folder's name, `recordName` the record's when the two differ.
// Pure: loads under node.

const KINDS = ['personen', 'orte', 'projekte'];

export function keyedByFolder(item) {
  if (!item || typeof item !== 'object' || typeof item.folder !== 'string') {
    return item;
  }
  const { folder, name, ...rest } = item;
  return folder === name ? { name, ...rest } : { name: folder, recordName: name, ...rest };
}

export function libraryKeyedByFolder(data) {
  if (!data || typeof data !== 'object') {
    return data;
  }
  for (const kind of KINDS) {
    if (Array.isArray(data[kind])) {
      data[kind] = data[kind].map(keyedByFolder);
    }
  }
  return data;
}

// The name the card, the detail view and the dialogs show.
export function shownName(item) {
  return typeof item?.recordName === 'string' ? item.recordName : item?.name;
}

export function folderDiffers(item) {
  return typeof item?.recordName === 'string' && item.recordName !== item.name;
}

// The names a project may list the item under: its folder's and, after a rename outside the
// application, the one its record still carries.
export function memberNames(item) {
  return folderDiffers(item) ? [item.name, item.recordName] : [item?.name];
}

// The item once its record carries its folder's name (a rename, "Use the folder's name").
export function withRecordNamed(item, name) {
  const { recordName, ...rest } = item;
  return { ...rest, name };
}
