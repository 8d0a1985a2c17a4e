// Play/pause, position and length for one <audio> or <video> element, on the
// page's own controls: a button, a slider from 0 to 100 and a time label. The
// button follows what the element really does, so a refused or ended playback
// never leaves it showing "pause".

import { t } from './i18n.js';
import { formatDuration, progressPercent, seekPosition } from './voice-sheet.js';

export const PLAY_SYMBOL = '▶';
export const PAUSE_SYMBOL = '⏸';

function showPlaying(button, playing) {
  button.textContent = playing ? PAUSE_SYMBOL : PLAY_SYMBOL;
  button.setAttribute('aria-label', t(playing ? 'pauseMedia' : 'playMedia'));
}

// Returns a function that starts or pauses the element, as the button does.
export function bindMediaControls(media, { button, slider, timeLabel, onPlay }) {
  const showTime = () => {
    if (slider) {
      slider.value = String(progressPercent(media.currentTime, media.duration));
    }
    if (timeLabel) {
      timeLabel.textContent = `${formatDuration(media.currentTime)} / ${formatDuration(media.duration)}`;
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
  media.addEventListener('ended', () => showPlaying(button, false));
  for (const event of ['timeupdate', 'loadedmetadata', 'durationchange', 'seeked', 'emptied']) {
    media.addEventListener(event, showTime);
  }
  slider?.addEventListener('input', () => {
    const position = seekPosition(slider.value, media.duration);
    if (position !== null) {
      media.currentTime = position;
    }
  });
  showTime();
  return toggle;
}
