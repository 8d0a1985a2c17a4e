// The cards picked for a batch action, per tab, held by item name so that
// the selection outlives the cards the windowed grid drops while scrolling,
// a new search and a rescan. Pure: no DOM, runs under node.
//
// order: the names in the order the tab shows them (its search over its
// sort); ranges and "select all" follow it.

export class Selection {
  constructor() {
    this.names = new Set();
    // Where the next Shift+click range starts: the last card clicked alone or
    // toggled.
    this.anchor = null;
  }

  get size() {
    return this.names.size;
  }

  has(name) {
    return this.names.has(name);
  }

  // The selected names in the given order; names no longer shown come after,
  // in the order they were picked.
  inOrder(order) {
    const shown = order.filter((name) => this.names.has(name));
    const shownSet = new Set(shown);
    return [...shown, ...[...this.names].filter((name) => !shownSet.has(name))];
  }

  // A plain click: this card alone, and the anchor of the next range.
  selectOnly(name) {
    this.names = new Set([name]);
    this.anchor = name;
  }

  // Ctrl/Cmd+click or Space.
  toggle(name) {
    if (this.names.has(name)) {
      this.names.delete(name);
    } else {
      this.names.add(name);
    }
    this.anchor = name;
  }

  // Shift+click: every card from the anchor to name in the tab's order, added
  // to what was picked before (Shift+Ctrl as in file managers is the same).
  // Without an anchor still shown, the range starts at name.
  extendTo(name, order) {
    const to = order.indexOf(name);
    if (to < 0) {
      return;
    }
    const anchorAt = this.anchor === null ? -1 : order.indexOf(this.anchor);
    const from = anchorAt < 0 ? to : anchorAt;
    const [first, last] = from <= to ? [from, to] : [to, from];
    for (let index = first; index <= last; index += 1) {
      this.names.add(order[index]);
    }
    if (anchorAt < 0) {
      this.anchor = name;
    }
  }

  // A rubber band: what it touches now, added to `base` (the pick it began
  // with when it adds, else nothing).
  pickBand(base, names) {
    this.names = new Set([...base, ...names]);
  }

  selectAll(order) {
    this.names = new Set(order);
  }

  clear() {
    this.names = new Set();
    this.anchor = null;
  }

  // After a rescan or a live change: items gone leave the selection.
  keepOnly(existingNames) {
    const existing = existingNames instanceof Set ? existingNames : new Set(existingNames);
    let changed = false;
    for (const name of [...this.names]) {
      if (!existing.has(name)) {
        this.names.delete(name);
        changed = true;
      }
    }
    if (this.anchor !== null && !existing.has(this.anchor)) {
      this.anchor = null;
    }
    return changed;
  }

  rename(name, newName) {
    if (this.names.delete(name)) {
      this.names.add(newName);
    }
    if (this.anchor === name) {
      this.anchor = newName;
    }
  }
}

// One selection per tab.
export function createSelections(kinds) {
  return Object.fromEntries(kinds.map((kind) => [kind, new Selection()]));
}
