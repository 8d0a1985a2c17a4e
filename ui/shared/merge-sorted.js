// Two lists already in one order made into one list in that order, in a pass over both.
// comesBefore(newcomer, item) tells whether a newcomer goes before an item of the list; a
// newcomer that ties with an item goes after it. Pure: loads under node.
export function mergeSorted(list, newcomers, comesBefore) {
  const merged = [];
  let next = 0;
  for (const item of list) {
    while (next < newcomers.length && comesBefore(newcomers[next], item)) {
      merged.push(newcomers[next]);
      next += 1;
    }
    merged.push(item);
  }
  while (next < newcomers.length) {
    merged.push(newcomers[next]);
    next += 1;
  }
  return merged;
}
