// The operating system's name as the update check reports it.

export function osFromPlatform(platform) {
  const name = String(platform ?? '').toLowerCase();
  if (name.includes('mac')) {
    return 'macos';
  }
  if (name.includes('win')) {
    return 'windows';
  }
  if (name.includes('linux')) {
    return 'linux';
  }
  return 'unknown';
}

export function getOS() {
  return osFromPlatform(globalThis.navigator?.platform);
}
