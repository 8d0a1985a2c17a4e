// The facilities outside the registry: opening addresses with the desktop's handlers,
// links meant for a new window, and standard editing keys in text fields.

import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import { installFakeBrowser } from './support/fake-browser.mjs';
import { eventually, inPage, realKey, startDesktop } from './support/desktop.mjs';

const NOT_ALLOWED = 'Only http, https, mailto and tel addresses can be opened';

describe('desktop plug-ins', () => {
  let app;
  let openedAddresses;

  before(async () => {
    app = await startDesktop({
      prepare: async (folders) => {
        openedAddresses = await installFakeBrowser(folders);
      },
    });
  });

  after(async () => {
    await app?.stop();
  });

  test('opens only web, mail and telephone addresses with the default handler', async () => {
    const cases = [
      { url: 'https://example.org/page?x=1', opens: true },
      { url: 'http://example.org', opens: true },
      { url: 'mailto:someone@example.org', opens: true },
      { url: 'tel:0301234567', opens: true },
      { url: 'tel:+49301234567', opens: false },
      { url: 'https://', opens: false },
      { url: 'https:// example.org', opens: false },
      { url: 'javascript:alert(1)', opens: false },
      { url: 'file:///etc/passwd', opens: false },
      { url: 'ftp://example.org', opens: false },
      { url: 'figurarium://app/index.html', opens: false },
      { url: '', opens: false },
    ];
    for (const { url, opens } of cases) {
      const answer = await inPage(app.browser, (u) => window.__FIGURARIUM__.plugin('opener:open_url', { url: u }), url);
      assert.deepEqual(answer, opens ? { value: null } : { rejected: NOT_ALLOWED }, url);
    }
    const expected = cases.filter((entry) => entry.opens).map((entry) => entry.url);
    await eventually(async () => assert.deepEqual(await openedAddresses(), expected));

    const missing = await inPage(app.browser, () => window.__FIGURARIUM__.plugin('opener:open_url', {}));
    assert.match(missing.rejected, /missing required key url/);
    const unknown = await inPage(app.browser, () => window.__FIGURARIUM__.plugin('shell:execute', { cmd: 'id' }));
    assert.deepEqual(unknown, { rejected: 'Plugin shell:execute not found' });
  });

  test('opens links with target _blank in the default browser and keeps the page', async () => {
    const before = (await openedAddresses()).length;
    await (await app.browser.$('#outside-link')).click();
    await eventually(async () => assert.deepEqual((await openedAddresses()).slice(before), ['https://example.org/docs']));
    assert.equal(await app.browser.getUrl(), 'figurarium://app/index.html');
  });

  // Real key presses: WebDriver's own keys skip the GTK signals the window binds undo to.
  test('copy, cut, paste, select all, undo and redo work in text fields', async () => {
    const { browser } = app;
    const field = await browser.$('#text-field');
    await field.click();
    await browser.keys('brown fox');
    const steps = [
      ['ctrl+a', 'brown fox'],
      ['ctrl+c', 'brown fox'],
      ['End', 'brown fox'],
      ['ctrl+v', 'brown foxbrown fox'],
      ['ctrl+z', 'brown fox'],
      ['ctrl+shift+z', 'brown foxbrown fox'],
      ['ctrl+a', 'brown foxbrown fox'],
      ['ctrl+x', ''],
      ['ctrl+v', 'brown foxbrown fox'],
    ];
    for (const [key, expected] of steps) {
      realKey(key);
      await eventually(async () => assert.equal(await field.getValue(), expected, `after ${key}`), { timeoutMs: 2000 });
    }
  });

  test('a page that handles Ctrl+Z itself keeps it', async () => {
    const { browser } = app;
    await browser.execute(() => {
      const field = document.getElementById('text-field');
      field.value = 'kept';
      field.focus();
      window.pageUndoCount = 0;
      field.addEventListener('keydown', (event) => {
        if (event.ctrlKey && event.key === 'z') {
          event.preventDefault();
          window.pageUndoCount += 1;
        }
      });
    });
    await browser.keys('!');
    realKey('ctrl+z');
    await eventually(async () => assert.equal(await browser.execute(() => window.pageUndoCount), 1));
    assert.equal(await (await browser.$('#text-field')).getValue(), 'kept!');
  });
});
