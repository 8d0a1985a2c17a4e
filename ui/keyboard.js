// The page-wide keyboard rule, as a pure decision: while the image viewer is
// open, Escape closes it and the arrow keys page through it; while it is
// closed, Escape closes all dialogs and the arrows do nothing. It holds also
// inside text fields. "i" shows or hides the open viewer's information panel.

export function keyboardAction(key, viewerOpen) {
  if (viewerOpen) {
    switch (key) {
      case 'Escape':
        return 'closeLightbox';
      case 'ArrowLeft':
        return 'previousImage';
      case 'ArrowRight':
        return 'nextImage';
      case 'i':
      case 'I':
        return 'toggleImageInfo';
      default:
        return null;
    }
  }
  return key === 'Escape' ? 'closeAllModals' : null;
}
