// What a media player's time label and slider show, from the element's
// currentTime, duration and ended flag, kept apart from the DOM so it runs
// under node.
//
// Both times are rounded the same way, and the position is never shown past
// the length: WebKit's GStreamer backend may report a length a little shorter
// than what it then plays (an MP3's length is an estimate from its first
// frames), so a played position beyond it means the length was too short.
// A length not known yet (NaN before the metadata arrives) or without an end
// (Infinity for a stream) reads as dashes, never as 0:00.

export const UNKNOWN_CLOCK = '–:––';

function knownLength(duration) {
  return Number.isFinite(duration) && duration > 0;
}

function wholeSeconds(seconds) {
  return Number.isFinite(seconds) && seconds > 0 ? Math.round(seconds) : 0;
}

export function clockText(seconds) {
  const whole = wholeSeconds(seconds);
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`;
}

// The length to show and measure against: the reported one, stretched to the
// position when playback went past it or ended there.
function shownLength(currentTime, duration, ended) {
  if (!knownLength(duration)) {
    return ended && knownLength(currentTime) ? currentTime : null;
  }
  return Number.isFinite(currentTime) && currentTime > duration ? currentTime : duration;
}

export function mediaTimeText(currentTime, duration, ended = false) {
  const length = shownLength(currentTime, duration, ended);
  if (length === null) {
    return `${clockText(currentTime)} / ${UNKNOWN_CLOCK}`;
  }
  const position = ended ? length : Math.min(Number.isFinite(currentTime) ? currentTime : 0, length);
  return `${clockText(position)} / ${clockText(length)}`;
}

// The slider's value from 0 to 100; 0 while the length is unknown.
export function playedPercent(currentTime, duration, ended = false) {
  const length = shownLength(currentTime, duration, ended);
  if (length === null) {
    return 0;
  }
  if (ended) {
    return 100;
  }
  const position = Number.isFinite(currentTime) && currentTime > 0 ? currentTime : 0;
  return Math.min(100, (position / length) * 100);
}
