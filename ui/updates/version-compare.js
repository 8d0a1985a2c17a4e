// Version comparison for the update check. Pure: loads under node.

// A part that is not a plain number ("0-beta", "", "x") counts as 0, so a
// pre-release tag never makes a version look newer than its release.
function versionParts(version) {
  return String(version ?? '')
    .split('.')
    .map((part) => (/^\d+$/.test(part.trim()) ? Number(part.trim()) : 0));
}

// True when `latest` is a higher version than `current`, comparing the
// dot-separated parts as numbers; a missing trailing part counts as 0.
export function isNewerVersion(latest, current) {
  const latestParts = versionParts(latest);
  const currentParts = versionParts(current);
  const length = Math.max(latestParts.length, currentParts.length);
  for (let index = 0; index < length; index += 1) {
    const latestPart = latestParts[index] ?? 0;
    const currentPart = currentParts[index] ?? 0;
    if (latestPart !== currentPart) {
      return latestPart > currentPart;
    }
  }
  return false;
}
