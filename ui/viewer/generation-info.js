// What the image viewer's information panel shows, computed from the answer of
// read_generation_data: labelled rows in a fixed order, the settings a tool wrote
// beyond them, the other samplers of a ComfyUI graph, and the image's sizes. Pure:
// no DOM, so it runs under node.

import { termForValue } from '../find/generation-terms.js';

// The record's fields in the order the panel lists them, with their text keys.
export const GENERATION_FIELDS = Object.freeze([
  ['prompt', 'generationPrompt'],
  ['negativePrompt', 'generationNegativePrompt'],
  ['seed', 'generationSeed'],
  ['model', 'generationModel'],
  ['modelHash', 'generationModelHash'],
  ['sampler', 'generationSampler'],
  ['scheduler', 'generationScheduler'],
  ['steps', 'generationSteps'],
  ['cfgScale', 'generationCfgScale'],
  ['size', 'generationSize'],
  ['generator', 'generationGenerator'],
]);

function text(value) {
  return typeof value === 'string' && value !== '' ? value : null;
}

function sizeText(record) {
  const width = text(record.width);
  const height = text(record.height);
  return width && height ? `${width} × ${height}` : null;
}

// The fields whose value links to the search for everything sharing it, with
// the link's text key.
const MORE_LIKE_THIS = Object.freeze({
  generator: 'generationMoreFromGenerator',
  model: 'generationMoreFromModel',
  sampler: 'generationMoreWithSampler',
  seed: 'generationMoreWithSeed',
  lora: 'generationMoreWithLora',
});

function withTerm(row) {
  const term = MORE_LIKE_THIS[row.field] ? termForValue(row.field, row.value) : null;
  return term === null ? row : { ...row, term, moreKey: MORE_LIKE_THIS[row.field] };
}

// { field, labelKey, value } for each field the record holds, in the panel's
// order; linked fields also carry the search `term` and the link's `moreKey`.
export function fieldRows(record) {
  if (!record || typeof record !== 'object') {
    return [];
  }
  const rows = [];
  for (const [field, labelKey] of GENERATION_FIELDS) {
    const value = field === 'size' ? sizeText(record) : text(record[field]);
    if (value !== null) {
      rows.push(withTerm({ field, labelKey, value }));
    }
  }
  const loras = Array.isArray(record.loras) ? record.loras.map(text).filter((name) => name !== null) : [];
  for (const name of loras) {
    rows.push(withTerm({ field: 'lora', labelKey: 'generationLora', value: name }));
  }
  return rows;
}

function pairs(list, valueKey) {
  if (!Array.isArray(list)) {
    return [];
  }
  return list
    .filter((entry) => entry && typeof entry.key === 'string' && typeof entry[valueKey] === 'string')
    .map((entry) => ({ label: entry.key, value: entry[valueKey] }));
}

// The panel's whole content for one image. answer: {fileSize, generation} or
// null while unknown; pixels: {width, height} of the shown image or null.
export function imageInfoModel(answer, pixels, lang) {
  const record = answer?.generation ?? null;
  const others = Array.isArray(record?.otherSamplers) ? record.otherSamplers : [];
  return {
    hasGeneration: record !== null && typeof record === 'object',
    prompt: text(record?.prompt),
    rows: fieldRows(record),
    settings: pairs(record?.settings, 'value'),
    raw: pairs(record?.raw, 'text'),
    otherSamplers: others.map((sampler) => ({ nodeId: text(sampler?.nodeId) ?? '?', rows: fieldRows(sampler) })),
    pixelSize: pixels && pixels.width > 0 && pixels.height > 0 ? `${pixels.width} × ${pixels.height}` : null,
    fileSize: Number.isFinite(answer?.fileSize) ? formatFileSize(answer.fileSize, lang) : null,
  };
}

const UNITS = ['B', 'KB', 'MB', 'GB', 'TB'];

// Decimal units, as file managers show them: "1.2 MB", and "1,2 MB" in German.
export function formatFileSize(bytes, lang = 'en') {
  if (!Number.isFinite(bytes) || bytes < 0) {
    return '';
  }
  let value = bytes;
  let unit = 0;
  while (value >= 1000 && unit < UNITS.length - 1) {
    value /= 1000;
    unit += 1;
  }
  const digits = unit === 0 || value >= 100 ? 0 : 1;
  const number = value.toFixed(digits);
  return `${lang === 'de' ? number.replace('.', ',') : number} ${UNITS[unit]}`;
}
