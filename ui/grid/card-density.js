// How large each tab draws its cards: small, medium or large, remembered for
// the next start. Pure: storage is handed in (localStorage in the page, a map
// in the tests).

import { ITEM_KINDS } from '../state.js';

export const CARD_DENSITIES = Object.freeze(['small', 'medium', 'large']);
export const DEFAULT_CARD_DENSITY = 'medium';
export const DENSITY_STORAGE_KEY = 'morvaleth-card-density';

export function isCardDensity(value) {
  return CARD_DENSITIES.includes(value);
}

export function createCardDensity(storage) {
  let stored = {};
  try {
    const read = JSON.parse(storage?.getItem(DENSITY_STORAGE_KEY) ?? 'null');
    stored = read !== null && typeof read === 'object' ? read : {};
  } catch (error) {
    // A hand-edited value only loses the remembered size.
    console.warn('createCardDensity: the remembered card size could not be read', error);
  }
  const densities = Object.fromEntries(
    ITEM_KINDS.map((kind) => [kind, isCardDensity(stored[kind]) ? stored[kind] : DEFAULT_CARD_DENSITY]),
  );
  return {
    density: (kind) => densities[kind] ?? DEFAULT_CARD_DENSITY,
    setDensity(kind, density) {
      if (!Object.hasOwn(densities, kind) || !isCardDensity(density)) {
        return false;
      }
      densities[kind] = density;
      try {
        storage?.setItem(DENSITY_STORAGE_KEY, JSON.stringify(densities));
      } catch (error) {
        console.warn('createCardDensity: the card size could not be remembered', error);
      }
      return true;
    },
  };
}

// A step smaller or larger from density (-1 or +1), staying within the three.
export function steppedDensity(density, step) {
  const at = CARD_DENSITIES.indexOf(isCardDensity(density) ? density : DEFAULT_CARD_DENSITY);
  return CARD_DENSITIES[Math.min(CARD_DENSITIES.length - 1, Math.max(0, at + step))];
}
