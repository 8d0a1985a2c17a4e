// Dialogs are overlays of class `modal-overlay`, shown by class `active`.

export function openModal(overlay) {
  overlay?.classList.add('active');
}

export function closeModal(overlay) {
  overlay?.classList.remove('active');
}

export function closeAllModals() {
  for (const overlay of document.querySelectorAll('.modal-overlay')) {
    overlay.classList.remove('active');
  }
}
