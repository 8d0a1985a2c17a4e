// Finding items by how their images were made: search terms such as
// `model:juggernaut`, `seed:280823642470253`, `gen:comfyui`, `sampler:euler`,
// `lora:ink` tested against the generation facts of an item's images (read in
// the background beside their prompts), and the term that finds more of one
// value, for the links of the image viewer's information panel. Pure: no DOM,
// runs under node.

import { foldText } from '../shared/fold-text.js';

// The search keys this module answers, each with the facts field it reads.
export const GENERATION_TERM_FIELDS = Object.freeze({
  gen: 'generator',
  model: 'model',
  sampler: 'sampler',
  seed: 'seed',
  lora: 'loras',
});

export const GENERATION_TERM_KEYS = Object.freeze(Object.keys(GENERATION_TERM_FIELDS));

// The short names people type for the tools, beside the names the reader gives.
const GENERATOR_ALIASES = Object.freeze({
  'stable diffusion web ui': ['webui', 'a1111', 'automatic1111', 'sd-webui'],
  forge: ['webui', 'forge'],
  'sd.next': ['sdnext', 'vladmandic'],
  comfyui: ['comfy'],
  invokeai: ['invoke'],
  novelai: ['nai'],
  swarmui: ['swarm'],
});

function text(value) {
  return typeof value === 'string' && value !== '' ? value : null;
}

// One image's facts as the host answers them, checked: {generator, model,
// sampler, seed, loras: []}, fields missing when absent.
export function imageFacts(raw) {
  if (!raw || typeof raw !== 'object') {
    return null;
  }
  const facts = {};
  for (const field of ['generator', 'model', 'sampler', 'seed']) {
    if (text(raw[field]) !== null) {
      facts[field] = raw[field];
    }
  }
  facts.loras = Array.isArray(raw.loras) ? raw.loras.filter((name) => text(name) !== null) : [];
  return facts;
}

// "models/SDXL/juggernautXL_v9.safetensors" is found by "juggernaut", by
// "juggernautxl_v9" and by the whole text.
function holds(haystack, folded) {
  return foldText(haystack).includes(folded);
}

function generatorNames(generator) {
  const folded = foldText(generator);
  return [folded, ...(GENERATOR_ALIASES[folded] ?? [])];
}

// Does one image's facts answer key:value? Seeds are whole numbers of any
// length and must match in full (280 finds no seed 2808…); the other values
// are found by any part, letter case and accents ignored.
export function imageMatchesTerm(key, value, facts) {
  const field = GENERATION_TERM_FIELDS[key];
  const wanted = foldText(String(value ?? '').trim());
  if (!field || !facts || wanted === '') {
    return false;
  }
  if (field === 'seed') {
    return text(facts.seed) !== null && facts.seed.trim() === wanted;
  }
  if (field === 'loras') {
    return Array.isArray(facts.loras) && facts.loras.some((name) => holds(name, wanted));
  }
  if (field === 'generator') {
    return text(facts.generator) !== null && generatorNames(facts.generator).some((name) => name.includes(wanted));
  }
  return text(facts[field]) !== null && holds(facts[field], wanted);
}

// The matcher per key over an item's collected facts (one entry per image
// that holds generation data): the item answers when one of its images does.
export const generationTermMatchers = Object.freeze(
  Object.fromEntries(
    GENERATION_TERM_KEYS.map((key) => [
      key,
      (value, itemFacts) => Array.isArray(itemFacts) && itemFacts.some((facts) => imageMatchesTerm(key, value, facts)),
    ]),
  ),
);

// The key that finds a record field's value ("generator" by gen:, a LoRA name
// by lora:).
const KEY_OF_FIELD = Object.freeze({ generator: 'gen', model: 'model', sampler: 'sampler', seed: 'seed', lora: 'lora' });

// The search term that lists everything sharing one value: `model:"Juggernaut
// XL"` (quoted when the value holds white space or quotes, inner quotes and
// backslashes escaped). Nothing for a field no key reads.
export function termForValue(field, value) {
  const key = KEY_OF_FIELD[field];
  const shown = text(value);
  if (!key || shown === null) {
    return null;
  }
  const plain = /^[^\s"\\]+$/u.test(shown);
  return `${key}:${plain ? shown : `"${shown.replace(/["\\]/gu, (character) => `\\${character}`)}"`}`;
}

// The terms of a query this module answers, by the simple `key:value` and
// `key:"quoted value"` forms, and the rest of the query as it was. A term
// written `-key:value` excludes the items it matches.
export function splitGenerationTerms(query) {
  const terms = [];
  const pattern = /(^|\s)(-?)([a-z]+):(?:"((?:[^"\\]|\\.)*)"|(\S+))/giu;
  const rest = String(query ?? '').replace(pattern, (whole, space, minus, key, quoted, plain) => {
    const lowered = key.toLowerCase();
    if (!GENERATION_TERM_KEYS.includes(lowered)) {
      return whole;
    }
    const value = quoted !== undefined ? quoted.replace(/\\(.)/gu, '$1') : plain;
    terms.push({ key: lowered, value, negated: minus === '-' });
    return space;
  });
  return { terms, rest: rest.trim() };
}

// Does an item's facts answer every term (and none of the negated ones)?
export function itemMatchesGenerationTerms(terms, itemFacts) {
  return terms.every(({ key, value, negated }) => generationTermMatchers[key](value, itemFacts) !== negated);
}

// The facts of the items' images, kept per kind and item name beside the
// prompts (they arrive with them), so a rescan's new index finds them.
export class GenerationFacts {
  constructor() {
    this.version = 0;
    this.byKind = new Map();
  }

  clear() {
    this.byKind = new Map();
    this.version += 1;
  }

  set(kind, name, factsList) {
    let byName = this.byKind.get(kind);
    if (!byName) {
      byName = new Map();
      this.byKind.set(kind, byName);
    }
    const list = (Array.isArray(factsList) ? factsList : []).map(imageFacts).filter((facts) => facts !== null);
    if (list.length === 0 && !byName.has(name)) {
      return;
    }
    byName.set(name, list);
    this.version += 1;
  }

  factsOf(kind, name) {
    return this.byKind.get(kind)?.get(name) ?? [];
  }
}

// The page's one store of facts.
export const generationFacts = new GenerationFacts();
