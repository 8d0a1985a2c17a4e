// Wiring of the page's fixed controls, done once after the first answer of
// start-up. Controls whose behaviour lives in another module call it through
// the action registry.

import { runAction } from './actions.js';
import { hostKind } from './bridge.js';
import { focusCards } from './grid/cards.js';
import { switchPaneSection } from './detail/detail-view.js';
import { stepItem } from './detail/detail-steps.js';
import { elements } from './elements.js';
import { isTextEntry, keyboardAction, takesArrowKeys, viewKeyAction } from './keyboard.js';
import { changeLanguage } from './language.js';
import { changeFolder, chooseFirstFolder, refreshData } from './library/library-loading.js';
import { closeAllModals } from './dialogs/modals.js';
import { state } from './state.js';
import { switchTab } from './navigation/tabs.js';
import { goBack } from './navigation/views.js';

function onClick(target, handler) {
  target?.addEventListener('click', handler);
}

function onClickById(id, handler) {
  onClick(document.getElementById(id), handler);
}

// Clicks on the overlay itself, not on anything inside it.
function onBackdropClick(target, handler) {
  target?.addEventListener('click', (event) => {
    if (event.target === target) {
      handler();
    }
  });
}

function anyDialogOpen() {
  return document.querySelector('.modal-overlay.active, .host-picker') !== null;
}

function handleViewKeys(event) {
  const context = {
    view: state.currentView,
    typing: isTextEntry(event.target),
    arrowsTaken: takesArrowKeys(event.target),
    desktop: hostKind() === 'desktop',
  };
  const action = viewKeyAction(event, context);
  if (action === null || event.defaultPrevented) {
    return false;
  }
  event.preventDefault();
  if (action === 'back') {
    goBack();
  } else if (action === 'historyBack') {
    history.back();
  } else if (action === 'historyForward') {
    history.forward();
  } else {
    stepItem(action === 'nextItem' ? 1 : -1);
  }
  return true;
}

function handleKeydown(event) {
  const viewerOpen = state.lightbox.images.length > 0;
  if (!viewerOpen && !anyDialogOpen() && handleViewKeys(event)) {
    return;
  }
  const action = keyboardAction(event.key, viewerOpen);
  switch (action) {
    case 'closeLightbox':
      runAction('closeLightbox');
      break;
    case 'previousImage':
      runAction('navigateLightbox', -1);
      break;
    case 'nextImage':
      runAction('navigateLightbox', 1);
      break;
    case 'firstImage':
    case 'lastImage':
      // Home and End would otherwise scroll the information panel or the page behind.
      event.preventDefault();
      runAction('showLightboxEnd', action === 'firstImage' ? 'first' : 'last');
      break;
    case 'toggleImageInfo':
      if (!event.ctrlKey && !event.metaKey && !event.altKey) {
        runAction('toggleImageInfo');
      }
      break;
    case 'zoomIn':
    case 'zoomOut':
    case 'zoomFit':
      if (!event.ctrlKey && !event.metaKey && !event.altKey) {
        event.preventDefault();
        runAction('zoomLightbox', action === 'zoomFit' ? 'fit' : action === 'zoomIn' ? 'in' : 'out');
      }
      break;
    case 'closeAllModals':
      closeAllModals();
      break;
    default:
      break;
  }
}

export function setupEventListeners() {
  onClick(elements.selectFolderBtn, () => chooseFirstFolder());
  onClick(elements.changeFolderBtn, () => changeFolder());
  onClick(elements.refreshBtn, () => refreshData());
  onClick(elements.settingsBtn, () => runAction('openSettings'));
  elements.settingsLanguageSelect?.addEventListener('change', (event) => changeLanguage(event.target.value));
  onClick(elements.openRootFolderBtn, () => runAction('openRootFolder'));
  onClick(elements.openRootFolderSettingsBtn, () => runAction('openRootFolder'));
  onClickById('check-updates-btn', () => runAction('manualCheckForUpdates'));
  runAction('initApiKeySettings');
  runAction('initTTSSettings');

  for (const tab of elements.navTabs) {
    onClick(tab, () => switchTab(tab.dataset.tab));
  }
  onClickById('skip-to-cards', () => focusCards());
  onClick(elements.backBtn, () => goBack());
  onClick(elements.projectBackBtn, () => goBack());
  for (const button of elements.paneNavBtns) {
    onClick(button, () => switchPaneSection(button.dataset.section));
  }
  onClick(elements.editProjectBtn, () => runAction('openProjectModal', state.currentItem));
  onClickById('edit-project-locations-btn', () => runAction('openProjectModal', state.currentItem));
  onClickById('open-project-folder-btn', () => runAction('openProjectFolder'));
  onClickById('add-from-detail-btn', () => runAction('openNewModal'));

  for (const button of document.querySelectorAll('.modal-close, .modal-cancel')) {
    onClick(button, () => closeAllModals());
  }
  for (const overlay of document.querySelectorAll('.modal-overlay')) {
    onBackdropClick(overlay, () => closeAllModals());
  }
  onClick(elements.createPersonBtn, () => runAction('createPerson'));
  onClick(elements.createLocationBtn, () => runAction('createLocation'));
  onClick(elements.createProjectBtn, () => runAction('createProject'));
  onClick(elements.openProfileBtn, () => runAction('openProfile'));
  onClick(elements.openPromptGeneratorBtn, () => runAction('openPromptGenerator', 'create'));

  onBackdropClick(elements.lightbox, () => runAction('closeLightbox'));
  onClick(elements.lightbox?.querySelector('.lightbox-close'), () => runAction('closeLightbox'));
  onClick(elements.lightbox?.querySelector('.lightbox-prev'), () => runAction('navigateLightbox', -1));
  onClick(elements.lightbox?.querySelector('.lightbox-next'), () => runAction('navigateLightbox', 1));
  onClickById('lightbox-reveal', () => runAction('revealCurrentImage'));

  // The folder is read at the moment of the click: the centre header's button
  // changes it with every section switch.
  for (const button of document.querySelectorAll('.open-folder-btn')) {
    onClick(button, () => runAction('openFolder', button.dataset.folder));
  }
  for (const button of document.querySelectorAll('.nav-folder-btn')) {
    onClick(button, () => runAction('openCategoryFolder', button.dataset.folder));
  }

  document.addEventListener('keydown', handleKeydown);
}
