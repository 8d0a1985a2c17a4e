// Entry of the page. This file only wires: each module holds one concern, and
// behaviours that one module triggers in another are provided here through
// the action registry.

import { provideAction } from './actions.js';
import { setupBatchActions } from './batch-actions.js';
import { setupCardShadow } from './card-shadow.js';
import { restoreCardFocus } from './cards.js';
import { showDetailView, switchPaneSection } from './detail-view.js';
import { setupDialogFocus } from './dialog-focus.js';
import { setupDragOut } from './drag-out.js';
import { setupDropZoneActions } from './drop-zones.js';
import { setupFolderButtons } from './folder-buttons.js';
import { setupFilterRow } from './filter-row.js';
import { setupFoundation } from './foundation.js';
import { setupImageFallback } from './image-fallback.js';
import { setupImageViewer } from './image-viewer.js';
import { setupItemDialogs } from './item-dialogs.js';
import { setupLibrarySearch } from './library-search.js';
import { setupItemManagement } from './item-management.js';
import { redrawChangedLibrary } from './library-redraw.js';
import { startLiveLibrary } from './live-library.js';
import { showProjectDetailView } from './project-view.js';
import { setupPromptGeneratorDialog } from './prompt-generator-dialog.js';
import { setupPromptHistory } from './prompt-history.js';
import { setupSettingsDialog } from './settings-dialog.js';
import { start } from './startup.js';
import { switchTab } from './tabs.js';
import { setupUpdateCheck } from './update-check.js';
import { setupUndoShortcut } from './undo.js';
import { setupVideoPlayer } from './video-player.js';
import { noteView } from './view-history.js';
import { goBack } from './views.js';
import { setupVoicePanel } from './voice-panel.js';

provideAction('switchTab', switchTab);
provideAction('showDetailView', showDetailView);
provideAction('showProjectDetailView', showProjectDetailView);
provideAction('restoreCardFocus', restoreCardFocus);
provideAction('goBack', goBack);
provideAction('switchPaneSection', switchPaneSection);
provideAction('noteView', noteView);
provideAction('libraryChanged', redrawChangedLibrary);

// The page's actions: dialogs, viewer, folders, drops, foundation, settings.
setupCardShadow();
setupImageFallback();
setupDialogFocus();
setupItemDialogs();
setupLibrarySearch();
setupFilterRow();
setupImageViewer();
setupFolderButtons();
setupDropZoneActions();
setupDragOut();
setupFoundation();
setupPromptGeneratorDialog();
setupPromptHistory();
setupSettingsDialog();
setupUpdateCheck();
setupVoicePanel();
setupVideoPlayer();
setupItemManagement();
setupBatchActions();
setupUndoShortcut();

start();
startLiveLibrary();
