// The detail view of a project: title, shots, videos and its member tags.

import { runAction } from '../actions.js';
import { elements } from '../elements.js';
import { showItemLabels } from './item-labels.js';
import { renderGalleryWithDrag, renderTagsClickable, renderVideosList } from './galleries.js';
import { showItemTitle } from './item-title.js';
import { listOrEmpty, withType } from '../library/library-model.js';
import { state } from '../state.js';
import { showView } from '../navigation/views.js';

export function showProjectDetailView(project) {
  state.currentView = 'project-detail';
  state.currentItem = withType(project, 'projekte');

  runAction('closeVideoPlayer');
  showView('project-detail');
  renderProjectContent(project);
}

// The open project after it changed on disk; a playing video keeps playing.
export function refreshProjectView(project) {
  state.currentItem = withType(project, 'projekte');
  renderProjectContent(project);
}

function renderProjectContent(project) {
  showItemTitle(elements.projectTitle, document.getElementById('use-project-folder-name-btn'), project);
  showItemLabels('project-labels', project);
  renderGalleryWithDrag(elements.projectShotsGallery, listOrEmpty(project.shots));
  renderVideosList(listOrEmpty(project.videos));
  renderTagsClickable(elements.projectPersonsTags, listOrEmpty(project.personen), 'personen');
  renderTagsClickable(elements.projectLocationsTags, listOrEmpty(project.orte), 'orte');
  runAction('noteView');
}
