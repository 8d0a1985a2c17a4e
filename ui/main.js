// Entry of the page. This file only wires: each module holds one concern, and
// behaviours that one module triggers in another are provided here through
// the action registry.

import { provideAction } from './actions.js';
import { showDetailView } from './detail-view.js';
import { showProjectDetailView } from './project-view.js';
import { start } from './startup.js';
import { switchTab } from './tabs.js';
import { setupVoicePanel } from './voice-panel.js';

provideAction('switchTab', switchTab);
provideAction('showDetailView', showDetailView);
provideAction('showProjectDetailView', showProjectDetailView);
setupVoicePanel();

start();
