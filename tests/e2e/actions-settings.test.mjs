// The settings dialog and the update check in the real page against
// `figurarium serve`, with the update endpoint faked on 127.0.0.1.

import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';

import { eventually, isActive, openApp, shoot, startLibraryServer } from './support/actions-support.mjs';
import { launchBrowser } from './support/browser.mjs';
import { startFakeUpdateServer } from './support/fake-update-server.mjs';
import { makeTempDir, removeDir, writeLibrary } from './support/library.mjs';

const APP_VERSION = '0.2.0';
// UPDATE_CHECK_DELAY_MS of ui/startup.js.
const UPDATE_CHECK_DELAY_MS = 2000;

let updates;
let server;
let browser;

before(async () => {
  updates = await startFakeUpdateServer();
  server = await startLibraryServer(
    { characters: [{ name: 'Vicki', shortPrompt: 'red hair' }] },
    { env: { FIGURARIUM_UPDATE_URL: updates.url } },
  );
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await updates?.stop();
});

beforeEach(() => {
  updates.requests.length = 0;
});

// Waits for the page's requests to have reached the fake endpoint, however
// long a loaded machine takes; the test's own time limit bounds it.
async function waitForRequests(page, count) {
  await eventually(() => assert.ok(updates.requests.length >= count, `${updates.requests.length} of ${count} requests`), { timeoutMs: 110000 });
  assert.equal(updates.requests.length, count);
}

// Before the page's scripts run: when start-up finished and when the page
// asked for updates, both by the page's own clock, and how many of its checks
// have been handled to the end (the answer read and acted on). The page's
// timers are numbered as they are set, so a test can wait until every timer
// set up to a moment has run (an interval counts once it has run once) or was
// cleared.
function recordUpdateChecks() {
  const pending = new Set();
  const serials = new Map();
  let serial = 0;
  const pageSetTimeout = window.setTimeout.bind(window);
  const pageSetInterval = window.setInterval.bind(window);
  const pageClearTimeout = window.clearTimeout.bind(window);
  const pageClearInterval = window.clearInterval.bind(window);
  const numbered = (schedule) => (callback, delay, ...rest) => {
    serial += 1;
    const number = serial;
    pending.add(number);
    const id = schedule((...args) => {
      pending.delete(number);
      if (typeof callback === 'function') {
        callback(...args);
      }
    }, delay, ...rest);
    serials.set(id, number);
    return id;
  };
  const cleared = (clear) => (id) => {
    pending.delete(serials.get(id));
    clear(id);
  };
  window.setTimeout = numbered(pageSetTimeout);
  window.setInterval = numbered(pageSetInterval);
  window.clearTimeout = cleared(pageClearTimeout);
  window.clearInterval = cleared(pageClearInterval);
  const record = {
    startedAt: null,
    askedAt: [],
    handled: 0,
    timerMark: () => serial,
    timersPendingUpTo: (mark) => [...pending].some((number) => number <= mark),
  };
  window.__updateChecks = record;
  new MutationObserver(() => {
    if (record.startedAt === null && document.body?.dataset.started === 'true') {
      record.startedAt = performance.now();
    }
  }).observe(document, { attributes: true, subtree: true, attributeFilter: ['data-started'] });
  const handled = () => setTimeout(() => { record.handled += 1; });
  const pageFetch = window.fetch.bind(window);
  window.fetch = async (resource, options) => {
    if (!String(resource).includes('/api/check-update')) {
      return pageFetch(resource, options);
    }
    record.askedAt.push(performance.now());
    let response;
    try {
      response = await pageFetch(resource, options);
    } catch (error) {
      handled();
      throw error;
    }
    if (!response.ok) {
      handled();
      return response;
    }
    const readJson = response.json.bind(response);
    response.json = () => readJson().finally(handled);
    return response;
  };
}

async function openSettings(page) {
  await page.locator('#settings-btn').click();
  await page.locator('#settings-modal.active').waitFor();
}

function text(page, selector) {
  return page.locator(selector).textContent();
}

function statusColour(page) {
  return page.locator('#settings-version-status').evaluate((element) => getComputedStyle(element).color);
}

describe('settings dialog', () => {
  test('shows the root and the version, and switches the language at once and for the next start', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openSettings(page);
      assert.equal(await text(page, '#current-folder-path'), server.root);
      assert.equal(await text(page, '#settings-current-version'), APP_VERSION);
      assert.equal(await page.locator('#settings-language-select').inputValue(), 'en');
      await shoot(page, 'actions-settings-dialog', '#settings-modal .modal');

      await page.locator('#settings-language-select').selectOption('de');
      assert.equal(await text(page, '#settings-modal .modal-title'), 'Einstellungen');
      assert.equal(await text(page, '#check-updates-btn'), 'Nach Updates suchen');
      assert.equal(await text(page, '#change-folder-btn'), 'Ordner wechseln');
      await shoot(page, 'actions-settings-dialog-de', '#settings-modal .modal');
      await page.locator('#settings-modal .modal-cancel').click();
      assert.equal(await text(page, '.nav-tab[data-tab="orte"] .nav-tab-label'), 'Orte');
      assert.equal(await text(page, '#cards-container .card.add-new span:last-child'), 'Neue Person');

      await page.reload();
      await page.locator('#cards-container .card.add-new').waitFor();
      assert.equal(await text(page, '.nav-tab[data-tab="personen"] .nav-tab-label'), 'Personen');
      await openSettings(page);
      assert.equal(await page.locator('#settings-language-select').inputValue(), 'de');
    } finally {
      await page.close();
    }
  });
});

describe('automatic update check', () => {
  const cases = [
    { name: 'a newer version shows the update dialog', status: 200, body: { version: '0.3.0', downloadUrl: 'https://example.org/get' }, dialog: true },
    { name: 'the same version shows nothing', status: 200, body: { version: APP_VERSION }, dialog: false },
    { name: 'a failing endpoint shows nothing', status: 500, body: { version: '9.9.9' }, dialog: false },
    { name: 'an answer without a version shows nothing', status: 200, body: { downloadUrl: 'https://example.org/get' }, dialog: false },
    { name: 'an answer that is not JSON shows nothing', status: 200, body: '<html>gateway</html>', dialog: false },
  ];
  for (const { name, status, body, dialog } of cases) {
    test(name, async () => {
      updates.answer(status, body);
      const { page, alerts } = await openApp(browser, server, { beforeLoad: recordUpdateChecks });
      try {
        // Once, two seconds after start-up by the page's clock (a timer never fires
        // early, however loaded the machine); then the answer is acted on.
        await waitForRequests(page, 1);
        await page.waitForFunction(() => window.__updateChecks.handled === 1);
        const { startedAt, askedAt } = await page.evaluate(() => window.__updateChecks);
        assert.equal(askedAt.length, 1);
        assert.ok(askedAt[0] - startedAt >= UPDATE_CHECK_DELAY_MS - 20, `asked ${askedAt[0] - startedAt} ms after start-up`);
        assert.deepEqual(updates.requests[0].query, { version: APP_VERSION, os: 'linux' });
        assert.equal(updates.requests[0].method, 'GET');
        assert.equal(await page.locator('#update-modal').count(), dialog ? 1 : 0);
        assert.deepEqual(alerts, []);
        // Nor later: a second check would have to come from a timer the page had set by the time
        // it acted on the answer; once each of those has run, no further check was asked for.
        const mark = await page.evaluate(() => window.__updateChecks.timerMark());
        await page.waitForFunction((upTo) => !window.__updateChecks.timersPendingUpTo(upTo), mark);
        assert.equal(await page.evaluate(() => window.__updateChecks.askedAt.length), 1, 'asked again');
        assert.equal(updates.requests.length, 1);
      } finally {
        await page.close();
      }
    });
  }

  test('the update dialog shows the notes as text, and Later removes it', async () => {
    updates.answer(200, { version: '1.4.0', releaseNotes: '<b>Faster</b> scans\nFixed drops', downloadUrl: 'https://example.org/get' });
    const { page } = await openApp(browser, server, { language: 'de' });
    try {
      await page.locator('#update-modal.active').waitFor();
      assert.equal(await text(page, '#update-modal .modal-title'), 'Update verfügbar');
      const body = await page.locator('#update-modal .modal-body p').allTextContents();
      assert.deepEqual(body, ['Version 1.4.0 ist verfügbar!', `Aktuelle Version: ${APP_VERSION}`, '<b>Faster</b> scans\nFixed drops']);
      assert.equal(await page.locator('#update-modal .modal-body b').count(), 0);
      await shoot(page, 'actions-update-dialog-de');
      await page.locator('#update-modal .btn-secondary').click();
      assert.equal(await page.locator('#update-modal').count(), 0);
    } finally {
      await page.close();
    }
  });

  test('download opens the address outside the page; a non-web address is not opened', async () => {
    const asked = [];
    for (const downloadUrl of ['https://example.org/figurarium-1.4.0.dmg', 'javascript:alert(1)']) {
      updates.answer(200, { version: '1.4.0', downloadUrl });
      const { page, alerts } = await openApp(browser, server);
      await page.context().route(/^https?:\/\/(?!127\.0\.0\.1[:/])/, (route) => {
        asked.push(route.request().url());
        route.abort();
      });
      const popups = [];
      page.context().on('page', (popup) => popups.push(popup));
      try {
        await page.locator('#update-modal.active').waitFor();
        const refused = downloadUrl.startsWith('javascript');
        // What the click ends in: the page's own word that it opens nothing, or the address asked for.
        const notOpened = refused
          ? page.waitForEvent('console', (message) => message.text().startsWith('download update: not a web address, not opened:'))
          : null;
        await page.locator('#download-update-btn').click();
        assert.equal(await page.locator('#update-modal').count(), 0);
        if (refused) {
          await notOpened;
          assert.equal(popups.length, 0);
        } else {
          await eventually(() => assert.ok(asked.includes(downloadUrl), `asked for ${asked}`));
        }
        assert.deepEqual(alerts, []);
      } finally {
        await page.close();
      }
    }
    assert.deepEqual(asked, ['https://example.org/figurarium-1.4.0.dmg']);
  });
});

describe('manual update check', () => {
  const cases = [
    { name: 'a newer version', status: 200, body: { version: '0.10.0' }, latest: '0.10.0', status_en: '(update available!)', dialog: true },
    { name: 'the same version', status: 200, body: { version: APP_VERSION }, latest: APP_VERSION, status_en: '(up to date)', colour: 'rgb(30, 122, 52)', dialog: false },
    { name: 'a failing endpoint', status: 503, body: { version: '0.3.0' }, latest: '-', status_en: '(check failed)', colour: 'rgb(161, 42, 31)', dialog: false },
    { name: 'an answer without a version', status: 200, body: { releaseNotes: 'x' }, latest: '-', status_en: '(check failed)', colour: 'rgb(161, 42, 31)', dialog: false },
  ];
  for (const { name, status, body, latest, status_en: statusText, colour, dialog } of cases) {
    test(name, async () => {
      // The automatic check at start fails, so the dialog knows no version yet.
      updates.answer(500, {});
      const { page } = await openApp(browser, server);
      try {
        await waitForRequests(page, 1);
        await openSettings(page);
        assert.equal(await text(page, '#settings-latest-version'), '-');
        assert.equal(await text(page, '#settings-version-status'), '');
        updates.answer(status, body);
        await page.locator('#check-updates-btn').click();
        await waitForRequests(page, 2);
        assert.deepEqual(updates.requests[1].query, { version: APP_VERSION, os: 'linux' });
        await page.locator('#check-updates-btn', { hasText: 'Check for Updates' }).waitFor();
        assert.equal(await text(page, '#settings-latest-version'), latest);
        assert.equal(await text(page, '#settings-version-status'), statusText);
        if (colour) {
          assert.equal(await statusColour(page), colour);
        }
        assert.equal(await page.locator('#update-modal.active').count(), dialog ? 1 : 0);
        assert.ok(await isActive(page, '#settings-modal'));
        await shoot(page, `actions-manual-check-${name.replaceAll(' ', '-')}`);

        if (dialog) {
          // The dialog lies over the settings; the next opening still knows the answer.
          await page.locator('#update-modal .modal-close').click();
          await page.keyboard.press('Escape');
          await openSettings(page);
          assert.equal(await text(page, '#settings-latest-version'), latest);
          assert.equal(await text(page, '#settings-version-status'), statusText);
        }
      } finally {
        await page.close();
      }
    });
  }
});

// Last in this file: it leaves the server on another library.
describe('changing the library root', () => {
  let other;

  before(async () => {
    other = await makeTempDir('figurarium-other-library-');
    await writeLibrary(other, { characters: [{ name: 'Orla', shortPrompt: 'grey cloak' }] });
  });

  after(async () => {
    await removeDir(other);
  });

  async function storedRoot() {
    const config = JSON.parse(await readFile(path.join(server.dataHome, 'MorvalethFigurarium', 'config.json'), 'utf8'));
    return config.rootFolder;
  }

  async function changeFolder(page) {
    await page.locator('#change-folder-btn').click();
    await page.locator('.host-picker').waitFor();
    assert.equal(await isActive(page, '#settings-modal'), false);
  }

  // Goes to the folder in the picker and waits for its listing to show the entry.
  async function pickFolder(page, folder, entry) {
    // The picker's first listing fills the path field; typing before that would be overwritten.
    await page.locator('.host-picker-list [role="option"]').first().waitFor();
    await page.locator('.host-picker-path').fill(folder);
    await page.locator('.host-picker-path').press('Enter');
    await page.locator('.host-picker [role="option"]', { hasText: entry }).waitFor();
  }

  async function folderNote(page) {
    return page.evaluate(() => {
      const note = document.getElementById('folder-change-note');
      return { text: note.textContent, shown: !note.classList.contains('hidden'), error: note.classList.contains('form-error') };
    });
  }

  test('Change Folder closes the settings on the new library; a cancelled or failed choice keeps them open and says why', async () => {
    const { page, alerts } = await openApp(browser, server);
    const doomed = await makeTempDir('figurarium-doomed-library-');
    await mkdir(path.join(doomed, 'inner'));
    try {
      await openSettings(page);
      await changeFolder(page);
      await pickFolder(page, other, 'Characters');
      await page.locator('.host-picker-choose').click();

      await page.locator('.toast', { hasText: `Library folder changed to ${other}` }).waitFor();
      assert.equal(await isActive(page, '#settings-modal'), false);
      await eventually(async () => assert.deepEqual(
        await page.locator('#cards-container .card:not(.add-new) .card-title').allTextContents(), ['Orla']));
      assert.equal(await storedRoot(), other);
      await shoot(page, 'actions-settings-after-change');

      await openSettings(page);
      assert.equal(await text(page, '#current-folder-path'), other);
      assert.equal((await folderNote(page)).shown, false);
      await changeFolder(page);
      await page.locator('.host-picker-cancel').click();
      await page.locator('#settings-modal.active').waitFor();
      assert.equal(await text(page, '#current-folder-path'), other);
      assert.deepEqual(await folderNote(page), {
        text: 'No folder was chosen: the library folder stays as it was.', shown: true, error: false,
      });

      // The folder goes while the picker shows it: the host refuses it.
      await changeFolder(page);
      await pickFolder(page, doomed, 'inner');
      await removeDir(doomed);
      await page.locator('.host-picker-choose').click();
      await page.locator('#settings-modal.active').waitFor();
      assert.deepEqual(await folderNote(page), {
        text: 'The library folder stays as it was: The chosen folder does not exist', shown: true, error: true,
      });
      assert.equal(await text(page, '#current-folder-path'), other);
      assert.equal(await storedRoot(), other);
      await shoot(page, 'actions-settings-change-failed');
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
      await removeDir(doomed);
    }
  });
});
