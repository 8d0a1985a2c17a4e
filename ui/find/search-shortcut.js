// Which key presses take the user to the cards' search field: "/" and Ctrl+F
// (Cmd+F on a Mac keyboard), only while the cards are shown, no dialog or
// image viewer is open and no other field is being typed in. Pure, so the
// rule runs under node.

export function isSearchShortcut({ key, ctrlKey = false, metaKey = false, altKey = false }, { cardsShown, dialogOpen, typing }) {
  if (!cardsShown || dialogOpen || typing || altKey) {
    return false;
  }
  if (key === '/') {
    return !ctrlKey && !metaKey;
  }
  return (key === 'f' || key === 'F') && ctrlKey !== metaKey;
}
