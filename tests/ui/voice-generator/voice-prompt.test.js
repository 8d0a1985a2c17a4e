import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { applyArchetype, createStartConfig } from '../../../ui/lib/voice-generator/voice-config.js';
import { generatePrompt } from '../../../ui/lib/voice-generator/voice-prompt.js';

describe('prompt of each archetype', () => {
  const cases = [
    ['custom', 'A warm, mid-range female voice of a young adult clear tone. Calm energy with medium pacing. clear articulation. Perfect audio quality.'],
    ['elf', 'A warm, mid-high pitched female voice of a young adult with a slight British accent melodic tone. Calm energy with lyrical, flowing pacing. mystical, clear articulation, gentle. Perfect audio quality.'],
    ['orc', 'A cold, very deep male voice of a middle-aged with a thick Eastern European accent gravelly tone. Intense presence with slow pacing. rough, threatening, deep. Perfect audio quality.'],
    ['wizard', 'A warm, deep male voice of a elderly with a crisp British accent warm tone. Calm energy with deliberate, measured pacing. mystical, wise, gentle. Perfect audio quality.'],
    ['pirate', 'A neutral, deep male voice of a middle-aged with a thick Scottish accent gravelly tone. Energetic delivery with variable pacing. rough, boisterous, weathered. Perfect audio quality.'],
    ['villain', 'A cold, deep male voice of a middle-aged with a crisp British accent smooth tone. Intense presence with deliberate, measured pacing. menacing, sophisticated, cold. Perfect audio quality.'],
    ['hero', 'A warm, mid-range male voice of a adult with a American accent warm tone. Confident presence with steady pacing. confident, inspiring, clear articulation. Perfect audio quality.'],
    ['heroine', 'A neutral, mid-range female voice of a adult with a American accent clear tone. Confident presence with steady pacing. confident, strong, determined. Perfect audio quality.'],
    ['rogue', 'A neutral, mid-range male voice of a young adult smooth tone. Playful energy with quick pacing. witty, sarcastic, charming. Perfect audio quality.'],
    ['scientist', 'A neutral, mid-high pitched male voice of a middle-aged with a slight German accent nasal tone. Manic, unstable energy with erratic, unpredictable pacing. eccentric, intense, unstable. Perfect audio quality.'],
    ['child', 'A very warm and inviting, high-pitched gender-neutral voice of a young child bright tone. Energetic delivery with quick pacing. innocent, curious, playful. Perfect audio quality.'],
    ['narrator', 'A warm, mid-low pitched male voice of a adult with a crisp British accent warm tone. Calm energy with measured, thoughtful pacing. soothing, clear articulation, engaging. Perfect audio quality.'],
    ['robot', 'A cold, mid-range gender-neutral voice of a adult monotone tone. Calm energy with steady pacing. precise, mechanical, clear articulation. Perfect audio quality.'],
    ['dragon', 'A cold, very deep gender-neutral voice of a elderly resonant tone. Intense presence with deliberate, measured pacing. ancient, powerful, mystical. Perfect audio quality.'],
  ];
  for (const [archetype, expected] of cases) {
    test(archetype, () => {
      assert.equal(generatePrompt(applyArchetype(createStartConfig(), archetype)), expected);
    });
  }

  test('the start settings give the same prompt as choosing custom', () => {
    assert.equal(generatePrompt(createStartConfig()), cases[0][1]);
  });
});

describe('prompt parts that depend on individual settings', () => {
  const withSettings = (overrides) => generatePrompt({ ...createStartConfig(), ...overrides });
  const cases = [
    ['no qualities drop the whole third sentence', { qualities: [] },
      'A warm, mid-range female voice of a young adult clear tone. Calm energy with medium pacing. Perfect audio quality.'],
    ['an accent without strength reads "with a British accent"', { accent: 'british', accentStrength: 'neutral' },
      'A warm, mid-range female voice of a young adult with a British accent clear tone. Calm energy with medium pacing. clear articulation. Perfect audio quality.'],
    ['a strength without accent adds no accent part', { accent: 'neutral', accentStrength: 'thick' },
      'A warm, mid-range female voice of a young adult clear tone. Calm energy with medium pacing. clear articulation. Perfect audio quality.'],
    ['moderate strength and a two-word accent', { accent: 'eastern_european', accentStrength: 'moderate' },
      'A warm, mid-range female voice of a young adult with a moderate Eastern European accent clear tone. Calm energy with medium pacing. clear articulation. Perfect audio quality.'],
    ['qualities keep the order they were added in', { qualities: ['clear', 'wise', 'rough'] },
      'A warm, mid-range female voice of a young adult clear tone. Calm energy with medium pacing. clear articulation, wise, rough. Perfect audio quality.'],
    ['a quality without a checkbox stands as its value', { qualities: ['intense', 'unstable'] },
      'A warm, mid-range female voice of a young adult clear tone. Calm energy with medium pacing. intense, unstable. Perfect audio quality.'],
    ['the energy phrase is capitalised, a multi-word one only at its start', { energy: 'manic' },
      'A warm, mid-range female voice of a young adult clear tone. Manic, unstable energy with medium pacing. clear articulation. Perfect audio quality.'],
    ['teenager, very slow and breathy', { age: 'teenager', pace: 'very_slow', tone: 'breathy' },
      'A warm, mid-range female voice of a teenager breathy tone. Calm energy with very slow, deliberate pacing. clear articulation. Perfect audio quality.'],
  ];
  for (const [name, overrides, expected] of cases) {
    test(name, () => {
      assert.equal(withSettings(overrides), expected);
    });
  }

  test('the prompt ends without a trailing space', () => {
    assert.ok(generatePrompt(createStartConfig()).endsWith('Perfect audio quality.'));
  });
});
