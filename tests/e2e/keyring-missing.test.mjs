// The page on a machine where no keyring runs: `figurarium serve` with a session bus
// that leads nowhere, so every credential call fails. The user must learn that the key
// was not kept and what to do, instead of being asked later for a key they already gave.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { nthAlert, openApp, openItem, startLibraryServer } from './support/actions-support.mjs';
import { launchBrowser } from './support/browser.mjs';

const LIBRARY = {
  characters: [{ name: 'Arko', shortPrompt: 'tall man', voice: { voiceId: 'arko-voice-id-13' } }],
};

const NOT_AVAILABLE = 'The system credential store is not available: ';
const HINT = "No keyring is running, or it is locked: start your desktop's keyring (for example GNOME Keyring) and try again.";

let server;
let browser;

before(async () => {
  server = await startLibraryServer(LIBRARY);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// "<prefix>: <the host's reason>\n<what to do>"
function assertReported(text, prefix) {
  const [first, second] = text.split('\n');
  assert.ok(first.startsWith(`${prefix}: ${NOT_AVAILABLE}`), first);
  assert.equal(second, HINT);
}

describe('without a keyring', () => {
  test('the settings dialog notes quietly that no keyring runs; a key typed there was not saved, said in the page\'s language', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await page.locator('#settings-btn').click();
      await page.locator('#settings-modal.active').waitFor();
      // Nobody asked to store a key yet: a note, no error.
      const note = page.locator('#api-key-note:not(.hidden)');
      await note.waitFor();
      assert.equal(await note.textContent(), "No keyring is running: a key can be stored once your desktop's keyring runs.");
      assert.ok(await page.locator('#api-key-error').isHidden());

      await page.locator('#elevenlabs-api-key').fill('sk_never_kept');
      await page.locator('#elevenlabs-api-key').press('Tab');
      assertReported(await nthAlert(alerts, 1), 'The API key was not saved');
      const problem = page.locator('#api-key-error:not(.hidden)');
      await problem.waitFor();
      assert.equal(await problem.textContent(), `The API key was not saved\n${HINT}`);
      assert.ok((await problem.getAttribute('title')).startsWith(NOT_AVAILABLE), 'the host\'s reason is kept');
      assert.ok(await page.locator('#api-key-note').isHidden());

      // Switched with the dialog open, the whole text follows.
      await page.locator('#settings-language-select').selectOption('de');
      await page.waitForFunction(() => document.getElementById('api-key-error').textContent.startsWith('Der API Key wurde nicht gespeichert\n'));
      assert.equal(await problem.textContent(),
        'Der API Key wurde nicht gespeichert\nKein Schlüsselbund läuft oder er ist gesperrt: starte den Schlüsselbund deines Desktops (zum Beispiel GNOME Keyring) und versuche es erneut.');
    } finally {
      await page.close();
    }
  });

  test('speaking tells that the key cannot be read, not that none was given', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openItem(page, 'personen', 'Arko');
      await page.locator('#nav-voice').click();
      await page.locator('#voice-tts-mode:not(.hidden)').waitFor();
      await page.locator('#tts-text-main').fill('Hello');
      await page.locator('#generate-tts-btn').click();
      await page.locator('#tts-error:not(.hidden)').waitFor();
      const text = await page.locator('#tts-error').textContent();
      assertReported(text.replace(/ Open Settings$/, ''), 'The API key could not be read');
      assert.ok(text.endsWith(' Open Settings'), 'the way to the settings is offered');
    } finally {
      await page.close();
    }
  });
});
