// The page's markup as shipped, before any script runs: the element tree,
// ids, classes, data attributes and initial visibility the page's code and
// its tests rely on. Parsed by the browser's own parser, nothing executed.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { readFile } from 'node:fs/promises';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { translations } from '../../ui/i18n.js';
import { launchBrowser, newPage } from './support/browser.mjs';

const INDEX = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui', 'index.html');

let browser;
let page;
let html;

before(async () => {
  html = await readFile(INDEX, 'utf8');
  browser = await launchBrowser();
  page = await newPage(browser, null);
});

after(async () => {
  await browser?.close();
});

// The sheets page.css brings in, in the order they apply.
async function importedSheets() {
  const text = await readFile(path.join(path.dirname(INDEX), 'page.css'), 'utf8');
  return Array.from(text.matchAll(/^@import url\("([^"]+)"\);$/gmu), (match) => match[1]);
}

// Runs `probe` on the parsed document (a DOMParser document: no script runs).
function inMarkup(probe, arg) {
  return page.evaluate(
    ({ source, probeSource, probeArg }) => {
      const doc = new DOMParser().parseFromString(source, 'text/html');
      return new Function('doc', 'arg', `return (${probeSource})(doc, arg);`)(doc, probeArg);
    },
    { source: html, probeSource: probe.toString(), probeArg: arg },
  );
}

describe('page markup', () => {
  test('one style sheet brings in every feature\'s, the base first and the window sizes last', async () => {
    assert.deepEqual(await importedSheets(), [
      'styles.css',
      'grid/grid.css',
      'detail/detail.css',
      'dialogs/dialogs.css',
      'viewer/viewer.css',
      'shared/toast.css',
      'voice/voice.css',
      'find/find.css',
      'organise/organise.css',
      'window-sizes.css',
    ]);
  });

  test('document head, the two screens and what is hidden at start', async () => {
    const facts = await inMarkup((doc) => {
      const classes = (id) => Array.from(doc.getElementById(id).classList);
      return {
        lang: doc.documentElement.lang,
        title: doc.title,
        viewport: doc.querySelector('meta[name="viewport"]').content,
        stylesheets: Array.from(doc.querySelectorAll('link[rel="stylesheet"]'), (link) => link.getAttribute('href')),
        bodyChildren: Array.from(doc.body.children, (child) => child.id || child.tagName.toLowerCase()),
        lastScript: [doc.body.lastElementChild.tagName, doc.body.lastElementChild.type, doc.body.lastElementChild.getAttribute('src')],
        appChildren: Array.from(doc.getElementById('app').children, (child) => child.id),
        welcome: classes('welcome-screen'),
        mainApp: classes('main-app'),
        homeView: classes('home-view'),
        detailView: classes('detail-view'),
        projectView: classes('project-detail-view'),
        cards: [classes('cards-container'), doc.getElementById('cards-container').children.length],
        logos: Array.from(doc.querySelectorAll('img[src$="mascot.png"]'), (image) => [image.className, image.alt]),
        headerTitle: doc.querySelector('header.header h1').textContent.trim(),
      };
    });
    assert.deepEqual(facts, {
      lang: 'en',
      title: 'Morvaleth Figurarium',
      viewport: 'width=device-width, initial-scale=1.0',
      stylesheets: ['page.css'],
      bodyChildren: [
        'app',
        'rename-modal',
        'trash-modal',
        'library-tag-choices',
        'batch-modal',
        'person-modal',
        'location-modal',
        'project-modal',
        'settings-modal',
        'prompt-generator-modal',
        'location-generator-modal',
        'voice-generator-modal',
        'compare-modal',
        'lightbox',
        'script',
      ],
      lastScript: ['SCRIPT', 'module', 'main.js'],
      appChildren: ['welcome-screen', 'main-app'],
      welcome: ['welcome', 'hidden'],
      mainApp: ['app'],
      homeView: [],
      detailView: ['detail-page', 'hidden'],
      projectView: ['detail-page', 'hidden'],
      cards: [['cards-grid'], 0],
      logos: [['logo-img', 'Logo'], ['header-logo', 'Logo']],
      headerTitle: 'Morvaleth Figurarium',
    });
  });

  test('header buttons, tabs and their folder buttons', async () => {
    const facts = await inMarkup((doc) => ({
      headerButtons: Array.from(doc.querySelectorAll('.header-actions > button'), (button) => [
        button.id,
        button.className,
        button.textContent,
        button.dataset.i18nTitle,
      ]),
      tabs: Array.from(doc.querySelectorAll('nav.nav-tabs > .nav-tab-group'), (group) => {
        const tab = group.querySelector('.nav-tab');
        const folder = group.querySelector('.nav-folder-btn');
        return [tab.dataset.tab, tab.querySelector('.nav-tab-label').dataset.i18n, tab.classList.contains('active'), folder.dataset.folder, folder.title, folder.querySelector('svg.nav-folder-icon')?.getAttribute('aria-hidden')];
      }),
    }));
    assert.deepEqual(facts.headerButtons, [
      // Busy from the first paint: the library is loading.
      ['refresh-btn', 'btn btn-icon is-busy', '\u21BB', 'refresh'],
      ['open-root-folder-btn', 'btn btn-icon', '\u{1F4C1}', 'openFolder'],
      ['settings-btn', 'btn btn-icon', '\u2699', 'settings'],
    ]);
    assert.deepEqual(facts.tabs, [
      ['personen', 'characters', true, 'characters', 'Open Characters folder', 'true'],
      ['orte', 'locations', false, 'locations', 'Open Locations folder', 'true'],
      ['projekte', 'projects', false, 'projects', 'Open Projects folder', 'true'],
    ]);
  });

  test('detail view: section buttons, panels, preview and thumbnail strip', async () => {
    const facts = await inMarkup((doc) => ({
      sectionButtons: Array.from(doc.querySelectorAll('aside.pane-sidebar > .pane-nav-btn'), (button) => [
        button.dataset.section,
        button.title,
        button.querySelector('.pane-nav-icon').textContent,
        button.querySelector('.pane-nav-label').dataset.i18n,
        button.querySelector('.pane-nav-badge').id,
        button.querySelector('.pane-nav-badge').textContent,
        button.classList.contains('active'),
      ]),
      voiceButton: [doc.getElementById('nav-voice').dataset.section, doc.getElementById('nav-voice').classList.contains('voice-only')],
      panels: Array.from(doc.querySelectorAll('.pane-content > .pane-section'), (panel) => [panel.id, panel.classList.contains('active')]),
      sectionTitle: [doc.getElementById('content-section-title').tagName, doc.getElementById('content-section-title').className, doc.getElementById('content-section-title').textContent],
      folderButton: [doc.getElementById('content-folder-btn').className, doc.getElementById('content-folder-btn').dataset.folder],
      foundationModes: [doc.getElementById('foundation-setup-mode').className, doc.getElementById('foundation-edit-mode').className],
      empties: ['projects'].map((name) => [
        doc.getElementById(`${name}-empty`).className,
        Array.from(doc.getElementById(`${name}-empty`).querySelectorAll('p'), (p) => [p.className, p.dataset.i18n]),
      ]),
      galleries: [doc.getElementById('angles-gallery').className, doc.getElementById('shots-gallery').className, doc.getElementById('projects-tags').className],
      preview: [
        doc.getElementById('detail-title').tagName,
        doc.getElementById('detail-title').className,
        doc.getElementById('detail-hero').className,
        doc.getElementById('detail-hero').getAttribute('src'),
        doc.getElementById('hero-placeholder').className,
        doc.querySelector('#hero-placeholder p').dataset.i18n,
      ],
      strip: Array.from(doc.querySelector('.pane-thumbnail-bar').children, (child) => [child.id, child.className, child.title]),
      back: [
        doc.getElementById('back-btn').parentElement.className,
        doc.getElementById('back-btn').textContent,
        doc.querySelector('#back-btn span[data-i18n]').dataset.i18n,
      ],
      columns: Array.from(doc.querySelector('.pane-layout').children, (child) => [child.tagName, child.className]),
    }));
    assert.deepEqual(facts.sectionButtons, [
      ['foundation', 'Foundation', '🖼️', 'foundation', 'badge-foundation', '0', true],
      ['angles', 'Angles', '📐', 'angles', 'badge-angles', '0', false],
      ['shots', 'Shots', '📷', 'shots', 'badge-shots', '0', false],
      ['voice', 'Voice', '🎙️', 'voice', 'badge-voice', '—', false],
      ['projects', 'Projects', '📁', 'projects', 'badge-projects', '0', false],
    ]);
    assert.deepEqual(facts.voiceButton, ['voice', true]);
    assert.deepEqual(facts.panels, [
      ['section-foundation', true],
      ['section-angles', false],
      ['section-shots', false],
      ['section-voice', false],
      ['section-projects', false],
    ]);
    assert.deepEqual(facts.sectionTitle, ['H3', 'pane-content-title', 'Foundation']);
    assert.deepEqual(facts.folderButton, ['btn btn-secondary open-folder-btn', 'foundation']);
    assert.deepEqual(facts.foundationModes, ['foundation-setup', 'foundation-edit hidden']);
    assert.deepEqual(facts.empties, [
      ['pane-section-empty', [['', 'noProjects']]],
    ]);
    assert.deepEqual(facts.galleries, ['gallery-grid', 'gallery-grid', 'tags-list']);
    assert.deepEqual(facts.preview, ['H2', 'pane-preview-title', 'hero-image-large', '', 'hero-placeholder-large', 'noHeroImage']);
    assert.deepEqual(facts.strip, [
      ['thumbnail-list', 'pane-thumbnails', ''],
      ['add-from-detail-btn', 'pane-thumb-add', 'Add new'],
    ]);
    // Back sits at the top, over the content, as in the project view.
    assert.deepEqual(facts.back, ['pane-content-header', '\u2190 Back', 'back']);
    assert.deepEqual(facts.columns, [['ASIDE', 'pane-sidebar'], ['DIV', 'pane-content'], ['ASIDE', 'pane-preview']]);
  });

  test('project view blocks in order', async () => {
    const facts = await inMarkup((doc) => {
      const view = doc.getElementById('project-detail-view');
      return {
        blocks: Array.from(view.children, (child) => child.id || child.className),
        back: [doc.getElementById('project-back-btn').className, doc.getElementById('project-back-btn').textContent],
        title: [doc.getElementById('project-title').tagName, doc.getElementById('project-title').className],
        folders: Array.from(view.querySelectorAll('.open-folder-btn'), (button) => button.dataset.folder),
        galleries: [doc.getElementById('project-shots-gallery').className, doc.getElementById('videos-list').className],
        tagLists: Array.from(view.querySelectorAll('.tags-section'), (block) => [
          block.querySelector('.tags-title').dataset.i18n,
          block.querySelector('.btn-edit-tags').id,
          block.querySelector('.btn-edit-tags').textContent,
          block.querySelector('.btn-edit-tags').dataset.i18nTitle,
          block.querySelector('.tags-list').id,
        ]),
      };
    });
    assert.deepEqual(facts.blocks, ['project-back-btn', 'hero-section', 'gallery-section', 'videos-section', 'tags-section', 'tags-section']);
    assert.deepEqual(facts.back, ['back-button', '\u2190 Back']);
    assert.deepEqual(facts.title, ['H2', 'hero-title']);
    assert.deepEqual(facts.folders, ['project-shots', 'project-videos']);
    assert.deepEqual(facts.galleries, ['gallery-grid', 'gallery-grid']);
    assert.deepEqual(facts.tagLists, [
      ['characters', 'edit-project-btn', '\u270E', 'edit', 'project-persons-tags'],
      ['locations', 'edit-project-locations-btn', '\u270E', 'edit', 'project-locations-tags'],
    ]);
  });

  test('dialogs and the image viewer', async () => {
    const facts = await inMarkup((doc) => ({
      dialogs: Array.from(doc.querySelectorAll('body > .modal-overlay'), (overlay) => [
        overlay.id,
        overlay.classList.contains('active'),
        overlay.querySelector(':scope > .modal').className,
        Array.from(overlay.querySelector('.modal').children, (part) => part.className),
        overlay.querySelector('.modal-close').textContent,
        Array.from(overlay.querySelectorAll('.modal-footer button'), (button) => button.id || button.className),
      ]),
      lightbox: Array.from(doc.getElementById('lightbox').children, (child) => [child.id, child.className]),
      lightboxBar: Array.from(doc.querySelector('#lightbox > .lightbox-bar').children, (child) => [child.id, child.className]),
      reveal: [doc.getElementById('lightbox-reveal').textContent, doc.getElementById('lightbox-reveal').title],
      generatorContainers: [!!doc.getElementById('prompt-generator-container'), !!doc.getElementById('voice-generator-container')],
    }));
    const parts = ['modal-header', 'modal-body', 'modal-footer'];
    const cancel = 'btn btn-secondary modal-cancel';
    assert.deepEqual(facts.dialogs, [
      ['rename-modal', false, 'modal', parts, '\u00D7', [cancel, 'rename-confirm-btn']],
      ['trash-modal', false, 'modal', parts, '\u00D7', [cancel, 'trash-confirm-btn']],
      ['batch-modal', false, 'modal', parts, '\u00D7', [cancel, 'batch-confirm-btn']],
      ['person-modal', false, 'modal', parts, '\u00D7', [cancel, 'create-person-btn']],
      ['location-modal', false, 'modal', parts, '\u00D7', [cancel, 'create-location-btn']],
      ['project-modal', false, 'modal', parts, '\u00D7', [cancel, 'create-project-btn']],
      ['settings-modal', false, 'modal', parts, '\u00D7', [cancel]],
      ['prompt-generator-modal', false, 'modal modal-large', parts, '\u00D7', [cancel]],
      ['location-generator-modal', false, 'modal modal-large', parts, '\u00D7', [cancel]],
      ['voice-generator-modal', false, 'modal modal-large', parts, '\u00D7', [cancel]],
      ['compare-modal', false, 'modal modal-large compare-modal', ['modal-header', 'modal-body'], '\u00D7', []],
    ]);
    assert.deepEqual(facts.lightbox, [
      ['', 'lightbox-bar'],
      ['', 'lightbox-nav lightbox-prev'],
      ['lightbox-image', 'lightbox-image'],
      ['', 'lightbox-nav lightbox-next'],
      ['lightbox-reveal', 'lightbox-reveal'],
      ['lightbox-info', 'lightbox-info hidden'],
      ['lightbox-trash', 'lightbox-trash'],
    ]);
    assert.deepEqual(facts.lightboxBar, [
      ['', 'lightbox-caption'],
      ['', 'lightbox-zoom'],
      ['lightbox-compare-btn', 'lightbox-compare-btn hidden'],
      ['lightbox-info-btn', 'lightbox-info-btn'],
      ['', 'lightbox-close'],
    ]);
    assert.deepEqual(facts.reveal, ['\u{1F4C1} Reveal in Finder', 'Reveal in Finder']);
    assert.deepEqual(facts.generatorContainers, [true, true]);
  });

  test('every translation key in the markup has an English text, and ids are unique', async () => {
    const facts = await inMarkup((doc) => ({
      keys: Array.from(doc.querySelectorAll('[data-i18n], [data-i18n-placeholder], [data-i18n-title]'), (element) => [
        element.dataset.i18n,
        element.dataset.i18nPlaceholder,
        element.dataset.i18nTitle,
      ]).flat().filter(Boolean),
      ids: Array.from(doc.querySelectorAll('[id]'), (element) => element.id),
      blankLinks: Array.from(doc.querySelectorAll('a[href^="http"]'), (link) => link.target),
    }));
    for (const key of facts.keys) {
      assert.ok(Object.hasOwn(translations.en, key), `unknown text key ${key}`);
    }
    assert.deepEqual(facts.ids.filter((id, index) => facts.ids.indexOf(id) !== index), []);
    assert.ok(facts.blankLinks.length > 0);
    assert.ok(facts.blankLinks.every((target) => target === '_blank'), 'outside links open in the browser');
  });

  // A rule left open swallows every rule after it as nested ones, which the browser accepts
  // without a word: whole features then lose their styles.
  test('the style sheets leave no rule open', async () => {
    const sheets = [...(await importedSheets()), path.join('lib', 'avatar-builder', 'panel.css')];
    for (const sheet of sheets) {
      const text = await readFile(path.join(path.dirname(INDEX), sheet), 'utf8');
      const nested = await page.evaluate((source) => {
        const parsed = new CSSStyleSheet();
        parsed.replaceSync(source);
        const withNested = [];
        const walk = (rules) => {
          for (const rule of rules) {
            if (rule instanceof CSSStyleRule && rule.cssRules.length > 0) {
              withNested.push(rule.selectorText);
            } else if (rule.cssRules) {
              walk(rule.cssRules);
            }
          }
        };
        walk(parsed.cssRules);
        return withNested;
      }, text);
      assert.deepEqual(nested, [], `${sheet}: rules holding others`);
    }
  });
});
