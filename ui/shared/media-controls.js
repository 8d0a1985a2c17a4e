// Play/pause, position and length for one <audio> or <video> element, on the
// page's own controls: a button, a slider from 0 to 100 and a time label. The
// button follows what the element really does, so a refused or ended playback
// never leaves it showing "pause"; a file the element cannot play says so in
// place of the time, with the controls disabled, instead of a dead 0:00.

import { t } from '../i18n.js';
import { mediaTimeText, playedPercent } from './media-time.js';
import { seekPosition } from '../voice/voice-sheet.js';

export const PLAY_SYMBOL = '▶';
export const PAUSE_SYMBOL = '⏸';

function showPlaying(button, playing) {
  button.textContent = playing ? PAUSE_SYMBOL : PLAY_SYMBOL;
  button.setAttribute('aria-label', t(playing ? 'pauseMedia' : 'playMedia'));
}

// Returns a function that starts or pauses the element, as the button does.
function showUnplayable(controls, unplayable) {
  const { button, slider, timeLabel } = controls;
  button.disabled = unplayable;
  if (slider) {
    slider.disabled = unplayable;
  }
  if (timeLabel) {
    timeLabel.classList.toggle('media-error', unplayable);
    // Marked for the page's translation pass, so a language switch rewrites it.
    if (unplayable) {
      timeLabel.dataset.i18n = 'mediaUnplayable';
      timeLabel.textContent = t('mediaUnplayable');
    } else {
      delete timeLabel.dataset.i18n;
    }
  }
}

export function bindMediaControls(media, { button, slider, timeLabel, onPlay }) {
  const showTime = () => {
    if (media.error) {
      return;
    }
    if (slider) {
      slider.value = String(playedPercent(media.currentTime, media.duration, media.ended));
    }
    if (timeLabel) {
      timeLabel.textContent = mediaTimeText(media.currentTime, media.duration, media.ended);
    }
  };
  const toggle = () => {
    if (media.paused || media.ended) {
      media.play()?.catch?.((error) => console.warn('bindMediaControls: playback refused:', error));
    } else {
      media.pause();
    }
  };
  showPlaying(button, false);
  button.addEventListener('click', toggle);
  media.addEventListener('play', () => {
    showPlaying(button, true);
    onPlay?.(media);
  });
  media.addEventListener('pause', () => showPlaying(button, false));
  media.addEventListener('ended', () => {
    showPlaying(button, false);
    showTime();
  });
  media.addEventListener('error', () => {
    console.warn('bindMediaControls: cannot play', media.currentSrc, media.error?.code, media.error?.message);
    showPlaying(button, false);
    showUnplayable({ button, slider, timeLabel }, true);
  });
  // Another file loading into the same element (the project's video player) starts afresh.
  media.addEventListener('loadstart', () => {
    showUnplayable({ button, slider, timeLabel }, false);
    showTime();
  });
  for (const event of ['timeupdate', 'loadedmetadata', 'durationchange', 'seeked', 'emptied']) {
    media.addEventListener(event, showTime);
  }
  slider?.addEventListener('input', () => {
    const position = seekPosition(slider.value, media.duration);
    if (position !== null) {
      media.currentTime = position;
    }
  });
  if (media.error) {
    showUnplayable({ button, slider, timeLabel }, true);
  } else {
    showTime();
  }
  return toggle;
}
