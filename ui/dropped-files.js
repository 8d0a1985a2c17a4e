// Which dropped files count as images. Pure: loads under node.

const IMAGE_NAME = /\.(png|jpe?g|gif|webp|bmp)$/i;

// The web view does not always report a MIME type (a ".JPG" from some file
// managers comes without one), so the name decides as well.
export function isImageFile(file) {
  const type = typeof file?.type === 'string' ? file.type : '';
  const name = typeof file?.name === 'string' ? file.name : '';
  return type.startsWith('image/') || IMAGE_NAME.test(name);
}

// For drops that arrive as absolute paths, where only the name can tell.
export function isImagePath(path) {
  return typeof path === 'string' && IMAGE_NAME.test(path);
}
