import { greeting } from './lib/greeting.js';

document.getElementById('module-state').textContent = greeting();
window.droppedFiles = [];
window.addEventListener('figurarium-files-dropped', (event) => {
  window.droppedFiles.push(event.detail);
});
window.libraryChanges = [];
window.addEventListener('figurarium-library-changed', (event) => {
  window.libraryChanges.push(event.detail);
});
window.fixtureReady = true;
