// Which element shows which item after a windowed list's items changed (a search typed on):
// an item still shown keeps its own element wherever it moved; an element whose item left
// is handed to an item that has none, preferring the element that stood at the same place,
// so that most elements keep their place in the document too. Making a card afresh (its
// markup parsed, its style worked out, its image started) is most of a keystroke's cost;
// rewriting the few parts of one that differ is far cheaper. Pure: no DOM, runs under node.

// shown: Map of index -> key for the elements in the document now;
// wanted: the indices to show next, ascending; keyOf(index): the key of the item there.
// Answers { kept, recycled, created, dropped }: kept and recycled map a new index to the
// old index whose element it takes (kept: the same item; recycled: another item's element,
// to be rewritten); created lists the new indices that need a new element; dropped the old
// indices whose elements nothing takes.
export function planReuse(shown, wanted, keyOf) {
  const oldIndexByKey = new Map();
  for (const [index, key] of shown) {
    oldIndexByKey.set(key, index);
  }
  const kept = new Map();
  const taken = new Set();
  const needing = [];
  for (const index of wanted) {
    const old = oldIndexByKey.get(keyOf(index));
    if (old !== undefined && !taken.has(old)) {
      kept.set(index, old);
      taken.add(old);
    } else {
      needing.push(index);
    }
  }
  const free = [...shown.keys()].filter((index) => !taken.has(index)).sort((a, b) => a - b);
  const freeSet = new Set(free);
  const recycled = new Map();
  const created = [];
  // First the elements that stood at the very same place, then the others in order.
  const rest = [];
  for (const index of needing) {
    if (freeSet.has(index)) {
      recycled.set(index, index);
      freeSet.delete(index);
    } else {
      rest.push(index);
    }
  }
  const others = free.filter((index) => freeSet.has(index));
  for (const index of rest) {
    if (others.length > 0) {
      recycled.set(index, others.shift());
    } else {
      created.push(index);
    }
  }
  return { kept, recycled, created, dropped: others };
}

// The moves that put elements into list order when some are out of it. order: the elements'
// current places in the document (null for one not in it yet), listed in the order they must
// end up in. Answers the positions (into order) of the elements to insert, ascending: each goes
// just after the one before it in order (the first, before all others); the rest stay where
// they are. Moving an element takes it out of the document for a moment (and with it the
// keyboard focus), so the longest run already in order stays.
export function elementsToMove(order) {
  // Longest increasing subsequence of the current places, by patience sorting.
  const tails = [];
  const tailAt = [];
  const previous = new Array(order.length).fill(-1);
  for (let position = 0; position < order.length; position += 1) {
    const place = order[position];
    if (place === null) {
      continue;
    }
    let low = 0;
    let high = tails.length;
    while (low < high) {
      const middle = (low + high) >> 1;
      if (tails[middle] < place) {
        low = middle + 1;
      } else {
        high = middle;
      }
    }
    tails[low] = place;
    tailAt[low] = position;
    previous[position] = low > 0 ? tailAt[low - 1] : -1;
  }
  const staying = new Set();
  for (let position = tails.length > 0 ? tailAt[tails.length - 1] : -1; position >= 0; position = previous[position]) {
    staying.add(position);
  }
  const moves = [];
  for (let position = 0; position < order.length; position += 1) {
    if (!staying.has(position)) {
      moves.push(position);
    }
  }
  return moves;
}
