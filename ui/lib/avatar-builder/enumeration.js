// An enumeration is a frozen object whose own keys are the KEYs and whose
// values are the stored values, in the order the drop-downs show them.

export function getKeys(enumeration) {
  return Object.keys(enumeration);
}

export function getValues(enumeration) {
  return Object.values(enumeration);
}

export function pickRandom(enumeration) {
  const values = getValues(enumeration);
  return values[Math.floor(Math.random() * values.length)];
}

export function keyToLabel(text) {
  const label = text
    .replace(/_/g, ' ')
    .replace(/([a-z])([A-Z])/g, '$1 $2')
    .toLowerCase();
  return label.replace(/^\w/, (first) => first.toUpperCase());
}

// `DARK_BROWN` -> `darkBrown`: the form under which labels are shared
// across enumerations.
export function toCamelKey(key) {
  return key.toLowerCase().replace(/_([a-z])/g, (_, letter) => letter.toUpperCase());
}

// Builds an enumeration from [KEY, value] rows.
export function defineEnumeration(rows) {
  const enumeration = {};
  for (const [key, value] of rows) {
    enumeration[key] = value;
  }
  return Object.freeze(enumeration);
}
