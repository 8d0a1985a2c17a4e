// The built-in demo library, shown when the page runs without the host (an
// ordinary browser during development) or when the library cannot be read.

export const DEMO_ROOT = '/dummy/path';

export const dummyData = Object.freeze({
  personen: [
    {
      name: 'Vicki',
      shortPrompt: 'Junge Frau, rote Haare, gruene Augen, sommersprossig, frecher Blick',
      heroImage: null,
      angles: [],
      shots: [],
    },
    {
      name: 'Arko',
      shortPrompt: 'Grosser Mann, dunkle Haare, blaue Augen, markante Gesichtszuege',
      heroImage: null,
      angles: [],
      shots: [],
    },
  ],
  orte: [
    {
      name: 'Raumschiff Kapella',
      shortPrompt: 'Futuristisches Raumschiff-Interior, metallische Oberflaechen, blaue Beleuchtung',
      heroImage: null,
      angles: [],
      shots: [],
    },
  ],
  projekte: [
    {
      name: 'Vickis Erwachen',
      personen: ['Vicki'],
      orte: ['Raumschiff Kapella'],
      shots: [],
      videos: ['intro.mp4', 'scene1.mov'],
    },
  ],
});

// A fresh deep copy each time, so page edits in demo mode never leak into the
// template.
export function createDemoLibrary() {
  return structuredClone({
    personen: dummyData.personen,
    orte: dummyData.orte,
    projekte: dummyData.projekte,
  });
}
