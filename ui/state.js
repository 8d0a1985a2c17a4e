// The page's one state object. Every module reads and writes this same object;
// the library in `data` is replaced by each scan and patched by the page's own
// changes (new items, edited prompts).

export const ITEM_KINDS = Object.freeze(['personen', 'orte', 'projekte']);

export function isItemKind(value) {
  return ITEM_KINDS.includes(value);
}

export function createEmptyLibrary() {
  return { personen: [], orte: [], projekte: [] };
}

export function createInitialState() {
  return {
    // True from the first paint until the first scan (or the welcome screen, or
    // the demo library) is in place.
    libraryLoading: true,
    // While start-up brings in the rest of a library whose first cards show already:
    // { counts, places }, how many items of each kind the whole holds and where the items
    // come stand in its order (library-parts.js); null once it is whole.
    libraryArriving: null,
    currentTab: 'personen',
    currentView: 'home',
    currentItem: null,
    // The detail view's section ('foundation', 'angles', ...).
    currentSection: null,
    editingProject: null,
    rootFolder: null,
    latestVersion: null,
    promptGenerator: null,
    voiceGenerator: null,
    voiceData: null,
    // The message when the current character's voice sheet could not be read; while it
    // is set the panel offers no form, so nothing can overwrite the file.
    voiceSheetError: null,
    audioElement: null,
    isPlaying: false,
    data: createEmptyLibrary(),
    lightbox: { images: [], currentIndex: 0 },
  };
}

export const state = createInitialState();
