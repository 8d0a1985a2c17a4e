// The appearance generator panel: draws itself into one container of the
// page, keeps its choices between openings and hands the prompt out through
// callbacks. `document` and `navigator` are only touched inside methods, so
// the module loads under node.

import { Avatar } from './avatar.js';
import { AvatarRenderer } from './avatar-renderer.js';
import {
  APPLY_BUTTON_ID, COPY_BUTTON_ID, CUSTOM_TEXT_ID, NEGATIVE_PROMPT_TEXT_ID, PREVIEW_IMAGE_ID, PREVIEW_UNAVAILABLE_ID, PROMPT_TEXT_ID,
  RANDOMIZE_BUTTON_ID, renderControlWithCheckbox, renderPanel, renderSelect, tabPageId,
} from './panel-markup.js';
import {
  applySelection, composePrompt, createPanelState, describeControl, describePanel, hasSwatch, isFieldOn,
  previewAddress, translateOption,
} from './panel-state.js';
import { COPY_CONFIRMATION_MS, copyLabel, panelLanguage, panelText } from './panel-texts.js';

// The panel brings its own style rules, so whichever page hosts it needs
// only the theme's custom properties. The path is the page folder's, not this module's: the
// page usually runs from one bundled script, where this module's own URL is the bundle's.
const STYLESHEET_PATH = 'lib/avatar-builder/panel.css';

function ensureStylesheet(document) {
  const url = new URL(STYLESHEET_PATH, document.baseURI).href;
  const linked = [...document.querySelectorAll('link[rel="stylesheet"]')].some((link) => link.href === url);
  if (!linked) {
    const link = document.createElement('link');
    link.rel = 'stylesheet';
    link.href = url;
    document.head.appendChild(link);
  }
}

// Resolves when the text is on the clipboard; rejects when the web view
// refuses or has no clipboard.
function writeToClipboard(text) {
  return Promise.resolve().then(() => globalThis.navigator.clipboard.writeText(text));
}

export class CharacterPromptGeneratorUI {
  // `options.diceBearApiHost` aims the preview at the configured service;
  // `options.getLanguage` tells the language ("en" or "de") at each drawing,
  // English without it.
  constructor(containerId, options = {}) {
    this.getLanguage = options.getLanguage ?? (() => 'en');
    this.container = globalThis.document?.getElementById(containerId) ?? null;
    const state = createPanelState();
    this.avatar = state.avatar;
    this.styleOptions = state.styleOptions;
    this.enabledFields = state.enabledFields;
    this.copyCallback = null;
    this.applyCallback = null;
    if (options.diceBearApiHost) {
      AvatarRenderer.setApiHost(options.diceBearApiHost);
    }
    this.copyResetTimer = null;
    this.renderedLanguage = 'en';
  }

  getLangUI() {
    return this.getLanguage() || 'en';
  }

  translateOption(key, language = this.renderedLanguage) {
    return translateOption(key, language);
  }

  panelState() {
    return { avatar: this.avatar, styleOptions: this.styleOptions, enabledFields: this.enabledFields };
  }

  onCopy(callback) {
    this.copyCallback = callback;
  }

  onApply(callback) {
    this.applyCallback = callback;
  }

  getPrompt() {
    return composePrompt(this.panelState());
  }

  getAvatarConfig() {
    return this.avatar.toJSON();
  }

  setAvatar(json) {
    this.avatar = Avatar.fromJSON(json);
    this.render();
  }

  render() {
    if (!this.container) {
      return;
    }
    ensureStylesheet(this.container.ownerDocument);
    this.renderedLanguage = panelLanguage(this.getLangUI());
    this.container.innerHTML = this.getTemplate(this.renderedLanguage);
    this.bindEvents();
    this.updatePreview();
    this.updatePrompt();
  }

  getTemplate(language = panelLanguage(this.getLangUI())) {
    return renderPanel(describePanel(this.panelState(), language));
  }

  describeControl(field, label, enumeration, currentValue, isColor, isStyle) {
    return describeControl({
      field, label, enumeration, currentValue, isColor, isStyle, enabled: isFieldOn(this.panelState(), field),
    }, this.renderedLanguage);
  }

  renderControlWithCheckbox(field, label, enumeration, currentValue, isColor = false, isStyle = false) {
    return renderControlWithCheckbox(this.describeControl(field, label, enumeration, currentValue, isColor, isStyle));
  }

  renderSelect(field, enumeration, currentValue, isStyle = false, disabled = false) {
    const control = this.describeControl(field, '', enumeration, currentValue, false, isStyle);
    return renderSelect({ ...control, enabled: !disabled });
  }

  element(id) {
    return this.container?.querySelector(`#${id}`) ?? null;
  }

  // Looked up by comparing data attributes, so a field name is never read as a selector.
  fieldElements(selector, field) {
    if (!this.container) {
      return [];
    }
    return [...this.container.querySelectorAll(selector)].filter((element) => element.dataset.field === field);
  }

  bindEvents() {
    const container = this.container;
    for (const tab of container.querySelectorAll('.cpg-tab')) {
      tab.addEventListener('click', () => this.switchTab(tab.dataset.tab));
    }
    for (const select of container.querySelectorAll('.cpg-select')) {
      select.addEventListener('change', () => {
        this.handleSelectChange(select.dataset.field, select.value, select.dataset.style === 'true');
      });
    }
    for (const toggle of container.querySelectorAll('.cpg-field-toggle')) {
      toggle.addEventListener('change', () => this.handleFieldToggle(toggle.dataset.field, toggle.checked));
    }
    const customText = this.element(CUSTOM_TEXT_ID);
    customText?.addEventListener('input', () => {
      this.avatar.customDescription = customText.value;
      this.updatePrompt();
    });
    this.element(RANDOMIZE_BUTTON_ID)?.addEventListener('click', () => this.randomize());
    this.element(COPY_BUTTON_ID)?.addEventListener('click', () => this.copyPrompt());
    this.element(APPLY_BUTTON_ID)?.addEventListener('click', () => this.applyPrompt());

    // A portrait that cannot load is replaced by a line saying why rather
    // than a broken image; the next one that loads shows again.
    const preview = this.element(PREVIEW_IMAGE_ID);
    const unavailable = this.element(PREVIEW_UNAVAILABLE_ID);
    preview?.addEventListener('error', () => {
      preview.style.visibility = 'hidden';
      if (unavailable) {
        unavailable.hidden = false;
      }
    });
    preview?.addEventListener('load', () => {
      preview.style.visibility = '';
      if (unavailable) {
        unavailable.hidden = true;
      }
    });
  }

  switchTab(tabName) {
    if (!this.container) {
      return;
    }
    for (const tab of this.container.querySelectorAll('.cpg-tab')) {
      tab.classList.toggle('active', tab.dataset.tab === tabName);
      tab.setAttribute?.('aria-selected', String(tab.dataset.tab === tabName));
    }
    for (const page of this.container.querySelectorAll('.cpg-tab-content')) {
      page.classList.toggle('active', page.id === tabPageId(tabName));
    }
  }

  handleSelectChange(field, value, isStyle = false) {
    const { previewChanged } = applySelection(this.panelState(), field, value, isStyle);
    if (previewChanged) {
      this.updatePreview();
    }
    if (hasSwatch(value)) {
      for (const select of this.fieldElements('.cpg-color-select', field)) {
        const swatch = select.parentElement?.querySelector('.cpg-color-preview');
        // Set through the style object, which drops anything that is not a colour.
        if (swatch) {
          swatch.style.backgroundColor = value;
        }
      }
    }
    this.updatePrompt();
  }

  handleFieldToggle(field, enabled) {
    this.enabledFields[field] = enabled;
    for (const select of this.fieldElements('.cpg-select', field)) {
      select.disabled = !enabled;
      select.classList.toggle('cpg-disabled', !enabled);
      select.closest('.cpg-control-content')?.classList.toggle('cpg-disabled', !enabled);
    }
    this.updatePrompt();
  }

  // Switches and style choices stay; the drawn avatar brings an empty custom
  // description, and the new drawing opens on the first tab.
  randomize() {
    this.avatar = Avatar.random();
    this.render();
  }

  copyPrompt() {
    const { prompt } = this.getPrompt();
    const button = this.element(COPY_BUTTON_ID);
    const language = this.renderedLanguage;
    writeToClipboard(prompt).then(() => {
      if (button) {
        button.textContent = panelText(language, 'copied');
        // Counted from the last copy, so an earlier one cannot cut the label short.
        clearTimeout(this.copyResetTimer);
        this.copyResetTimer = setTimeout(() => {
          button.textContent = copyLabel(language);
          this.copyResetTimer = null;
        }, COPY_CONFIRMATION_MS);
      }
      this.copyCallback?.(prompt);
    }, () => {
      // A refused clipboard is not reported: no confirmation, no callback.
    });
  }

  applyPrompt() {
    const { prompt } = this.getPrompt();
    this.applyCallback?.(prompt, this.getAvatarConfig());
  }

  updatePreview() {
    const preview = this.element(PREVIEW_IMAGE_ID);
    if (preview) {
      preview.src = previewAddress(this.avatar);
    }
  }

  updatePrompt() {
    const { prompt, negativePrompt } = this.getPrompt();
    const promptText = this.element(PROMPT_TEXT_ID);
    const negativeText = this.element(NEGATIVE_PROMPT_TEXT_ID);
    if (promptText) {
      promptText.textContent = prompt;
    }
    if (negativeText) {
      negativeText.textContent = negativePrompt;
    }
  }
}
