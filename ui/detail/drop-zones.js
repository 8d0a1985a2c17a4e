// The galleries that take images dropped from the file manager and copy them
// into the item's folder. The desktop host hands over the dropped files'
// absolute paths; a browser only gives their bytes, which the HTTP host
// uploads into the folder with the same rules as the copy.

import { provideAction } from '../actions.js';
import { hasBridge, hostKind, invoke, onFilesDropped, uploadFiles } from '../bridge.js';
import { refreshDetailView } from './detail-view.js';
import { baseName, copyOutcomeTexts, copyReport, dropSummaryText, isImageFile, isImagePath } from './dropped-files.js';
import { errorText } from '../shared/error-text.js';
import { t } from '../i18n.js';
import { refreshData } from '../library/library-loading.js';
import { dropTargetFolderPath } from '../library/library-paths.js';
import { refreshProjectView } from './project-view.js';
import { state } from '../state.js';
import { showToast } from '../shared/toast.js';

const DROP_ZONES = Object.freeze([
  { id: 'angles-gallery', folderType: 'angles' },
  { id: 'shots-gallery', folderType: 'shots' },
  { id: 'project-shots-gallery', folderType: 'project-shots' },
]);

export function getTargetFolderPath(folderType) {
  if (!state.currentItem || !state.rootFolder) {
    return null;
  }
  return dropTargetFolderPath(state.rootFolder, state.currentItem, folderType);
}

function isShown(item) {
  const shown = state.currentItem;
  return state.currentView !== 'home' && shown?.type === item.type && shown?.name === item.name;
}

// The item is taken at the moment of the drop and looked up again by kind and
// name in the fresh library. Its view is drawn anew where it stands (the
// section dropped into stays) while it is still the one shown.
async function showAfterCopy(item) {
  await refreshData();
  const fresh = (state.data[item.type] ?? []).find((candidate) => candidate.name === item.name);
  if (!fresh || !isShown(item)) {
    return;
  }
  if (item.type === 'projekte') {
    refreshProjectView(fresh);
  } else {
    refreshDetailView(fresh, item.type);
  }
}

// Every drop is answered with what it did: the files added, and those left out for not
// being pictures, by name.
async function copyIntoZone(folderType, count, notImages, copy) {
  const item = state.currentItem;
  if (!item || !hasBridge()) {
    return;
  }
  if (count === 0) {
    showToast(dropSummaryText(0, notImages, t));
    return;
  }
  const targetFolder = getTargetFolderPath(folderType);
  if (!targetFolder) {
    return;
  }
  let report;
  try {
    report = copyReport(await copy(targetFolder));
    console.log(`setupDropZone: ${report.copied} file(s) copied to ${targetFolder}`);
  } catch (error) {
    alert(`${t('errorCopyingFiles')}: ${errorText(error)}`);
    return;
  }
  // Skipped files are named with their reason; files whose name was taken were stored
  // under a numbered one, the existing file kept.
  const { error, notice } = copyOutcomeTexts(report, count, t);
  if (error) {
    alert(error);
  }
  const summary = dropSummaryText(report.copied, notImages, t);
  showToast(notice ? `${summary}. ${notice}` : summary);
  await showAfterCopy(item);
}

function dropBytes(folderType, fileList) {
  const files = [...fileList];
  if (files.length === 0) {
    return;
  }
  const images = files.filter(isImageFile);
  const notImages = files.filter((file) => !isImageFile(file)).map((file) => file.name);
  copyIntoZone(folderType, images.length, notImages, (targetFolder) => uploadFiles(targetFolder, images));
}

function dropPaths(folderType, paths) {
  if (paths.length === 0) {
    return;
  }
  const images = paths.filter(isImagePath);
  const notImages = paths.filter((path) => !isImagePath(path)).map(baseName);
  copyIntoZone(folderType, images.length, notImages, (targetFolder) =>
    invoke('copy_files_to_folder', { files: images, targetFolder }),
  );
}

export function setupDropZone(element, folderType) {
  // Marks the zone as taking drops, for the styles and for whoever waits for it.
  element.dataset.dropZone = folderType;
  element.addEventListener('dragover', (event) => {
    event.preventDefault();
    event.stopPropagation();
    element.classList.add('drag-over');
  });
  element.addEventListener('dragleave', (event) => {
    event.preventDefault();
    event.stopPropagation();
    element.classList.remove('drag-over');
  });
  element.addEventListener('drop', (event) => {
    event.preventDefault();
    event.stopPropagation();
    element.classList.remove('drag-over');
    // The desktop host delivers the same drop with its files' paths.
    if (hostKind() !== 'desktop') {
      dropBytes(folderType, event.dataTransfer?.files ?? []);
    }
  });
}

// The desktop host reports where the files were dropped; the zone under that
// point, if any, takes them. A hidden gallery is never under the point.
function zoneAtPoint(x, y) {
  const target = document.elementFromPoint(x, y);
  for (const zone of DROP_ZONES) {
    const element = document.getElementById(zone.id);
    if (element && target && element.contains(target)) {
      return zone;
    }
  }
  return null;
}

export function setupDropZones() {
  for (const zone of DROP_ZONES) {
    const element = document.getElementById(zone.id);
    if (element) {
      setupDropZone(element, zone.folderType);
    }
  }
  if (hostKind() === 'desktop') {
    onFilesDropped((paths, { x, y }) => {
      for (const zone of DROP_ZONES) {
        document.getElementById(zone.id)?.classList.remove('drag-over');
      }
      const zone = zoneAtPoint(x, y);
      if (zone) {
        dropPaths(zone.folderType, paths);
      }
    });
  }
}

// Start-up sets the drop zones up shortly after the page has come to life.
export function setupDropZoneActions() {
  provideAction('setupDropZones', setupDropZones);
}
