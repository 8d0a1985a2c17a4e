// Composes the English image prompt for a place from the builder's choices.
// Pure: loads under node.

import { LOCATION_ASPECTS, findLocationOption } from './location-options.js';

// Always part of a location prompt: a place, seen whole, without people.
const FRAMING = 'wide establishing shot, no people, highly detailed environment, cinematic composition';

export function createLocationChoices() {
  return Object.fromEntries(LOCATION_ASPECTS.map((aspect) => [aspect.key, '']));
}

// `choices` maps each aspect to an option value; a value the lists do not
// offer adds nothing. The user's own words come after the chosen ones.
export function composeLocationPrompt(choices, customDescription = '') {
  const phrases = LOCATION_ASPECTS
    .map((aspect) => findLocationOption(aspect.key, choices?.[aspect.key])?.phrase ?? '')
    .filter((phrase) => phrase !== '');
  const custom = String(customDescription ?? '').trim();
  return [...phrases, ...(custom === '' ? [] : [custom]), FRAMING].join(', ');
}
