// The voice design panel: draws itself into one container of the page, keeps
// its settings between openings and hands the prompt out through a callback.
// `document` and `navigator` are only touched inside methods, so the module
// loads under node.

import { applyArchetype, changeSetting, createStartConfig, setQuality } from './voice-config.js';
import { getArchetypeIcon } from './voice-options.js';
import { generatePrompt } from './voice-prompt.js';
import {
  APPLY_BUTTON_ID, COPY_BUTTON_ID, PROMPT_TEXTAREA_ID, renderPanelMarkup, renderSelect,
} from './panel-markup.js';
import { COPY_CONFIRMATION_MS, ELEVENLABS_SIGNUP_URL, copyLabel, panelText } from './panel-texts.js';

// Fire and forget: a refused or unavailable clipboard is not reported.
function writeToClipboard(text) {
  try {
    const pending = globalThis.navigator?.clipboard?.writeText(text);
    pending?.catch?.(() => {});
  } catch {
    // Nothing to tell the user; the confirmation shows regardless.
  }
}

export class VoiceDesignPromptGenerator {
  // `options.getLanguage` tells the language ("en" or "de") at each drawing;
  // without it the panel speaks English. `options` also lets tests and a host
  // set the clipboard and another sign-up address.
  constructor(containerId, options = {}) {
    this.container = document.getElementById(containerId);
    this.config = createStartConfig();
    this.applyCallback = null;
    this.getLanguage = options.getLanguage ?? (() => 'en');
    this.writeClipboard = options.writeClipboard ?? writeToClipboard;
    this.elevenLabsUrl = options.elevenLabsUrl ?? ELEVENLABS_SIGNUP_URL;
    this.copyResetTimer = null;
    this.renderedLanguage = 'en';
  }

  onApply(callback) {
    this.applyCallback = callback;
  }

  render() {
    this.renderedLanguage = this.getLanguage();
    this.container.innerHTML = renderPanelMarkup(this.config, {
      language: this.renderedLanguage,
      prompt: this.generatePrompt(),
      elevenLabsUrl: this.elevenLabsUrl,
    });
    this.attachEventListeners();
  }

  getArchetypeIcon(archetypeKey) {
    return getArchetypeIcon(archetypeKey);
  }

  renderSelect(settingKey, labelEn, labelDe) {
    return renderSelect(settingKey, labelEn, labelDe, this.config, this.renderedLanguage);
  }

  applyArchetype(archetypeKey) {
    this.config = applyArchetype(this.config, archetypeKey);
    // Rebuilt so every control shows the preset and the settings block opens
    // exactly for `custom`.
    this.render();
  }

  generatePrompt() {
    return generatePrompt(this.config);
  }

  attachEventListeners() {
    for (const button of this.container.querySelectorAll('.archetype-btn')) {
      button.addEventListener('click', () => this.applyArchetype(button.dataset.archetype));
    }

    // Not rebuilt on a manual change, so the settings block stays as the user left it.
    for (const select of this.container.querySelectorAll('select[data-key]')) {
      select.addEventListener('change', () => {
        this.config = changeSetting(this.config, select.dataset.key, select.value);
        this.updateArchetypeButtons();
        this.updatePrompt();
      });
    }

    for (const checkbox of this.container.querySelectorAll('.qualities-checkboxes input[type="checkbox"]')) {
      checkbox.addEventListener('change', () => {
        this.config = setQuality(this.config, checkbox.value, checkbox.checked);
        checkbox.closest('.checkbox-pill')?.classList.toggle('active', checkbox.checked);
        this.updateArchetypeButtons();
        this.updatePrompt();
      });
    }

    const copyButton = this.container.querySelector(`#${COPY_BUTTON_ID}`);
    copyButton?.addEventListener('click', () => this.copyPrompt(copyButton));

    this.container.querySelector(`#${APPLY_BUTTON_ID}`)?.addEventListener('click', () => {
      if (this.applyCallback) {
        this.applyCallback(this.generatePrompt(), this.config);
      }
    });
  }

  copyPrompt(copyButton) {
    this.writeClipboard(this.generatePrompt());
    const language = this.renderedLanguage;
    copyButton.textContent = panelText(language, 'copied');
    // Counted from the last press: an earlier press must not cut the label short.
    clearTimeout(this.copyResetTimer);
    this.copyResetTimer = setTimeout(() => {
      copyButton.textContent = copyLabel(language);
      this.copyResetTimer = null;
    }, COPY_CONFIRMATION_MS);
  }

  updateArchetypeButtons() {
    for (const button of this.container.querySelectorAll('.archetype-btn')) {
      const chosen = button.dataset.archetype === this.config.archetype;
      button.classList.toggle('active', chosen);
      button.setAttribute('aria-pressed', String(chosen));
    }
  }

  updatePrompt() {
    const textarea = this.container.querySelector(`#${PROMPT_TEXTAREA_ID}`);
    if (textarea) {
      textarea.value = this.generatePrompt();
    }
  }
}
