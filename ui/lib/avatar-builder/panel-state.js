// The generator panel's state and the pure rules that read it: where a
// choice lands, what prompt and preview follow from it, and what the panel
// shows for it. The panel class holds the state and applies these to the page.

import { Avatar } from './avatar.js';
import { AvatarRenderer } from './avatar-renderer.js';
import { getKeys } from './enumeration.js';
import { PANEL_TABS, FIRST_TAB, START_ENABLED_FIELDS, START_STYLE_OPTIONS, isStyleTab, setsStyleOption } from './panel-controls.js';
import { panelLanguage, panelText } from './panel-texts.js';
import { PromptMapper } from './prompt-mapper.js';
import { optionLabel } from './vocabulary.js';

export const PREVIEW_SIZE = 300;

export function createPanelState() {
  return {
    avatar: new Avatar(),
    styleOptions: { ...START_STYLE_OPTIONS },
    enabledFields: { ...START_ENABLED_FIELDS },
  };
}

// The panel never sets a prefix, suffix or negative prompt of its own, so the
// composer's defaults apply.
export function composePrompt({ avatar, styleOptions, enabledFields }) {
  return PromptMapper.generate(avatar, { ...styleOptions, enabledFields: { ...enabledFields } });
}

export function previewAddress(avatar) {
  return AvatarRenderer.toUrl(avatar, { size: PREVIEW_SIZE, format: 'svg' });
}

// Applies one drop-down choice to the state. Returns whether the preview
// must be drawn again: only avatar fields reach the portrait.
export function applySelection(state, field, value, onStyleTab) {
  if (setsStyleOption(field, onStyleTab)) {
    state.styleOptions[field] = value;
    return { previewChanged: false };
  }
  state.avatar[field] = value;
  return { previewChanged: true };
}

export function currentValueOf(state, field, onStyleTab) {
  return setsStyleOption(field, onStyleTab) ? state.styleOptions[field] : state.avatar[field];
}

export function translateOption(key, language) {
  return optionLabel(key, panelLanguage(language));
}

export function hasSwatch(value) {
  return typeof value === 'string' && value.startsWith('#');
}

// The swatch's fill goes into a style attribute, so only a plain hex colour
// is written there; anything else leaves the swatch blank.
const HEX_COLOUR = /^#(?:[0-9a-f]{3,4}|[0-9a-f]{6}|[0-9a-f]{8})$/i;

export function swatchFill(value) {
  return hasSwatch(value) && HEX_COLOUR.test(value) ? value : null;
}

// A stored value outside the enumeration selects no entry; the browser then
// shows the first one while the state keeps the stored value.
export function describeSelect(enumeration, currentValue, language) {
  return getKeys(enumeration).map((key) => ({
    value: enumeration[key],
    text: translateOption(key, language),
    selected: enumeration[key] === currentValue,
  }));
}

// One control as shown: its switch, its label and its drop-down entries.
export function describeControl({ field, label, enumeration, currentValue, isColor, isStyle, enabled }, language) {
  return {
    field,
    label,
    enabled,
    isStyle,
    isColor,
    swatch: isColor && hasSwatch(currentValue) ? { fill: swatchFill(currentValue) } : null,
    options: describeSelect(enumeration, currentValue, language),
  };
}

function describeTableEntry(entry, state, tabName, language) {
  const onStyleTab = isStyleTab(tabName);
  return describeControl({
    field: entry.field,
    label: entry.label[panelLanguage(language)],
    enumeration: entry.enumeration,
    currentValue: currentValueOf(state, entry.field, onStyleTab),
    isColor: entry.swatch,
    isStyle: onStyleTab,
    enabled: isFieldOn(state, entry.field),
  }, language);
}

export function isFieldOn(state, field) {
  return state.enabledFields[field] !== false;
}

const TAB_NOTES = {
  body: [['💡', 'bodyNote']],
  fantasy: [['🧝', 'fantasyNote'], ['💡', 'fantasyTip']],
};

function describeNotes(tabName, language) {
  return (TAB_NOTES[tabName] ?? []).map(([icon, key]) => `${icon} ${panelText(language, key)}`);
}

// Everything the panel shows for a state, in display order. A fresh drawing
// always opens on the first tab.
export function describePanel(state, language) {
  const lang = panelLanguage(language);
  return {
    language: lang,
    tabs: PANEL_TABS.map((tab) => ({
      name: tab.name,
      label: panelText(lang, tab.labelKey),
      active: tab.name === FIRST_TAB,
      sections: tab.sections.map((part) => ({
        title: part.title[lang],
        controls: part.controls.map((entry) => describeTableEntry(entry, state, tab.name, lang)),
      })),
      notes: describeNotes(tab.name, lang),
    })),
    customDescription: state.avatar.customDescription,
  };
}
