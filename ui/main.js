// Entry of the page. This file only wires: each module holds one concern, and
// behaviours that one module triggers in another are provided here through
// the action registry.

import { provideAction } from './actions.js';
import { setupBatchActions } from './organise/batch-actions.js';
import { setupCardShadow } from './grid/card-shadow.js';
import { restoreCardFocus } from './grid/cards.js';
import { showDetailView, switchPaneSection } from './detail/detail-view.js';
import { setupDialogFocus } from './dialogs/dialog-focus.js';
import { setupDragOut } from './detail/drag-out.js';
import { setupDropZoneActions } from './detail/drop-zones.js';
import { setupFolderButtons } from './dialogs/folder-buttons.js';
import { setupFilterRow } from './find/filter-row.js';
import { setupFoundation } from './detail/foundation.js';
import { setupImageFallback } from './thumbnails/image-fallback.js';
import { setupImageViewer } from './viewer/image-viewer.js';
import { setupItemDialogs } from './dialogs/item-dialogs.js';
import { setupLibrarySearch } from './find/library-search.js';
import { setupItemManagement } from './library/item-management.js';
import { redrawChangedLibrary } from './library/library-redraw.js';
import { startLiveLibrary } from './library/live-library.js';
import { showProjectDetailView } from './detail/project-view.js';
import { setupPromptGeneratorDialog } from './dialogs/prompt-generator-dialog.js';
import { setupPromptHistory } from './detail/prompt-history.js';
import { setupSettingsDialog } from './dialogs/settings-dialog.js';
import { askFirst, start } from './startup.js';
import { switchTab } from './navigation/tabs.js';
import { setupUpdateCheck } from './updates/update-check.js';
import { setupUndoShortcut } from './undo/undo.js';
import { setupVideoPlayer } from './detail/video-player.js';
import { noteView } from './navigation/view-history.js';
import { goBack } from './navigation/views.js';
import { setupVoicePanel } from './voice/voice-panel.js';

askFirst();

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
