// Which prepared thumbnail an image box asks for. The host keeps each library
// image in a few fixed sizes (the longer side in pixels); a box takes the
// smallest one that still covers it on this screen, so the picture is never
// blurred and never decodes far more pixels than it shows. Pure: runs under node.

export const THUMBNAIL_SIZES = Object.freeze([128, 256, 512, 1024]);

export function thumbnailSize(boxCssPixels, devicePixelRatio = 1) {
  const ratio = Number.isFinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
  const box = Number.isFinite(boxCssPixels) && boxCssPixels > 0 ? boxCssPixels : 0;
  const needed = Math.ceil(box * ratio);
  return THUMBNAIL_SIZES.find((size) => size >= needed) ?? THUMBNAIL_SIZES[THUMBNAIL_SIZES.length - 1];
}

export function withThumbnailSize(address, size) {
  return `${address}?thumb=${size}`;
}

// Cards ask for a rendition instead: WebP at exactly the device pixels the box covers,
// rounded up to a multiple of 16, so a card never loads and decodes more than about 1.3
// times its pixels (from 112 device pixels on) and the host keeps few sizes per image.
export const RENDITION_STEP = 16;
export const SMALLEST_RENDITION = 64;
export const LARGEST_RENDITION = 1024;

export function renditionSize(boxCssPixels, devicePixelRatio = 1) {
  const ratio = Number.isFinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
  const box = Number.isFinite(boxCssPixels) && boxCssPixels > 0 ? boxCssPixels : 0;
  const needed = Math.ceil(Math.ceil(box * ratio) / RENDITION_STEP) * RENDITION_STEP;
  return Math.min(LARGEST_RENDITION, Math.max(SMALLEST_RENDITION, needed));
}

export function withRenditionSize(address, size) {
  return `${address}?fit=${size}`;
}

// A picture shown with `object-fit: cover` fills its box and is cropped, so its shorter side
// must cover the box too. A rendition is first asked for at the box's longer side (exact for a
// square picture); once loaded, its own proportions tell whether that falls short, and this
// answers the rendition size that covers the box, or null when the one loaded does (or when it
// was the original, no larger than asked for, so nothing sharper exists).
export function coverRenditionSize(box, natural, askedSize, devicePixelRatio = 1) {
  const ratio = Number.isFinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
  const { width: boxWidth, height: boxHeight } = box ?? {};
  const { width, height } = natural ?? {};
  if (!(boxWidth > 0 && boxHeight > 0 && width > 0 && height > 0)) {
    return null;
  }
  const longest = Math.max(width, height);
  if (longest < askedSize) {
    return null;
  }
  const scale = Math.max((boxWidth * ratio) / width, (boxHeight * ratio) / height);
  if (scale <= 1.02 || askedSize >= LARGEST_RENDITION) {
    return null;
  }
  return renditionSize((longest * scale) / ratio, ratio);
}
