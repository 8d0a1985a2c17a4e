// The location prompt builder: draws itself into one container of the page,
// keeps its choices between openings and hands the composed prompt out
// through one callback. `document` is only touched inside methods, so the
// module loads under node.

import { composeLocationPrompt, createLocationChoices } from './location-prompt.js';
import { APPLY_BUTTON_ID, CUSTOM_TEXT_ID, PROMPT_TEXT_ID, renderLocationPanel } from './panel-markup.js';

export class LocationPromptGenerator {
  // `options.getLanguage()` names the interface language at each drawing.
  constructor(containerId, options = {}) {
    this.container = globalThis.document?.getElementById(containerId) ?? null;
    this.getLanguage = options.getLanguage ?? (() => 'en');
    this.choices = createLocationChoices();
    this.customDescription = '';
    this.applyCallback = null;
  }

  onApply(callback) {
    this.applyCallback = callback;
  }

  getPrompt() {
    return composeLocationPrompt(this.choices, this.customDescription);
  }

  render() {
    if (!this.container) {
      return;
    }
    this.container.innerHTML = renderLocationPanel(this.choices, this.customDescription, this.getLanguage());
    for (const select of this.container.querySelectorAll('select[data-aspect]')) {
      select.addEventListener('change', () => {
        this.choices[select.dataset.aspect] = select.value;
        this.updatePrompt();
      });
    }
    const custom = this.container.querySelector(`#${CUSTOM_TEXT_ID}`);
    custom?.addEventListener('input', () => {
      this.customDescription = custom.value;
      this.updatePrompt();
    });
    this.container.querySelector(`#${APPLY_BUTTON_ID}`)?.addEventListener('click', () => {
      this.applyCallback?.(this.getPrompt());
    });
    this.updatePrompt();
  }

  updatePrompt() {
    const prompt = this.container?.querySelector(`#${PROMPT_TEXT_ID}`);
    if (prompt) {
      prompt.value = this.getPrompt();
    }
  }
}
