// Choosing names from a long list (a project's characters and locations):
// which names a filter text keeps and in which order they are offered. Pure:
// runs under node.

// Case does not matter, and a filter of only blanks keeps every name.
export function matchesFilter(name, filter) {
  const wanted = String(filter ?? '').trim().toLocaleLowerCase();
  return wanted === '' || String(name).toLocaleLowerCase().includes(wanted);
}

// The names the filter keeps, the ticked ones first; each group keeps the
// list's order.
export function choiceOrder(names, ticked, filter) {
  const kept = names.filter((name) => matchesFilter(name, filter));
  return [...kept.filter((name) => ticked.has(name)), ...kept.filter((name) => !ticked.has(name))];
}

// What is saved: the ticked names that are in the list, in the list's order.
export function tickedInListOrder(names, ticked) {
  return names.filter((name) => ticked.has(name));
}
