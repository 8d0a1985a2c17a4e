// The project view's video player: a click on a video tile plays that video in
// the page, with play/pause, position and a slider to seek. Videos load
// through the host's media address, which honours Range in both hosts.

import { provideAction } from '../actions.js';
import { mediaSrc } from '../bridge.js';
import { t } from '../i18n.js';
import { assetUrlFromPath, projectVideoPath } from '../library/library-paths.js';
import { bindMediaControls } from '../shared/media-controls.js';
import { state } from '../state.js';

function byId(id) {
  return document.getElementById(id);
}

function player() {
  return byId('video-player-media');
}

export function openVideo(project, videoName) {
  const media = player();
  if (!media || !project || !state.rootFolder) {
    return;
  }
  const assetUrl = assetUrlFromPath(projectVideoPath(state.rootFolder, project.name, videoName));
  media.src = mediaSrc(assetUrl);
  const title = byId('video-title');
  if (title) {
    title.textContent = videoName;
  }
  byId('video-progress')?.setAttribute('aria-label', t('playbackPosition'));
  byId('video-close-btn')?.setAttribute('aria-label', t('closeVideo'));
  byId('video-player')?.classList.remove('hidden');
  media.play()?.catch?.((error) => console.warn('openVideo: playback refused:', error));
}

// Stops the video and lets go of its file, so nothing keeps loading.
export function closeVideoPlayer() {
  const media = player();
  if (media) {
    media.pause();
    media.removeAttribute('src');
    media.load();
  }
  byId('video-player')?.classList.add('hidden');
}

export function setupVideoPlayer() {
  provideAction('openVideo', openVideo);
  provideAction('closeVideoPlayer', closeVideoPlayer);
  const media = player();
  const button = byId('video-play-btn');
  if (!media || !button) {
    return;
  }
  bindMediaControls(media, { button, slider: byId('video-progress'), timeLabel: byId('video-time') });
  byId('video-close-btn')?.addEventListener('click', closeVideoPlayer);
}
