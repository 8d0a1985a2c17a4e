// The parts of a large library name the asset URL of their category folder once (`base`)
// and send each media URL below it without it: most of every URL is that base, so a part is
// a fraction of the size. Here the records get their whole URLs back before the page keeps
// them. A URL the host sent whole begins with the asset scheme; one sent below the base
// never does, as its first piece (the item's folder name, percent-encoded) holds no "/".
// Pure: loads under node.

// The record keys whose values are media URLs (library/snapshot_urls.h names the same).
const MEDIA_URL_KEYS = Object.freeze(['heroImage', 'angles', 'shots', 'voiceFiles', 'foundation']);
const WHOLE_URL = 'asset://';

function wholeUrl(url, base) {
  return typeof url === 'string' && !url.startsWith(WHOLE_URL) ? base + url : url;
}

// The record with every media URL whole; the record itself when there is no base.
export function withWholeMediaUrls(record, base) {
  if (typeof base !== 'string' || base === '' || !record || typeof record !== 'object') {
    return record;
  }
  const whole = { ...record };
  for (const key of MEDIA_URL_KEYS) {
    const value = whole[key];
    if (Array.isArray(value)) {
      whole[key] = value.map((url) => wholeUrl(url, base));
    } else if (typeof value === 'string') {
      whole[key] = wholeUrl(value, base);
    }
  }
  return whole;
}
