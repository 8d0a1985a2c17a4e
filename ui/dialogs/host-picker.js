// The page's own folder and file picker, for a host that cannot show the system's dialog
// (the page in a browser). It browses the serving machine through a directory listing the
// bridge lends it and yields one absolute path, or null when cancelled. Only bridge.js uses
// it. Built with DOM calls and textContent: file names never become markup.
//
// Keyboard: arrows move through the list, Enter opens the marked folder or chooses the
// marked file (with nothing marked it chooses the folder shown), Backspace goes up,
// Escape cancels. Enter in the path field goes to the typed folder.

const TEXTS = {
  en: {
    folderTitle: 'Choose a folder',
    fileTitle: 'Choose a file',
    chooseFolder: 'Choose this folder',
    chooseFile: 'Choose',
    cancel: 'Cancel',
    up: 'Parent folder',
    empty: 'This folder is empty',
    path: 'Folder',
  },
  de: {
    folderTitle: 'Ordner wählen',
    fileTitle: 'Datei wählen',
    chooseFolder: 'Diesen Ordner wählen',
    chooseFile: 'Wählen',
    cancel: 'Abbrechen',
    up: 'Übergeordneter Ordner',
    empty: 'Dieser Ordner ist leer',
    path: 'Ordner',
  },
};

function pickerTexts() {
  const language = (globalThis.document?.documentElement?.lang ?? '').slice(0, 2).toLowerCase();
  return TEXTS[language] ?? TEXTS.en;
}

// --- pure parts ------------------------------------------------------------------------

export function matchesExtensions(name, extensions) {
  if (!extensions || extensions.length === 0) {
    return true;
  }
  const dot = name.lastIndexOf('.');
  if (dot <= 0) {
    return false;
  }
  const extension = name.slice(dot + 1).toLowerCase();
  return extensions.some((wanted) => String(wanted).replace(/^\./, '').toLowerCase() === extension);
}

// What the list shows for a listing: the way up first, then folders, then (choosing a
// file) the files the filter lets through.
export function pickerRows(listing, mode, extensions) {
  const rows = [];
  if (listing.parent) {
    rows.push({ kind: 'parent', name: '..', path: listing.parent });
  }
  for (const entry of listing.entries ?? []) {
    const path = joinPath(listing.path, entry.name);
    if (entry.isDirectory) {
      rows.push({ kind: 'folder', name: entry.name, path });
    } else if (mode === 'file' && matchesExtensions(entry.name, extensions)) {
      rows.push({ kind: 'file', name: entry.name, path });
    }
  }
  return rows;
}

export function joinPath(folder, name) {
  return folder.endsWith('/') ? `${folder}${name}` : `${folder}/${name}`;
}

// --- the dialog ------------------------------------------------------------------------

let lastFolder = '';

function element(tag, style = {}, text = '') {
  const node = document.createElement(tag);
  Object.assign(node.style, style);
  if (text) {
    node.textContent = text;
  }
  return node;
}

function button(label, primary) {
  return element('button', {
    padding: '8px 16px',
    borderRadius: '8px',
    border: primary ? 'none' : '1px solid #b8b8b8',
    background: primary ? 'var(--gold, #fdb707)' : 'transparent',
    color: primary ? 'var(--navy, #10264f)' : 'inherit',
    fontWeight: primary ? '600' : '400',
    cursor: 'pointer',
  }, label);
}

export function showHostPicker({ mode = 'folder', listDirectory, filterName = '', extensions = [] }) {
  const texts = pickerTexts();
  const previousFocus = document.activeElement;

  const overlay = element('div', {
    position: 'fixed',
    inset: '0',
    background: 'rgba(0, 0, 0, 0.5)',
    display: 'flex',
    alignItems: 'center',
    justifyContent: 'center',
    zIndex: '100000',
  });
  overlay.className = 'host-picker';
  const dialog = element('div', {
    background: 'var(--white, #fff)',
    color: 'var(--dark, #261f23)',
    borderRadius: '12px',
    boxShadow: '0 8px 32px rgba(0, 0, 0, 0.35)',
    width: 'min(640px, 92vw)',
    maxHeight: '80vh',
    display: 'flex',
    flexDirection: 'column',
    gap: '10px',
    padding: '18px',
    boxSizing: 'border-box',
    fontFamily: 'inherit',
  });
  dialog.setAttribute('role', 'dialog');
  dialog.setAttribute('aria-modal', 'true');
  const title = element('h2', { margin: '0', fontSize: '1.2em' }, mode === 'file' ? texts.fileTitle : texts.folderTitle);
  title.id = 'host-picker-title';
  dialog.setAttribute('aria-labelledby', title.id);

  const pathField = element('input', {
    width: '100%',
    boxSizing: 'border-box',
    padding: '6px 8px',
    fontFamily: 'var(--font-mono, monospace)',
    borderRadius: '6px',
    border: '1px solid #b8b8b8',
  });
  pathField.type = 'text';
  pathField.setAttribute('aria-label', texts.path);
  pathField.className = 'host-picker-path';

  const filterLine = element('div', { fontSize: '0.85em', opacity: '0.75' });
  if (mode === 'file' && extensions.length > 0) {
    filterLine.textContent = `${filterName || ''} (${extensions.map((extension) => `*.${extension}`).join(', ')})`.trim();
  }

  const list = element('div', {
    flex: '1 1 auto',
    minHeight: '200px',
    overflowY: 'auto',
    border: '1px solid #e5e5e5',
    borderRadius: '8px',
    padding: '4px 0',
    outline: 'none',
  });
  list.setAttribute('role', 'listbox');
  list.tabIndex = 0;
  list.className = 'host-picker-list';

  const errorLine = element('div', { color: '#b00020', fontSize: '0.9em', minHeight: '1.2em' });
  errorLine.setAttribute('role', 'alert');
  errorLine.className = 'host-picker-error';

  const buttons = element('div', { display: 'flex', justifyContent: 'flex-end', gap: '8px' });
  const cancelButton = button(texts.cancel, false);
  cancelButton.className = 'host-picker-cancel';
  const chooseButton = button(mode === 'file' ? texts.chooseFile : texts.chooseFolder, true);
  chooseButton.className = 'host-picker-choose';
  buttons.append(cancelButton, chooseButton);

  dialog.append(title, pathField, filterLine, list, errorLine, buttons);
  overlay.append(dialog);

  let listing = null;
  let rows = [];
  let marked = -1;
  let loads = 0;

  return new Promise((resolve) => {
    function close(result) {
      overlay.remove();
      if (listing) {
        lastFolder = listing.path;
      }
      if (previousFocus && typeof previousFocus.focus === 'function') {
        previousFocus.focus();
      }
      resolve(result);
    }

    function updateChooseButton() {
      chooseButton.disabled = mode === 'file' ? rows[marked]?.kind !== 'file' : listing === null;
      chooseButton.style.opacity = chooseButton.disabled ? '0.5' : '1';
    }

    function mark(index) {
      marked = rows.length === 0 ? -1 : Math.max(-1, Math.min(index, rows.length - 1));
      list.querySelectorAll('[role="option"]').forEach((option, position) => {
        const selected = position === marked;
        option.setAttribute('aria-selected', String(selected));
        option.style.background = selected ? 'var(--gold-soft, rgba(253, 183, 7, 0.15))' : 'transparent';
        if (selected) {
          option.scrollIntoView?.({ block: 'nearest' });
        }
      });
      updateChooseButton();
    }

    function render() {
      list.replaceChildren();
      pathField.value = listing.path;
      rows = pickerRows(listing, mode, extensions);
      rows.forEach((row, index) => {
        const option = element('div', { padding: '5px 12px', cursor: 'pointer', whiteSpace: 'nowrap', overflow: 'hidden', textOverflow: 'ellipsis' });
        option.setAttribute('role', 'option');
        option.dataset.kind = row.kind;
        const icon = row.kind === 'file' ? '📄' : row.kind === 'parent' ? '⬆' : '📁';
        option.textContent = `${icon} ${row.kind === 'parent' ? texts.up : row.name}`;
        option.addEventListener('click', () => {
          mark(index);
          list.focus();
        });
        option.addEventListener('dblclick', () => activate(index));
        list.append(option);
      });
      if (rows.every((row) => row.kind === 'parent')) {
        list.append(element('div', { padding: '5px 12px', opacity: '0.6' }, texts.empty));
      }
      mark(-1);
    }

    async function open(path) {
      const load = ++loads;
      try {
        const answer = await listDirectory(path);
        if (load !== loads) {
          return;
        }
        listing = answer;
        errorLine.textContent = '';
        render();
      } catch (error) {
        if (load !== loads) {
          return;
        }
        if (!listing && path !== '') {
          open('');
          return;
        }
        errorLine.textContent = typeof error === 'string' ? error : String(error?.message ?? error);
        if (listing) {
          pathField.value = listing.path;
        }
        updateChooseButton();
      }
    }

    function activate(index) {
      const row = rows[index];
      if (!row) {
        if (mode === 'folder' && listing) {
          close(listing.path);
        }
        return;
      }
      if (row.kind === 'file') {
        close(row.path);
      } else {
        open(row.path);
      }
    }

    overlay.addEventListener('keydown', (event) => {
      if (event.key === 'Escape') {
        event.preventDefault();
        close(null);
      } else if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
        event.preventDefault();
        mark(marked + (event.key === 'ArrowDown' ? 1 : -1));
        list.focus();
      } else if (event.key === 'Enter' && event.target === pathField) {
        event.preventDefault();
        open(pathField.value.trim());
      } else if (event.key === 'Enter' && event.target === list) {
        event.preventDefault();
        activate(marked);
      } else if (event.key === 'Backspace' && event.target === list && listing?.parent) {
        event.preventDefault();
        open(listing.parent);
      } else if (event.key === 'Tab') {
        // Focus stays inside the dialog while it is open.
        const stops = [pathField, list, cancelButton, chooseButton].filter((stop) => !stop.disabled);
        const position = stops.indexOf(document.activeElement);
        event.preventDefault();
        const next = (position + (event.shiftKey ? -1 : 1) + stops.length) % stops.length;
        stops[next].focus();
      }
    });
    overlay.addEventListener('click', (event) => {
      if (event.target === overlay) {
        close(null);
      }
    });
    cancelButton.addEventListener('click', () => close(null));
    chooseButton.addEventListener('click', () => {
      if (mode === 'file') {
        activate(marked);
      } else if (listing) {
        close(listing.path);
      }
    });

    document.body.append(overlay);
    updateChooseButton();
    list.focus();
    open(lastFolder);
  });
}
