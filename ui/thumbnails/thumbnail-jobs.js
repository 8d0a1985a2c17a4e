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

// `formatNumber` writes the counts as the page's language does ("1,000", "1.000").
export function progressText(progress, translate, formatNumber = String) {
  if (!isPreparing(progress)) {
    return null;
  }
  return translate('preparingThumbnails')
    .replace('{done}', formatNumber(progress.done + progress.failed))
    .replace('{total}', formatNumber(progress.total));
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
