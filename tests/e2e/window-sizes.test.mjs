// The page at the sizes of the theme: the full-HD screen, the default window,
// the smallest window (800 x 600) and the browser's narrower sizes below it.
// Screenshots of every view go to tests/artifacts/ for a look by eye; the
// checks hold the layout rules of each size.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { writeFile } from 'node:fs/promises';
import path from 'node:path';

import { launchBrowser, newPage, screenshot } from './support/browser.mjs';
import { makeTempDir, pngWithParameters, writeLibrary } from './support/library.mjs';
import { openCard, revealCard, switchToTab, waitForMainScreen } from './support/page-helpers.mjs';
import { startServer } from './support/server.mjs';

const SIZES = [
  { width: 1920, height: 1080 },
  { width: 1200, height: 800 },
  { width: 900, height: 700 },
  { width: 800, height: 600 },
  { width: 700, height: 600 },
];

// The side columns of the detail view widen with the window, so the content
// column and its galleries take the room a wide screen gives.
function sideColumns(width) {
  if (width >= 1800) {
    return { sidebar: 110, preview: 440 };
  }
  if (width >= 1400) {
    return { sidebar: 96, preview: 360 };
  }
  return width > 900 ? { sidebar: 80, preview: 280 } : { sidebar: 60, preview: 220 };
}

let server;
let browser;

before(async () => {
  const root = await makeTempDir('figurarium-sizes-');
  // Enough names that the project dialog's two lists overflow a small window.
  const extras = Array.from({ length: 30 }, (_, index) => ({
    name: `Extra ${index + 1}`,
    shortPrompt: 'a supporting figure with a short description',
    foundation: ['hero.png'],
  }));
  await writeLibrary(root, {
    characters: [
      {
        name: 'Vicki',
        shortPrompt: 'Young woman, red hair, green eyes, freckles, cheeky look, leather jacket',
        foundation: ['hero.png'],
        angles: ['front.png', 'left.png', 'right.png', 'back.png'],
        shots: ['beach.png', 'city.png'],
        voice: { voiceId: 'vc_1234567890abcdef' },
      },
      { name: 'Arko', shortPrompt: 'Tall man, dark hair, blue eyes' },
      { name: 'Zora', shortPrompt: 'Grey-haired pilot', angles: ['first.png', 'second.png', 'third.png'] },
      ...extras,
    ],
    locations: [{ name: 'Raumschiff Kapella', shortPrompt: 'Futuristic ship interior', foundation: ['bridge.png'] }],
    projects: [
      {
        name: 'Vickis Erwachen',
        personen: ['Vicki', 'Arko'],
        orte: ['Raumschiff Kapella'],
        shots: ['take1.png', 'take2.png', 'take3.png'],
        videos: ['intro.mp4', 'scene1.mov'],
      },
    ],
  });
  // An angle carrying its generation data, whose prompt the viewer's panel can take over.
  await writeFile(path.join(root, 'Characters', 'Zora', 'Angles', 'first.png'), pngWithParameters(
    'grey-haired pilot in a worn flight jacket, cockpit light\nNegative prompt: blurry\nSteps: 20, Sampler: Euler, Seed: 7, Size: 64x48',
  ));
  server = await startServer({ root });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

function layout(page) {
  return page.evaluate(() => {
    const box = (selector) => document.querySelector(selector)?.getBoundingClientRect().toJSON();
    return {
      windowScrollWidth: document.scrollingElement.scrollWidth,
      windowScrollHeight: document.scrollingElement.scrollHeight,
      innerWidth: window.innerWidth,
      innerHeight: window.innerHeight,
      sidebar: box('.pane-sidebar'),
      content: box('.pane-content'),
      preview: box('.pane-preview'),
      hero: box('.pane-preview-hero'),
      thumbnails: box('.pane-thumbnail-bar'),
      labelShown: getComputedStyle(document.querySelector('.pane-nav-label')).display !== 'none',
      // The grid places its cards itself: a row is the cards that share the first card's top.
      cardsPerRow: (() => {
        const tops = [...document.querySelectorAll('#cards-container .card')].map((card) => Math.round(card.getBoundingClientRect().top));
        return tops.filter((top) => top === Math.min(...tops)).length;
      })(),
      angleTile: box('#angles-gallery .gallery-item'),
    };
  });
}

async function waitForImages(page, selector) {
  await page.waitForFunction(
    (images) => [...document.querySelectorAll(images)].every((image) => image.complete && image.naturalWidth > 0),
    selector,
  );
}

function assertWindowDoesNotScroll(view, size) {
  assert.ok(view.windowScrollWidth <= view.innerWidth, `no sideways scrolling at ${size.width}`);
  assert.ok(view.windowScrollHeight <= view.innerHeight, `the window itself never scrolls at ${size.width}`);
}

for (const size of SIZES) {
  const label = `${size.width}x${size.height}`;

  describe(`window of ${label}`, () => {
    test('every view fits the theme of this size', async () => {
      const page = await newPage(browser, server.url, size);
      await waitForMainScreen(page);
      await revealCard(page, 'Vicki');
      await page.locator('.card[data-name="Vicki"]').waitFor();
      await page.waitForLoadState('networkidle');
      await screenshot(page, `size-${label}-characters`);
      const home = await layout(page);
      assertWindowDoesNotScroll(home, size);
      // The search row, scrolled to the top, lies under the tab bar, never beneath it, and
      // spans the main area.
      const bars = await page.evaluate(() => {
        const main = document.querySelector('main.main');
        const scrolled = main.scrollTop;
        main.scrollTop = 0;
        const measured = {
          tabsBottom: document.querySelector('.nav-tabs').getBoundingClientRect().bottom,
          toolbar: document.getElementById('library-toolbar').getBoundingClientRect().toJSON(),
          main: main.getBoundingClientRect().toJSON(),
        };
        main.scrollTop = scrolled;
        return measured;
      });
      assert.ok(bars.toolbar.top >= bars.tabsBottom - 0.5, `the toolbar is ${bars.tabsBottom - bars.toolbar.top}px under the tab bar at ${label}`);
      assert.ok(bars.toolbar.left >= bars.main.left - 0.5 && bars.toolbar.right <= bars.main.right + 0.5, `the toolbar spans the main area at ${label}`);
      if (size.width >= 800) {
        assert.ok(home.cardsPerRow >= 3, `${home.cardsPerRow} cards a row at ${label}`);
      }

      await openCard(page, 'Vicki');
      await page.waitForFunction(() => document.getElementById('badge-voice').textContent === '✓');
      await page.waitForLoadState('networkidle');
      await screenshot(page, `size-${label}-detail-foundation`);
      const detail = await layout(page);
      assertWindowDoesNotScroll(detail, size);

      if (size.width > 700) {
        // Three columns side by side, thumbnail strip below them.
        assert.ok(detail.sidebar.right <= detail.content.left + 1 && detail.content.right <= detail.preview.left + 1);
        assert.ok(detail.thumbnails.top >= detail.content.bottom - 1);
        assert.equal(Math.round(detail.sidebar.width), sideColumns(size.width).sidebar);
        assert.equal(Math.round(detail.preview.width), sideColumns(size.width).preview);
        assert.ok(detail.content.height >= 400, `detail content ${detail.content.height}px tall at ${label}`);
        assert.equal(detail.labelShown, size.width > 900, 'section labels only on wide windows');
      } else {
        // One column: section buttons on top, then content, preview row, strip.
        assert.ok(detail.sidebar.bottom <= detail.content.top + 1);
        assert.ok(detail.content.height >= 300);
        assert.ok(detail.content.bottom <= detail.preview.top + 1);
        assert.ok(detail.preview.bottom <= detail.thumbnails.top + 1);
        assert.equal(Math.round(detail.hero.width), 80);
        assert.equal(Math.round(detail.hero.height), 80);
      }

      await page.locator('.pane-nav-btn[data-section="angles"]').click();
      await waitForImages(page, '#angles-gallery img');
      await screenshot(page, `size-${label}-detail-angles`);
      const angles = await layout(page);
      if (size.width >= 1920) {
        // At the default window the tiles are about 140px wide.
        assert.ok(angles.content.width >= size.width - 700, 'the content column takes the width');
        assert.ok(angles.angleTile.width >= 200, `angle tiles ${angles.angleTile.width}px wide`);
      }
      await page.locator('.pane-nav-btn[data-section="voice"]').click();
      await screenshot(page, `size-${label}-detail-voice`);

      await page.locator('#back-btn').click();
      await switchToTab(page, 'projekte');
      await openCard(page, 'Vickis Erwachen', '#project-detail-view');
      await page.waitForLoadState('networkidle');
      await screenshot(page, `size-${label}-project`);
      assertWindowDoesNotScroll(await layout(page), size);

      await page.locator('#settings-btn').click();
      await page.locator('#settings-modal.active').waitFor();
      await screenshot(page, `size-${label}-settings`);
      await page.close();
    });
  });
}

// Where a dialog lies: the dialog, its footer's buttons and its body, each in
// the window's coordinates.
function dialogPlace(page) {
  return page.evaluate(() => {
    const dialog = document.querySelector('.modal-overlay.active .modal');
    const box = (element) => element.getBoundingClientRect().toJSON();
    const body = dialog.querySelector('.modal-body');
    return {
      id: dialog.parentElement.id,
      innerHeight: window.innerHeight,
      innerWidth: window.innerWidth,
      dialog: box(dialog),
      buttons: Array.from(dialog.querySelectorAll('.modal-footer button'), (button) => ({
        text: button.textContent,
        box: box(button),
        cut: button.scrollWidth > button.clientWidth + 1,
      })),
      bodyScrolls: body.scrollHeight > body.clientHeight + 1,
      bodyOverflow: getComputedStyle(body).overflowY,
    };
  });
}

function assertDialogFits(place, label) {
  const where = `${place.id} at ${label}`;
  assert.ok(place.dialog.top >= 0 && place.dialog.bottom <= place.innerHeight + 0.5, `${where} lies within the window's height`);
  assert.ok(place.dialog.left >= 0 && place.dialog.right <= place.innerWidth + 0.5, `${where} lies within the window's width`);
  for (const button of place.buttons) {
    assert.ok(button.box.top >= 0 && button.box.bottom <= place.innerHeight + 0.5, `${where}: "${button.text}" is in sight`);
    assert.equal(button.cut, false, `${where}: "${button.text}" is not cut`);
  }
  assert.equal(place.bodyOverflow, 'auto', `${where}: its body scrolls when it must`);
}

// The dialog a control opens, checked, then closed with Escape.
async function checkDialog(page, open, overlay, label) {
  await open();
  await page.locator(`${overlay}.active`).waitFor();
  // Measured where it comes to rest, not half-way through sliding in.
  await page.waitForFunction(
    (selector) => ['none', 'matrix(1, 0, 0, 1, 0, 0)'].includes(getComputedStyle(document.querySelector(`${selector} .modal`)).transform),
    overlay,
  );
  const place = await dialogPlace(page);
  assertDialogFits(place, label);
  await page.keyboard.press('Escape');
  await page.locator(`${overlay}.active`).waitFor({ state: 'detached' });
  return place;
}

// The widths a text needs beside the room it has.
function textRoom(page, selector, property) {
  return page.locator(selector).evaluate((element, which) => {
    const style = getComputedStyle(element);
    const context = document.createElement('canvas').getContext('2d');
    context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
    return {
      needs: context.measureText(element[which]).width,
      has: element.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight),
    };
  }, property);
}

describe('small and default windows, in both languages', () => {
  for (const language of ['en', 'de']) {
    for (const size of [{ width: 800, height: 600 }, { width: 1280, height: 800 }]) {
      const label = `${size.width}x${size.height} in ${language}`;
      test(`every dialog fits with its buttons in sight, and no word of the bars is cut, at ${label}`, async () => {
        const page = await newPage(browser, null, size);
        await page.emulateMedia({ reducedMotion: 'reduce' });
        await page.addInitScript((lang) => localStorage.setItem('morvaleth-language', lang), language);
        try {
          await page.goto(server.url);
          await waitForMainScreen(page);
          await page.locator('#library-toolbar:not(.hidden)').waitFor();
          const search = await textRoom(page, '#library-search', 'placeholder');
          assert.ok(search.needs <= search.has, `the search field's placeholder needs ${search.needs}px, has ${search.has}px`);

          await checkDialog(page, () => page.locator('#library-new-btn').click(), '#person-modal', label);
          await checkDialog(page, () => page.locator('#settings-btn').click(), '#settings-modal', label);
          await page.locator('#library-new-btn').click();
          await page.locator('#person-modal.active').waitFor();
          await checkDialog(page, () => page.locator('#open-prompt-generator-btn').click(), '#prompt-generator-modal', label);
          await page.keyboard.press('Escape');
          await page.locator('#person-modal.active').waitFor({ state: 'detached' });

          await switchToTab(page, 'orte');
          await checkDialog(page, () => page.locator('#library-new-btn').click(), '#location-modal', label);
          await switchToTab(page, 'projekte');
          const project = await checkDialog(page, () => page.locator('#library-new-btn').click(), '#project-modal', label);
          if (size.height <= 600) {
            assert.equal(project.bodyScrolls, true, 'the long project dialog scrolls its body, not its buttons away');
          }

          await switchToTab(page, 'personen');
          await openCard(page, 'Vicki');
          // Both views have their way back at the top.
          const detailBack = await page.locator('#back-btn').boundingBox();
          assert.ok(detailBack.y + detailBack.height <= (await page.locator('.pane-content').boundingBox()).y + 80, 'Back tops the item view');
          // The item's own buttons stay whole in the preview column.
          const manage = await page.locator('.item-manage-row').evaluate((row) => {
            const column = row.closest('.pane-preview').getBoundingClientRect();
            return Array.from(row.querySelectorAll('button:not(.hidden)'), (button) => {
              const box = button.getBoundingClientRect();
              return { text: button.textContent, whole: box.left >= column.left - 0.5 && box.right <= column.right + 0.5 && button.scrollWidth <= button.clientWidth + 1 };
            });
          });
          for (const button of manage) {
            assert.equal(button.whole, true, `"${button.text}" is whole at ${label}`);
          }
          await checkDialog(page, () => page.locator('#rename-item-btn').click(), '#rename-modal', label);
          await checkDialog(page, () => page.locator('#trash-item-btn').click(), '#trash-modal', label);
          await screenshot(page, `size-${size.width}x${size.height}-${language}-detail`);

          await page.locator('#back-btn').click();
          await switchToTab(page, 'projekte');
          await openCard(page, 'Vickis Erwachen', '#project-detail-view');
          const projectBack = await page.locator('#project-back-btn').boundingBox();
          const projectTitle = await page.locator('#project-title').boundingBox();
          assert.ok(projectBack.y < projectTitle.y, 'Back tops the project view');
        } finally {
          await page.close();
        }
      });
    }
  }
});

describe('a toast over the image viewer', () => {
  test('covers none of its controls at 800x600, with and without the information panel', async () => {
    const page = await newPage(browser, null, { width: 800, height: 600 });
    await page.addInitScript(() => localStorage.setItem('morvaleth-language', 'de'));
    try {
      await page.goto(server.url);
      await waitForMainScreen(page);
      await openCard(page, 'Zora');
      await page.locator('.pane-nav-btn[data-section="angles"]').click();
      await page.locator('#angles-gallery img').first().click();
      await page.locator('#lightbox.active').waitFor();
      await page.locator('#lightbox-info-btn').click();
      await page.locator('#info-use-prompt').waitFor();

      // All in one go inside the page, while the toast is sure to be shown: the prompt
      // taken over (its toast offers Undo), the controls tried with the panel open, then
      // with it closed.
      const result = await page.evaluate(async () => {
        const reached = () => Array.from(document.querySelectorAll('#lightbox button'), (control) => {
          const box = control.getBoundingClientRect();
          const x = box.left + box.width / 2;
          const y = box.top + box.height / 2;
          // The panel scrolls: a control scrolled out of its view is not in reach anyway.
          const panel = control.closest('.lightbox-info')?.getBoundingClientRect();
          if (box.width === 0 || box.height === 0 || getComputedStyle(control).visibility === 'hidden'
            || (panel && (y < panel.top || y > panel.bottom))) {
            return null;
          }
          const hit = document.elementFromPoint(x, y);
          return { control: control.id || control.className, reached: hit === control || control.contains(hit) };
        }).filter(Boolean);
        const frames = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
        document.getElementById('info-use-prompt').click();
        const toast = await new Promise((resolve) => {
          const look = () => {
            const shown = document.querySelector('.toast');
            if (shown) {
              resolve(shown);
            } else {
              requestAnimationFrame(look);
            }
          };
          look();
        });
        await Promise.all(toast.getAnimations().map((animation) => animation.finished));
        await frames();
        const withPanel = reached();
        document.getElementById('lightbox-info-btn').click();
        await frames();
        return { toast: toast.textContent, shown: toast.isConnected, withPanel, withoutPanel: reached() };
      });
      assert.equal(result.toast, 'Kurz-Prompt ersetzt Rückgängig');
      assert.equal(result.shown, true, 'the toast was still shown when the controls were tried');
      for (const [panel, controls] of [['open', result.withPanel], ['closed', result.withoutPanel]]) {
        assert.ok(controls.some(({ control }) => control === 'lightbox-trash'), JSON.stringify(controls));
        assert.deepEqual(controls.filter(({ reached }) => !reached), [], `covered with the panel ${panel}`);
      }
      await screenshot(page, 'size-800x600-de-viewer-toast');
    } finally {
      await page.close();
    }
  });
});

describe('welcome screen sizes', () => {
  test('the welcome screen fits every size', async () => {
    const welcomeServer = await startServer({ noRoot: true });
    try {
      for (const size of SIZES) {
        const page = await newPage(browser, welcomeServer.url, size);
        await page.locator('#welcome-screen:not(.hidden)').waitFor();
        await screenshot(page, `size-${size.width}x${size.height}-welcome`);
        assertWindowDoesNotScroll(await layout(page), size);
        assert.ok(await page.locator('#select-folder-btn').isVisible());
        await page.close();
      }
    } finally {
      await welcomeServer.stop();
    }
  });
});

// The grid places its cards by a card body's height, which it can only estimate until a card
// is laid out. A larger font makes every estimate wrong: the cards must still be exactly as
// tall as picture and body, at every card size, from the first screen on.
describe('card heights under another font size', () => {
  test('each card is as tall as its picture and body at every card size', async () => {
    const page = await newPage(browser, null, { width: 1200, height: 800 });
    await page.addInitScript(() => {
      document.addEventListener('DOMContentLoaded', () => {
        const style = document.createElement('style');
        style.textContent = 'html { font-size: 21px; }';
        document.head.append(style);
      });
      // How far each card's height is from its picture's and body's together.
      window.cardGaps = () =>
        Array.from(document.querySelectorAll('#cards-container .card:not(.add-new)'), (card) => {
          const picture = card.querySelector('.card-image').getBoundingClientRect().height;
          const body = card.querySelector('.card-body').getBoundingClientRect().height;
          return Math.abs(card.getBoundingClientRect().height - (picture + body));
        });
    });
    try {
      await page.goto(server.url);
      await waitForMainScreen(page);
      await page.waitForFunction(() => document.querySelector('#cards-container .card:not(.add-new) .card-body'));
      for (const density of ['medium', 'small', 'large', 'medium']) {
        await page.locator(`[data-density="${density}"]`).click();
        await page.locator(`[data-density="${density}"][aria-pressed="true"]`).waitFor();
        // The grid corrects its estimate just before a frame, so the cards may take a frame to fit.
        const fits = await page
          .waitForFunction(() => {
            const gaps = window.cardGaps();
            return gaps.length > 0 && gaps.every((gap) => gap < 1.5);
          }, null, { timeout: 10000 })
          .then(() => true, () => false);
        const gaps = await page.evaluate(() => window.cardGaps());
        assert.ok(fits, `at ${density}: cards differ from picture and body by up to ${Math.max(...gaps)}px`);
      }
    } finally {
      await page.close();
    }
  });
});
