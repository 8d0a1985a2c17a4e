// The choices of the location prompt builder: for each aspect of a place the
// options in both interface languages and the English phrase each adds to
// the prompt. Pure data: loads under node.

function option(value, en, de, phrase) {
  return Object.freeze({ value, en, de, phrase });
}

// The first option of every aspect adds nothing, so a fresh builder composes
// only what the user chose.
const UNSET = (en, de) => option('', en, de, '');

export const LOCATION_ASPECTS = Object.freeze([
  Object.freeze({
    key: 'setting',
    en: 'Setting',
    de: 'Schauplatz',
    options: Object.freeze([
      UNSET('-- Any --', '-- Beliebig --'),
      option('city', 'City street', 'Straße in der Stadt', 'a city street'),
      option('village', 'Village', 'Dorf', 'a small village'),
      option('forest', 'Forest', 'Wald', 'a dense forest'),
      option('mountains', 'Mountains', 'Gebirge', 'a mountain landscape'),
      option('coast', 'Coast', 'Küste', 'a rocky coastline'),
      option('desert', 'Desert', 'Wüste', 'a wide desert'),
      option('castle', 'Castle', 'Burg', 'a castle'),
      option('tavern', 'Tavern', 'Taverne', 'the interior of a tavern'),
      option('home', 'Living room', 'Wohnzimmer', 'a living room'),
      option('office', 'Office', 'Büro', 'an office'),
      option('laboratory', 'Laboratory', 'Labor', 'a laboratory'),
      option('spaceship', 'Spaceship interior', 'Raumschiff (innen)', 'the interior of a spaceship'),
      option('ruins', 'Ruins', 'Ruinen', 'ancient ruins'),
    ]),
  }),
  Object.freeze({
    key: 'era',
    en: 'Era',
    de: 'Epoche',
    options: Object.freeze([
      UNSET('-- Any --', '-- Beliebig --'),
      option('ancient', 'Antiquity', 'Antike', 'in antiquity'),
      option('medieval', 'Middle Ages', 'Mittelalter', 'in the Middle Ages'),
      option('victorian', 'Victorian', 'Viktorianisch', 'in the Victorian era'),
      option('twenties', '1920s', '1920er', 'in the 1920s'),
      option('present', 'Present day', 'Gegenwart', 'in the present day'),
      option('cyberpunk', 'Cyberpunk future', 'Cyberpunk-Zukunft', 'in a cyberpunk future'),
      option('farFuture', 'Far future', 'Ferne Zukunft', 'in the far future'),
      option('fantasy', 'Fantasy world', 'Fantasywelt', 'in a fantasy world'),
    ]),
  }),
  Object.freeze({
    key: 'timeOfDay',
    en: 'Time of day',
    de: 'Tageszeit',
    options: Object.freeze([
      UNSET('-- Any --', '-- Beliebig --'),
      option('dawn', 'Dawn', 'Morgendämmerung', 'at dawn'),
      option('morning', 'Morning', 'Morgen', 'in the morning'),
      option('noon', 'Noon', 'Mittag', 'at noon'),
      option('afternoon', 'Afternoon', 'Nachmittag', 'in the afternoon'),
      option('sunset', 'Sunset', 'Sonnenuntergang', 'at sunset'),
      option('night', 'Night', 'Nacht', 'at night'),
    ]),
  }),
  Object.freeze({
    key: 'weather',
    en: 'Weather',
    de: 'Wetter',
    options: Object.freeze([
      UNSET('-- Any --', '-- Beliebig --'),
      option('clear', 'Clear', 'Klar', 'clear sky'),
      option('cloudy', 'Cloudy', 'Bewölkt', 'overcast sky'),
      option('rain', 'Rain', 'Regen', 'heavy rain'),
      option('fog', 'Fog', 'Nebel', 'thick fog'),
      option('snow', 'Snow', 'Schnee', 'falling snow'),
      option('storm', 'Storm', 'Sturm', 'a raging storm'),
    ]),
  }),
  Object.freeze({
    key: 'light',
    en: 'Light',
    de: 'Licht',
    options: Object.freeze([
      UNSET('-- Any --', '-- Beliebig --'),
      option('natural', 'Natural', 'Natürlich', 'natural light'),
      option('golden', 'Golden hour', 'Goldene Stunde', 'warm golden-hour light'),
      option('neon', 'Neon', 'Neon', 'colorful neon light'),
      option('candle', 'Candlelight', 'Kerzenlicht', 'flickering candlelight'),
      option('moon', 'Moonlight', 'Mondlicht', 'cold moonlight'),
      option('harsh', 'Harsh artificial', 'Grelles Kunstlicht', 'harsh artificial light'),
    ]),
  }),
  Object.freeze({
    key: 'mood',
    en: 'Mood',
    de: 'Stimmung',
    options: Object.freeze([
      UNSET('-- Any --', '-- Beliebig --'),
      option('peaceful', 'Peaceful', 'Friedlich', 'peaceful atmosphere'),
      option('mysterious', 'Mysterious', 'Geheimnisvoll', 'mysterious atmosphere'),
      option('eerie', 'Eerie', 'Unheimlich', 'eerie atmosphere'),
      option('cozy', 'Cozy', 'Gemütlich', 'cozy atmosphere'),
      option('epic', 'Epic', 'Episch', 'epic atmosphere'),
      option('desolate', 'Desolate', 'Trostlos', 'desolate atmosphere'),
      option('lively', 'Lively', 'Belebt', 'lively atmosphere'),
    ]),
  }),
]);

export function findLocationOption(aspectKey, value) {
  const aspect = LOCATION_ASPECTS.find((entry) => entry.key === aspectKey);
  return aspect?.options.find((entry) => entry.value === value) ?? null;
}
