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
