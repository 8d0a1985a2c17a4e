// What the page says about thumbnails the host is still making. Pure: the
// lookup of texts is handed in, so this runs under node.

// The host's progress answer is { done, total, failed }; anything else means
// there is nothing to report.
export function isPreparing(progress) {
  if (!progress || typeof progress !== 'object') {
    return false;
  }
  const { done, total, failed } = progress;
  if (![done, total, failed].every((value) => Number.isInteger(value) && value >= 0)) {
    return false;
  }
  return done + failed < total;
}

export function progressText(progress, translate) {
  if (!isPreparing(progress)) {
    return null;
  }
  return translate('preparingThumbnails')
    .replace('{done}', String(progress.done + progress.failed))
    .replace('{total}', String(progress.total));
}

// Hero images of the items, each once, in list order.
export function heroImages(items) {
  const seen = new Set();
  for (const item of Array.isArray(items) ? items : []) {
    const url = item?.heroImage;
    if (typeof url === 'string' && url !== '') {
      seen.add(url);
    }
  }
  return [...seen];
}
