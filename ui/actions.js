// The page's action registry. Behaviours that live in other modules (dialogs,
// image viewer, drop zones, foundation section, voice panel, settings) are
// provided here by name and called by name, so the modules that trigger them
// need not import them, and opening one view from another needs no import
// cycle. An action nobody has provided yet does nothing.

export const ACTION_NAMES = Object.freeze([
  // views (provided by main.js from this page's own modules)
  'switchTab',
  'showDetailView',
  'showProjectDetailView',
  'restoreCardFocus',
  'goBack',
  'switchPaneSection',
  'noteView',
  // search: draw the matches again once prompts read from images have arrived
  'refreshSearchResults',
  // search: show a tab's cards found by one query (the image viewer's "more like this" links)
  'searchLibraryFor',
  // the library in state.data changed (on disk, or by a rename or trash): one redraw in place
  'libraryChanged',
  // item dialogs
  'openNewModal',
  'openProjectModal',
  'createPerson',
  'createLocation',
  'createProject',
  'openProfile',
  'openPromptGenerator',
  // image viewer, folders, drops
  'openLightbox',
  'closeLightbox',
  'navigateLightbox',
  'showLightboxEnd',
  'revealCurrentImage',
  'toggleImageInfo',
  'zoomLightbox',
  'openRootFolder',
  'openCategoryFolder',
  'openProjectFolder',
  'openFolder',
  'setupDropZones',
  'makeImagesDraggable',
  // foundation section
  'renderFoundationMode',
  'setupFoundationEventListeners',
  'applyKindTexts',
  // voice panel and speech
  'initAudioPlayer',
  'setupVoiceEventListeners',
  'updateVoiceSectionVisibility',
  'initApiKeySettings',
  'initTTSSettings',
  // settings and update check
  'openSettings',
  'showFolderChangeNote',
  'manualCheckForUpdates',
  'checkForUpdates',
  // the project view's video player
  'openVideo',
  'closeVideoPlayer',
]);

const providers = new Map();

function checkName(name) {
  if (!ACTION_NAMES.includes(name)) {
    throw new Error(`Unknown page action: ${name}`);
  }
}

export function provideAction(name, handler) {
  checkName(name);
  if (typeof handler !== 'function') {
    throw new TypeError(`Page action ${name} needs a function`);
  }
  providers.set(name, handler);
}

export function hasAction(name) {
  return providers.has(name);
}

// Returns whatever the provider returns (a promise for async work), or
// undefined when the action is not provided.
export function runAction(name, ...args) {
  checkName(name);
  const handler = providers.get(name);
  return handler ? handler(...args) : undefined;
}

// For tests: forget every provider.
export function clearActions() {
  providers.clear();
}
