// Archetypes, their presets and the voice option lists, with labels in both
// interface languages and the English phrase each value adds to the prompt.
// Pure data: no DOM, loads under node.

const UNKNOWN_ARCHETYPE_ICON = '🎭';

// Display order of the archetype buttons.
export const ARCHETYPES = Object.freeze([
  { key: 'custom', icon: '⚙️', en: '-- Custom --', de: '-- Eigene Einstellungen --' },
  { key: 'elf', icon: '🧝', en: 'Elf / Fairy', de: 'Elfe / Fee' },
  { key: 'orc', icon: '👹', en: 'Orc / Ogre', de: 'Ork / Oger' },
  { key: 'wizard', icon: '🧙', en: 'Wise Wizard / Mentor', de: 'Weiser Zauberer / Mentor' },
  { key: 'pirate', icon: '🏴‍☠️', en: 'Pirate / Sailor', de: 'Pirat / Seemann' },
  { key: 'villain', icon: '😈', en: 'Villain / Dark Lord', de: 'Bösewicht / Dunkler Lord' },
  { key: 'hero', icon: '🦸', en: 'Hero / Leader', de: 'Held / Anführer' },
  { key: 'heroine', icon: '🦸‍♀️', en: 'Heroine / Warrior', de: 'Heldin / Kriegerin' },
  { key: 'rogue', icon: '🗡️', en: 'Rogue / Trickster', de: 'Schurke / Trickser' },
  { key: 'scientist', icon: '🔬', en: 'Mad Scientist', de: 'Verrückter Wissenschaftler' },
  { key: 'child', icon: '👶', en: 'Child / Young Character', de: 'Kind / Junge Figur' },
  { key: 'narrator', icon: '📖', en: 'Narrator / Storyteller', de: 'Erzähler / Geschichtenerzähler' },
  { key: 'robot', icon: '🤖', en: 'Robot / AI', de: 'Roboter / KI' },
  { key: 'dragon', icon: '🐉', en: 'Dragon / Ancient Being', de: 'Drache / Uraltes Wesen' },
].map((archetype) => Object.freeze(archetype)));

export const CUSTOM_ARCHETYPE = 'custom';

function preset(gender, age, pitch, pace, warmth, energy, accent, accentStrength, tone, qualities) {
  return Object.freeze({
    gender, age, pitch, pace, warmth, energy, accent, accentStrength, tone,
    qualities: Object.freeze(qualities),
  });
}

// `custom` has no preset: choosing it keeps whatever is set.
// The scientist's `intense` is not one of the offered qualities; it is meant to
// reach the prompt as the bare word.
export const ARCHETYPE_PRESETS = Object.freeze({
  elf: preset('female', 'young_adult', 'mid_high', 'lyrical', 'warm', 'calm', 'british', 'slight', 'melodic',
    ['mystical', 'clear', 'gentle']),
  orc: preset('male', 'middle_aged', 'very_low', 'slow', 'cold', 'intense', 'eastern_european', 'thick', 'gravelly',
    ['rough', 'threatening', 'deep']),
  wizard: preset('male', 'elderly', 'low', 'deliberate', 'warm', 'calm', 'british', 'crisp', 'warm',
    ['mystical', 'wise', 'gentle']),
  pirate: preset('male', 'middle_aged', 'low', 'variable', 'neutral', 'energetic', 'scottish', 'thick', 'gravelly',
    ['rough', 'boisterous', 'weathered']),
  villain: preset('male', 'middle_aged', 'low', 'deliberate', 'cold', 'intense', 'british', 'crisp', 'smooth',
    ['menacing', 'sophisticated', 'cold']),
  hero: preset('male', 'adult', 'mid', 'steady', 'warm', 'confident', 'american', 'neutral', 'warm',
    ['confident', 'inspiring', 'clear']),
  heroine: preset('female', 'adult', 'mid', 'steady', 'neutral', 'confident', 'american', 'neutral', 'clear',
    ['confident', 'strong', 'determined']),
  rogue: preset('male', 'young_adult', 'mid', 'quick', 'neutral', 'playful', 'neutral', 'neutral', 'smooth',
    ['witty', 'sarcastic', 'charming']),
  scientist: preset('male', 'middle_aged', 'mid_high', 'erratic', 'neutral', 'manic', 'german', 'slight', 'nasal',
    ['eccentric', 'intense', 'unstable']),
  child: preset('neutral', 'child', 'high', 'quick', 'very_warm', 'energetic', 'neutral', 'neutral', 'bright',
    ['innocent', 'curious', 'playful']),
  narrator: preset('male', 'adult', 'mid_low', 'measured', 'warm', 'calm', 'british', 'crisp', 'warm',
    ['soothing', 'clear', 'engaging']),
  robot: preset('neutral', 'adult', 'mid', 'steady', 'cold', 'calm', 'neutral', 'neutral', 'monotone',
    ['precise', 'mechanical', 'clear']),
  dragon: preset('neutral', 'elderly', 'very_low', 'deliberate', 'cold', 'intense', 'neutral', 'neutral', 'resonant',
    ['ancient', 'powerful', 'mystical']),
});

function option(value, en, de, phrase) {
  return Object.freeze({ value, en, de, phrase });
}

function optionList(options) {
  return Object.freeze(options);
}

// An empty phrase means the value adds nothing to the prompt.
export const VOICE_OPTIONS = Object.freeze({
  gender: optionList([
    option('male', 'Male', 'Männlich', 'male'),
    option('female', 'Female', 'Weiblich', 'female'),
    option('neutral', 'Neutral/Androgynous', 'Neutral/Androgyn', 'gender-neutral'),
  ]),
  age: optionList([
    option('child', 'Child (5-12)', 'Kind (5-12)', 'young child'),
    option('teenager', 'Teenager (13-19)', 'Teenager (13-19)', 'teenager'),
    option('young_adult', 'Young Adult (20-35)', 'Junger Erwachsener (20-35)', 'young adult'),
    option('adult', 'Adult (30-45)', 'Erwachsen (30-45)', 'adult'),
    option('middle_aged', 'Middle-aged (45-60)', 'Mittleres Alter (45-60)', 'middle-aged'),
    option('elderly', 'Elderly (60+)', 'Älter (60+)', 'elderly'),
  ]),
  pitch: optionList([
    option('very_low', 'Very Low', 'Sehr tief', 'very deep'),
    option('low', 'Low', 'Tief', 'deep'),
    option('mid_low', 'Mid-Low', 'Mittel-tief', 'mid-low pitched'),
    option('mid', 'Mid', 'Mittel', 'mid-range'),
    option('mid_high', 'Mid-High', 'Mittel-hoch', 'mid-high pitched'),
    option('high', 'High', 'Hoch', 'high-pitched'),
  ]),
  pace: optionList([
    option('very_slow', 'Very Slow', 'Sehr langsam', 'very slow, deliberate pacing'),
    option('slow', 'Slow', 'Langsam', 'slow pacing'),
    option('deliberate', 'Deliberate/Measured', 'Bedächtig', 'deliberate, measured pacing'),
    option('steady', 'Steady', 'Gleichmäßig', 'steady pacing'),
    option('measured', 'Measured', 'Gemessen', 'measured, thoughtful pacing'),
    option('medium', 'Medium', 'Mittel', 'medium pacing'),
    option('quick', 'Quick', 'Schnell', 'quick pacing'),
    option('lyrical', 'Lyrical/Flowing', 'Lyrisch/Fließend', 'lyrical, flowing pacing'),
    option('erratic', 'Erratic/Unpredictable', 'Unberechenbar', 'erratic, unpredictable pacing'),
    option('variable', 'Variable', 'Wechselnd', 'variable pacing'),
  ]),
  warmth: optionList([
    option('cold', 'Cold/Clinical', 'Kalt/Klinisch', 'cold'),
    option('neutral', 'Neutral', 'Neutral', 'neutral'),
    option('warm', 'Warm', 'Warm', 'warm'),
    option('very_warm', 'Very Warm/Inviting', 'Sehr warm/Einladend', 'very warm and inviting'),
  ]),
  energy: optionList([
    option('calm', 'Calm/Soothing', 'Ruhig/Beruhigend', 'calm energy'),
    option('relaxed', 'Relaxed', 'Entspannt', 'relaxed energy'),
    option('confident', 'Confident', 'Selbstbewusst', 'confident presence'),
    option('medium', 'Medium Energy', 'Mittlere Energie', 'medium energy'),
    option('playful', 'Playful', 'Verspielt', 'playful energy'),
    option('energetic', 'Energetic', 'Energisch', 'energetic delivery'),
    option('intense', 'Intense', 'Intensiv', 'intense presence'),
    option('manic', 'Manic/Unstable', 'Manisch/Instabil', 'manic, unstable energy'),
  ]),
  accent: optionList([
    option('neutral', 'Neutral/No Accent', 'Neutral/Kein Akzent', ''),
    option('american', 'American', 'Amerikanisch', 'American'),
    option('british', 'British', 'Britisch', 'British'),
    option('australian', 'Australian', 'Australisch', 'Australian'),
    option('scottish', 'Scottish', 'Schottisch', 'Scottish'),
    option('irish', 'Irish', 'Irisch', 'Irish'),
    option('german', 'German', 'Deutsch', 'German'),
    option('french', 'French', 'Französisch', 'French'),
    option('eastern_european', 'Eastern European', 'Osteuropäisch', 'Eastern European'),
    option('scandinavian', 'Scandinavian', 'Skandinavisch', 'Scandinavian'),
  ]),
  accentStrength: optionList([
    option('neutral', 'None', 'Keiner', ''),
    option('slight', 'Slight', 'Leicht', 'slight'),
    option('moderate', 'Moderate', 'Moderat', 'moderate'),
    option('thick', 'Thick', 'Stark', 'thick'),
    option('crisp', 'Crisp/Clear', 'Klar/Deutlich', 'crisp'),
  ]),
  tone: optionList([
    option('clear', 'Clear', 'Klar', 'clear'),
    option('warm', 'Warm', 'Warm', 'warm'),
    option('smooth', 'Smooth', 'Sanft', 'smooth'),
    option('bright', 'Bright', 'Hell', 'bright'),
    option('melodic', 'Melodic', 'Melodisch', 'melodic'),
    option('gravelly', 'Gravelly/Raspy', 'Rau/Kratzig', 'gravelly'),
    option('nasal', 'Nasal', 'Nasal', 'nasal'),
    option('resonant', 'Resonant/Deep', 'Resonant/Tief', 'resonant'),
    option('monotone', 'Monotone', 'Monoton', 'monotone'),
    option('breathy', 'Breathy', 'Hauchig', 'breathy'),
  ]),
  // A quality stands in the prompt as its English label in lower case.
  qualities: optionList([
    option('mystical', 'Mystical', 'Mystisch'),
    option('wise', 'Wise', 'Weise'),
    option('gentle', 'Gentle', 'Sanft'),
    option('clear', 'Clear Articulation', 'Klare Aussprache'),
    option('rough', 'Rough', 'Rau'),
    option('threatening', 'Threatening', 'Bedrohlich'),
    option('deep', 'Deep', 'Tief'),
    option('boisterous', 'Boisterous', 'Ausgelassen'),
    option('weathered', 'Weathered', 'Verwittert'),
    option('menacing', 'Menacing', 'Bedrohlich'),
    option('sophisticated', 'Sophisticated', 'Kultiviert'),
    option('cold', 'Cold', 'Kalt'),
    option('confident', 'Confident', 'Selbstbewusst'),
    option('inspiring', 'Inspiring', 'Inspirierend'),
    option('strong', 'Strong', 'Stark'),
    option('determined', 'Determined', 'Entschlossen'),
    option('witty', 'Witty', 'Geistreich'),
    option('sarcastic', 'Sarcastic', 'Sarkastisch'),
    option('charming', 'Charming', 'Charmant'),
    option('eccentric', 'Eccentric', 'Exzentrisch'),
    option('unstable', 'Unstable', 'Instabil'),
    option('innocent', 'Innocent', 'Unschuldig'),
    option('curious', 'Curious', 'Neugierig'),
    option('playful', 'Playful', 'Verspielt'),
    option('soothing', 'Soothing', 'Beruhigend'),
    option('engaging', 'Engaging', 'Fesselnd'),
    option('precise', 'Precise', 'Präzise'),
    option('mechanical', 'Mechanical', 'Mechanisch'),
    option('ancient', 'Ancient', 'Uralt'),
    option('powerful', 'Powerful', 'Mächtig'),
  ]),
});

// The settings a drop-down can change, i.e. every option list but the qualities.
export const SELECT_SETTING_KEYS = Object.freeze(
  Object.keys(VOICE_OPTIONS).filter((key) => key !== 'qualities'),
);

export function findArchetype(key) {
  return ARCHETYPES.find((archetype) => archetype.key === key) ?? null;
}

export function getArchetypeIcon(key) {
  return findArchetype(key)?.icon ?? UNKNOWN_ARCHETYPE_ICON;
}

export function findOption(settingKey, value) {
  const options = Object.hasOwn(VOICE_OPTIONS, settingKey) ? VOICE_OPTIONS[settingKey] : [];
  return options.find((entry) => entry.value === value) ?? null;
}
