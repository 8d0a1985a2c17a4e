// Two images' generation data side by side: one row per setting either
// holds, in the information panel's order, then the further settings the
// tools wrote, each marked where the two differ. Pure: no DOM, runs under node.

import { GENERATION_FIELDS, fieldRows } from './generation-info.js';

const FIELD_ORDER = Object.freeze([...GENERATION_FIELDS.map(([field]) => field), 'lora']);

function settingsOf(record) {
  const list = Array.isArray(record?.settings) ? record.settings : [];
  const settings = new Map();
  for (const entry of list) {
    if (entry && typeof entry.key === 'string' && typeof entry.value === 'string' && !settings.has(entry.key)) {
      settings.set(entry.key, entry.value);
    }
  }
  return settings;
}

function rowsByField(record) {
  const rows = new Map();
  for (const row of fieldRows(record)) {
    // LoRAs are many rows of one field: compared as one list.
    const key = row.field;
    const kept = rows.get(key);
    rows.set(key, kept ? { ...kept, value: `${kept.value}\n${row.value}` } : row);
  }
  return rows;
}

// [{ key, labelKey | label, left, right, differs }] for the records of two
// images (either may be null: no data); left or right null where that image
// lacks the setting.
export function compareRecords(leftRecord, rightRecord) {
  const left = rowsByField(leftRecord);
  const right = rowsByField(rightRecord);
  const rows = [];
  const fields = [...left.keys()];
  for (const field of right.keys()) {
    if (!left.has(field)) {
      fields.push(field);
    }
  }
  fields.sort((a, b) => FIELD_ORDER.indexOf(a) - FIELD_ORDER.indexOf(b));
  for (const field of fields) {
    const a = left.get(field)?.value ?? null;
    const b = right.get(field)?.value ?? null;
    rows.push({ key: field, labelKey: (left.get(field) ?? right.get(field)).labelKey, left: a, right: b, differs: a !== b });
  }
  const leftSettings = settingsOf(leftRecord);
  const rightSettings = settingsOf(rightRecord);
  const keys = [...leftSettings.keys(), ...[...rightSettings.keys()].filter((key) => !leftSettings.has(key))];
  for (const key of keys) {
    const a = leftSettings.get(key) ?? null;
    const b = rightSettings.get(key) ?? null;
    rows.push({ key: `setting:${key}`, label: key, left: a, right: b, differs: a !== b });
  }
  return rows;
}
