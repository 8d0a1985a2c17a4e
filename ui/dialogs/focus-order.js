// The order Tab and Shift+Tab follow inside a dialog that keeps the focus to
// itself. Pure: works on lists, runs under node.

// Elements with a positive tabindex come first (by that number), then the
// others in document order, as browsers order them. `entries` are in
// document order, each with its `tabIndex`.
export function tabOrder(entries) {
  const ordered = entries.filter((entry) => entry.tabIndex >= 0);
  return ordered
    .map((entry, position) => ({ entry, position }))
    .sort((a, b) => sortKey(a.entry.tabIndex) - sortKey(b.entry.tabIndex) || a.position - b.position)
    .map(({ entry }) => entry);
}

function sortKey(tabIndex) {
  return tabIndex > 0 ? tabIndex : Number.MAX_SAFE_INTEGER;
}

// Where Tab (or Shift+Tab, `backwards`) goes among `count` elements from the
// one at `current`; from outside them (-1) to the first (or the last). Past
// either end it comes round to the other, so the focus never leaves.
export function cycleIndex(current, count, backwards) {
  if (count <= 0) {
    return -1;
  }
  if (current < 0 || current >= count) {
    return backwards ? count - 1 : 0;
  }
  return (current + (backwards ? count - 1 : 1)) % count;
}
