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

// Cards ask for a rendition instead: WebP filling exactly the device pixels of the box (the
// host crops it about the centre, as the card's cover does), each side rounded up to a
// multiple of 16, so a card never loads and decodes more than about 1.3 times its pixels
// (from 112 device pixels on) and the host keeps few sizes per image.
export const RENDITION_STEP = 16;
export const SMALLEST_RENDITION = 64;
export const LARGEST_RENDITION = 1024;

export function renditionSize(boxCssPixels, devicePixelRatio = 1) {
  const ratio = Number.isFinite(devicePixelRatio) && devicePixelRatio > 0 ? devicePixelRatio : 1;
  const box = Number.isFinite(boxCssPixels) && boxCssPixels > 0 ? boxCssPixels : 0;
  const needed = Math.ceil(Math.ceil(box * ratio) / RENDITION_STEP) * RENDITION_STEP;
  return Math.min(LARGEST_RENDITION, Math.max(SMALLEST_RENDITION, needed));
}

export function renditionBox(widthCssPixels, heightCssPixels, devicePixelRatio = 1) {
  return { width: renditionSize(widthCssPixels, devicePixelRatio), height: renditionSize(heightCssPixels, devicePixelRatio) };
}

export function withRenditionBox(address, box) {
  return `${address}?fit=${box.width}x${box.height}`;
}
