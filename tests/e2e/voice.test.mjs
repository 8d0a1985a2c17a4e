// The voice panel and the speech preview in the real page against
// `figurarium serve`: the sheet read back from disk after each step, the
// reference recording copied through the host's file picker, the export, and
// speech from a fake ElevenLabs service on 127.0.0.1. The API key goes through
// a real credential store: a private session bus with an unlocked keyring.
//
// The tests run in order on one library and one keyring and build on each
// other, as a user would: the first ones find no key, the journeys give Vicki
// her voice ID and recording, which the later tests play, export and speak.

import { after, before, beforeEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { chmod, mkdir, readFile, readdir, writeFile } from 'node:fs/promises';
import path from 'node:path';

import { eventually, nthAlert, openApp, openItem, shoot, toasts, waitForToast } from './support/actions-support.mjs';
import { launchBrowser } from './support/browser.mjs';
import { AUDIO_ANSWER, silentWav, startFakeElevenLabs } from './support/fake-elevenlabs.mjs';
import { startKeyring } from './support/keyring.mjs';
import { makeTempDir, removeDir, writeLibrary } from './support/library.mjs';
import { startServer } from './support/server.mjs';

const API_KEY = 'sk_e2e_4f9c2a7d1b8e6035';

const LIBRARY = {
  characters: [
    { name: 'Vicki', shortPrompt: 'red hair, green eyes' },
    { name: 'Vera', shortPrompt: 'silver hair' },
    { name: 'Arko', shortPrompt: 'tall man', voice: { voiceId: 'arko-voice-id-13', method: 'whisper', promptSnippet: 'deep and slow' } },
    { name: 'Mira', shortPrompt: 'dancer' },
    { name: 'Nox', shortPrompt: 'no voice folder' },
    { name: 'Quill', shortPrompt: 'unreadable sheet' },
    { name: 'Slow', shortPrompt: 'late sheet', voice: { voiceId: 'slow-voice', promptSnippet: 'the slow prompt' } },
  ],
  locations: [{ name: 'Raumschiff Kapella', shortPrompt: 'blue light' }],
};

const TEXTS = {
  en: {
    saved: 'Voice sheet saved!',
    exported: 'Voice sheet exported!',
    noApiKey: 'Please add your ElevenLabs API key in Settings.',
    openSettings: 'Open Settings',
    noVoiceId: 'Please add an ElevenLabs Voice ID first',
    noText: 'Please enter some text to generate',
  },
  de: {
    saved: 'Stimmprofil gespeichert!',
    exported: 'Stimmprofil exportiert!',
    noApiKey: 'Bitte trage deinen ElevenLabs-API-Schlüssel in den Einstellungen ein.',
    openSettings: 'Einstellungen öffnen',
    noVoiceId: 'Bitte trage zuerst eine ElevenLabs-Voice-ID ein',
    noText: 'Bitte gib einen Text ein',
  },
};

let keyring;
let fake;
let browser;
let work;
let server;
// What servers stopped by a test wrote, for the check that the key never shows there.
const earlierOutput = [];

// The folders one server run keeps its state in; reused across a restart.
const places = {};

async function writeOpenerStandIn(folder, logFile) {
  await mkdir(folder, { recursive: true });
  const script = [
    `#!${process.execPath}`,
    "const { appendFileSync } = require('node:fs');",
    `appendFileSync(${JSON.stringify(logFile)}, JSON.stringify(process.argv.slice(2)) + '\\n');`,
    '',
  ].join('\n');
  await writeFile(path.join(folder, 'xdg-open'), script);
  await chmod(path.join(folder, 'xdg-open'), 0o755);
}

function serve() {
  return startServer({
    root: places.root,
    dataHome: places.dataHome,
    env: {
      ...keyring.env,
      HOME: places.home,
      PATH: places.tools,
      FIGURARIUM_ELEVENLABS_API_HOST: fake.origin,
    },
  });
}

before(async () => {
  work = await makeTempDir('figurarium-voice-');
  places.home = path.join(work, 'home');
  places.dataHome = path.join(places.home, '.local', 'share');
  places.root = path.join(work, 'library');
  places.tools = path.join(work, 'tools');
  places.openerLog = path.join(work, 'opened.log');
  places.recordings = path.join(work, 'recordings');
  await mkdir(places.dataHome, { recursive: true });
  await mkdir(places.recordings, { recursive: true });
  await writeFile(places.openerLog, '');
  await writeOpenerStandIn(places.tools, places.openerLog);
  await writeLibrary(places.root, LIBRARY);
  // A character whose Voice folder is gone: the export cannot write there.
  await removeDir(path.join(places.root, 'Characters', 'Nox', 'Voice'));
  await writeFile(path.join(places.root, 'Characters', 'Quill', '_voice.json'), '{"version": "1.0", "foundationVoice": ');

  keyring = await startKeyring({ home: places.home });
  fake = await startFakeElevenLabs();
  server = await serve();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
  await fake?.stop();
  await keyring?.stop();
  if (work) {
    await removeDir(work);
  }
});

beforeEach(() => {
  fake.reset();
});

function characterFolder(name) {
  return path.join(places.root, 'Characters', name);
}

async function readSheet(name) {
  return JSON.parse(await readFile(path.join(characterFolder(name), '_voice.json'), 'utf8'));
}

function todayUtc() {
  return new Date().toISOString().slice(0, 10);
}

async function openedPaths() {
  const text = await readFile(places.openerLog, 'utf8');
  await writeFile(places.openerLog, '');
  return text.split('\n').filter(Boolean).map((line) => JSON.parse(line));
}

async function openVoice(page, name) {
  await openItem(page, 'personen', name);
  await page.locator('#nav-voice').click();
  await page.locator('#section-voice.active').waitFor();
}

async function mode(page) {
  return page.evaluate(() => ({
    setup: !document.getElementById('voice-setup-mode').classList.contains('hidden'),
    tts: !document.getElementById('voice-tts-mode').classList.contains('hidden'),
  }));
}

async function waitForMode(page, which) {
  await page.locator(which === 'tts' ? '#voice-tts-mode:not(.hidden)' : '#voice-setup-mode:not(.hidden)').waitFor();
  assert.deepEqual(await mode(page), { setup: which === 'setup', tts: which === 'tts' });
}

async function saveVoiceId(page, voiceId) {
  await page.locator('#voice-elevenlabs-id').fill(voiceId);
  await page.locator('#save-voice-btn').click();
}

async function setSlider(page, id, value) {
  await page.locator(`#${id}`).evaluate((slider, next) => {
    slider.value = next;
    slider.dispatchEvent(new Event('input', { bubbles: true }));
  }, String(value));
}

async function openSettings(page) {
  await page.locator('#settings-btn').click();
  await page.locator('#settings-modal.active').waitFor();
}

async function closeDialogs(page) {
  await page.locator('.modal-overlay.active .modal-cancel').first().click();
  await page.waitForFunction(() => document.querySelectorAll('.modal-overlay.active').length === 0);
}

// Types the key into the settings field and commits it as a user would, by
// leaving the field; then waits until the credential store holds it.
async function storeKeyThroughSettings(page, key) {
  await openSettings(page);
  // The field is filled from the store once at start; type only after that.
  const stored = (await page.evaluate(() => window.__FIGURARIUM__.plugin('credentials:get', {}))) ?? '';
  await page.waitForFunction((value) => document.getElementById('elevenlabs-api-key').value === value, stored);
  await page.locator('#elevenlabs-api-key').fill(key);
  await page.locator('#elevenlabs-api-key').press('Tab');
  await closeDialogs(page);
  await eventually(async () => {
    const stored = await page.evaluate(() => window.__FIGURARIUM__.plugin('credentials:get', {}));
    assert.equal(stored ?? '', key);
  });
}

// The HTTP host's in-page picker: go to the file's folder, mark it, choose.
// `beforeChoosing` runs once the file is listed.
async function pickFileInPage(page, filePath, beforeChoosing = async () => {}) {
  const picker = page.locator('.host-picker');
  await picker.waitFor();
  const field = picker.locator('.host-picker-path');
  // Typed only once the first listing is drawn, or drawing it would replace the text.
  await page.waitForFunction(() => document.querySelector('.host-picker-path').value !== '');
  await field.fill(path.dirname(filePath));
  await field.press('Enter');
  const option = picker.locator('[role="option"][data-kind="file"]', { hasText: path.basename(filePath) });
  await option.waitFor();
  await beforeChoosing();
  await option.click();
  await picker.locator('.host-picker-choose').click();
  await picker.waitFor({ state: 'detached' });
}

// Waited for by its class: the paragraph also counts while the TTS block
// around it is hidden.
async function ttsError(page) {
  await page.waitForFunction(() => !document.getElementById('tts-error').classList.contains('hidden'));
  return page.locator('#tts-error').textContent();
}

async function generate(page) {
  await page.locator('#generate-tts-btn').click();
}

async function waitForSpeech(page) {
  await page.locator('#tts-result:not(.hidden)').waitFor();
  await page.waitForFunction(() => {
    const player = document.getElementById('tts-audio');
    return player.src.startsWith('blob:') && player.readyState >= 1 && player.duration > 0;
  });
}

// The button sits in the result block, which a failed request hides; a test
// may still press it through the page to see that the last audio is kept.
async function download(page, { whileHidden = false } = {}) {
  const press = whileHidden
    ? page.evaluate(() => document.getElementById('download-tts-btn').click())
    : page.locator('#download-tts-btn').click();
  const [file] = await Promise.all([page.waitForEvent('download'), press]);
  return { name: file.suggestedFilename(), bytes: await readFile(await file.path()) };
}

async function filesContaining(folder, needle) {
  const found = [];
  for (const entry of await readdir(folder, { withFileTypes: true, recursive: true })) {
    if (entry.isFile()) {
      const file = path.join(entry.parentPath ?? entry.path, entry.name);
      const bytes = await readFile(file).catch(() => Buffer.alloc(0));
      if (bytes.includes(needle)) {
        found.push(file);
      }
    }
  }
  return found;
}

describe('speech preview checks before any request', () => {
  for (const language of ['en', 'de']) {
    test(`without a key the message offers the settings, in ${language}`, async () => {
      const { page } = await openApp(browser, server, { language });
      try {
        await openVoice(page, 'Arko');
        await waitForMode(page, 'tts');
        await page.locator('#tts-text-main').fill('Hello');
        await generate(page);
        assert.equal(await ttsError(page), `${TEXTS[language].noApiKey} ${TEXTS[language].openSettings}`);
        assert.equal(await page.locator('#tts-error a#open-settings-link.error-link').textContent(), TEXTS[language].openSettings);
        assert.equal(await page.locator('#tts-status').evaluate((element) => element.classList.contains('hidden')), true);
        // The address names the voice section; the link leaves it as it is.
        const before = page.url();
        await page.locator('#open-settings-link').click();
        await page.locator('#settings-modal.active').waitFor();
        assert.equal(page.url(), before, 'the link does not navigate');
        assert.equal(fake.requests.length, 0);
      } finally {
        await page.close();
      }
    });
  }

  test('with a key, blank text and then an empty voice ID are refused without a request', async () => {
    const { page } = await openApp(browser, server);
    try {
      await storeKeyThroughSettings(page, API_KEY);
      await openVoice(page, 'Arko');
      await waitForMode(page, 'tts');
      await page.locator('#tts-text-main').fill('   \n  ');
      await generate(page);
      assert.equal(await ttsError(page), TEXTS.en.noText);

      // The voice ID is read from the set-up field at the moment of the click.
      await page.locator('#tts-text-main').fill('Hello');
      await page.locator('#edit-voice-btn').click();
      await page.locator('#voice-elevenlabs-id').fill('');
      await page.evaluate(() => document.getElementById('generate-tts-btn').click());
      await page.waitForFunction((text) => document.getElementById('tts-error').textContent === text, TEXTS.en.noVoiceId);
      assert.equal(fake.requests.length, 0);
      assert.equal(await page.locator('#tts-result').evaluate((element) => element.classList.contains('hidden')), true);
      assert.equal(await page.locator('#tts-status').evaluate((element) => element.classList.contains('hidden')), true);
    } finally {
      await page.close();
    }
  });
});

describe('a character from no voice to spoken speech', () => {
  const journeys = [
    { language: 'en', name: 'Vicki', archetype: 'hero', voiceId: 'vicki/voice id+1' },
    { language: 'de', name: 'Vera', archetype: 'wizard', voiceId: 'VeraVoice0042xyz' },
  ];
  for (const { language, name, archetype, voiceId } of journeys) {
    test(`designed prompt, voice ID, recording and preview, in ${language}`, async () => {
      const { page, alerts } = await openApp(browser, server, { language });
      try {
        await storeKeyThroughSettings(page, API_KEY);
        await openVoice(page, name);
        await waitForMode(page, 'setup');
        assert.equal(await page.locator('#audio-player').evaluate((element) => element.classList.contains('hidden')), true);

        // 1. A designed prompt, applied into the form.
        await page.locator('#open-voice-generator-btn').click();
        await page.locator('#voice-generator-modal.active').waitFor();
        await page.locator(`#voice-generator-container .archetype-btn[data-archetype="${archetype}"]`).click();
        const designed = await page.locator('#generated-voice-prompt').inputValue();
        await page.locator('#voice-gen-apply-btn').click();
        await page.waitForFunction(() => !document.getElementById('voice-generator-modal').classList.contains('active'));
        assert.equal(await page.locator('#voice-prompt-snippet').inputValue(), designed);

        // 2. A saved voice ID switches to TTS mode.
        await page.locator('.setup-optional summary').click();
        await page.locator('#voice-method').selectOption('design');
        await saveVoiceId(page, voiceId);
        await waitForToast(page, TEXTS[language].saved);
        await waitForMode(page, 'tts');
        assert.equal(await page.locator('#voice-id-short').textContent(), `${voiceId.slice(0, 12)}...`);
        assert.equal(await page.locator('#voice-id-short').getAttribute('title'), voiceId);
        const saved = await readSheet(name);
        assert.deepEqual(saved.foundationVoice, { filename: null, method: 'design', elevenLabsVoiceId: voiceId, createdAt: null });
        assert.equal(saved.promptSnippet, designed);

        // 3. A reference recording through the host's file picker.
        await page.locator('#edit-voice-btn').click();
        await waitForMode(page, 'setup');
        const recording = path.join(places.recordings, `${name}-take.wav`);
        await writeFile(recording, silentWav(1.5));
        await page.locator('#upload-foundation-btn').click();
        await pickFileInPage(page, recording);
        await eventually(async () => {
          const sheet = await readSheet(name);
          assert.equal(sheet.foundationVoice.filename, 'foundation.mp3');
        });
        const afterUpload = await readSheet(name);
        assert.equal(afterUpload.foundationVoice.createdAt, todayUtc());
        assert.equal(afterUpload.foundationVoice.elevenLabsVoiceId, voiceId, 'the form was saved with the recording');
        assert.deepEqual(
          await readFile(path.join(characterFolder(name), 'Voice', 'foundation.mp3')),
          await readFile(recording),
        );
        await waitForMode(page, 'tts');

        // 4. Speech from the service, played and downloaded.
        await page.locator('#tts-text-main').fill('  Hello there, traveller.  ');
        await generate(page);
        await waitForSpeech(page);
        assert.equal(fake.requests.length, 1);
        assert.equal(fake.requests[0].path, `/v1/text-to-speech/${encodeURIComponent(voiceId)}`);
        assert.equal(JSON.parse(fake.requests[0].body).text, 'Hello there, traveller.');
        const file = await download(page);
        assert.equal(file.name, `${name}-${todayUtc()}.mp3`);
        assert.deepEqual(file.bytes, AUDIO_ANSWER.body);
        await shoot(page, `voice-journey-${language}`);
        assert.deepEqual(alerts, []);
      } finally {
        await page.close();
      }
    });
  }
});

describe('voice panel modes and the sheet on disk', () => {
  test('a voice ID of 12 characters shows whole; clearing it and saving keeps set-up mode', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openVoice(page, 'Mira');
      await waitForMode(page, 'setup');
      await saveVoiceId(page, 'abcdefghijkl');
      await waitForMode(page, 'tts');
      assert.equal(await page.locator('#voice-id-short').textContent(), 'abcdefghijkl');

      await page.locator('#edit-voice-btn').click();
      await waitForMode(page, 'setup');
      assert.equal(await page.locator('#voice-elevenlabs-id').inputValue(), 'abcdefghijkl');
      await saveVoiceId(page, 'abcdefghijklm');
      await page.waitForFunction(() => document.getElementById('voice-id-short').textContent === 'abcdefghijkl...');
      await waitForMode(page, 'tts');

      await page.locator('#edit-voice-btn').click();
      await saveVoiceId(page, '');
      await eventually(async () => assert.equal((await readSheet('Mira')).foundationVoice.elevenLabsVoiceId, ''));
      await waitForMode(page, 'setup');
      const sheet = await readSheet('Mira');
      assert.deepEqual(sheet.voiceProperties, { tempo: '', pauses: '', emphasis: '', quirks: '', emotionalRange: '', defaultState: '' });
    } finally {
      await page.close();
    }
  });

  test('a sheet with a voice opens in TTS mode; a method the selector lacks is saved back as null', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openVoice(page, 'Arko');
      await waitForMode(page, 'tts');
      assert.equal(await page.locator('#voice-id-short').textContent(), 'arko-voice-i...');
      await page.locator('#edit-voice-btn').click();
      await waitForMode(page, 'setup');
      assert.equal(await page.locator('#voice-prompt-snippet').inputValue(), 'deep and slow');
      assert.equal(await page.locator('#voice-method').inputValue(), '');
      await page.locator('#save-voice-btn').click();
      await eventually(async () => assert.equal((await readSheet('Arko')).foundationVoice.method, null));
      await waitForMode(page, 'tts');
    } finally {
      await page.close();
    }
  });

  test('copy buttons put the field on the clipboard and an empty field copies nothing', async () => {
    const { page } = await openApp(browser, server);
    try {
      await page.context().grantPermissions(['clipboard-read', 'clipboard-write'], { origin: server.origin });
      await openVoice(page, 'Arko');
      await waitForMode(page, 'tts');
      await page.locator('#copy-voice-id-btn').click();
      await waitForToast(page, 'Copied!');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'arko-voice-id-13');

      await page.locator('#edit-voice-btn').click();
      await page.locator('#copy-snippet-btn').click();
      await eventually(async () => assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'deep and slow'));
      const copiedToasts = async () => (await toasts(page)).filter((text) => text === 'Copied!').length;
      assert.equal(await copiedToasts(), 2);

      await page.locator('#voice-prompt-snippet').fill('');
      await page.locator('#copy-snippet-btn').click();
      await page.waitForTimeout(300);
      assert.equal(await copiedToasts(), 2);
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), 'deep and slow');
    } finally {
      await page.close();
    }
  });

  test('a location has no voice section, and the next character shows it again', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openItem(page, 'orte', 'Raumschiff Kapella');
      assert.equal(await page.locator('#nav-voice').evaluate((element) => element.classList.contains('hidden')), true);
      await openItem(page, 'personen', 'Vicki');
      assert.equal(await page.locator('#nav-voice').evaluate((element) => element.classList.contains('hidden')), false);
    } finally {
      await page.close();
    }
  });

  test('the generator keeps its settings between openings', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openVoice(page, 'Mira');
      await page.locator('#open-voice-generator-btn').click();
      await page.locator('#voice-generator-container .archetype-btn[data-archetype="villain"]').click();
      const prompt = await page.locator('#generated-voice-prompt').inputValue();
      await closeDialogs(page);
      await page.locator('#open-voice-generator-btn').click();
      await page.locator('#voice-generator-modal.active').waitFor();
      assert.equal(await page.locator('#voice-generator-container .archetype-btn.active').getAttribute('data-archetype'), 'villain');
      assert.equal(await page.locator('#generated-voice-prompt').inputValue(), prompt);
    } finally {
      await page.close();
    }
  });
});

describe('sheets that cannot be read or arrive late', () => {
  test('an unreadable sheet is reported in place of the form, which cannot overwrite it', async () => {
    const unreadable = path.join(characterFolder('Quill'), '_voice.json');
    const bytes = await readFile(unreadable);
    const { page, alerts } = await openApp(browser, server);
    try {
      await openVoice(page, 'Quill');
      const report = page.locator('#voice-sheet-error:not(.hidden)');
      await report.waitFor();
      const [reason, advice] = (await report.textContent()).split('\n');
      assert.ok(reason.length > 0, 'the host\'s reason is shown');
      assert.equal(advice, 'Saving is off for this character, so the file stays as it is. Repair or move its _voice.json, then open the character again.');
      assert.deepEqual(await mode(page), { setup: false, tts: false });
      for (const id of ['#save-voice-btn', '#upload-foundation-btn', '#audio-replace-btn']) {
        assert.ok(await page.locator(id).isDisabled(), id);
      }
      // Even a save asked for from the page's own code writes nothing.
      await page.evaluate(() => document.getElementById('save-voice-btn').click());
      assert.deepEqual(await readFile(unreadable), bytes);

      // Another character's sheet brings the form back.
      await openVoice(page, 'Mira');
      await page.locator('#voice-sheet-error.hidden').waitFor({ state: 'attached' });
      await page.locator('#voice-setup-mode:not(.hidden), #voice-tts-mode:not(.hidden)').waitFor();
      assert.equal(await page.locator('#save-voice-btn').isDisabled(), false);
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });

  test("a sheet answering after another character was opened does not fill that character's form", async () => {
    const { page } = await openApp(browser, server);
    try {
      let releaseSlow;
      const slowHeld = new Promise((resolve) => { releaseSlow = resolve; });
      let slowAsked;
      const slowAskedFor = new Promise((resolve) => { slowAsked = resolve; });
      await page.route('**/invoke', async (route) => {
        const call = route.request().postDataJSON();
        if (call.name === 'get_voice_data' && call.args.characterName === 'Slow') {
          slowAsked();
          await slowHeld;
        }
        await route.continue();
      });

      await openItem(page, 'personen', 'Slow');
      await slowAskedFor;
      await openVoice(page, 'Mira');
      await page.waitForFunction(() => document.getElementById('voice-id-short').textContent !== 'slow-voice');
      const miraBefore = await readSheet('Mira');
      releaseSlow();
      await page.waitForTimeout(300);

      assert.equal(await page.locator('#voice-prompt-snippet').inputValue(), miraBefore.promptSnippet);
      assert.equal(await page.locator('#voice-elevenlabs-id').inputValue(), miraBefore.foundationVoice.elevenLabsVoiceId);
      await page.locator('.setup-optional summary').click();
      await page.locator('#save-voice-btn').click();
      await waitForToast(page, TEXTS.en.saved);
      assert.equal((await readSheet('Mira')).promptSnippet, miraBefore.promptSnippet);
    } finally {
      await page.close();
    }
  });
});

describe('reference recording', () => {
  // Vicki's recording is the 1.5 s take uploaded on her way to a voice (its length reads 0:02, rounded).
  test('plays with its progress and length, and the slider seeks', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openVoice(page, 'Vicki');
      await page.locator('#edit-voice-btn').click();
      await page.locator('.setup-optional summary').click();
      await page.locator('#audio-player:not(.hidden)').waitFor();
      assert.equal(await page.locator('#audio-filename').textContent(), 'foundation.mp3');
      await page.waitForFunction(() => document.getElementById('audio-duration').textContent === '0:02');

      await page.locator('#audio-play-btn').click();
      assert.equal(await page.locator('#audio-play-btn').textContent(), '⏸');
      await page.waitForFunction(() => document.getElementById('audio-play-btn').textContent === '▶', null, { timeout: 5000 });
      assert.equal(Number(await page.locator('#audio-progress').inputValue()), 100);

      // Played from the end the take would start over; seeked to the middle
      // it goes on from there, so the slider never shows less than half.
      await setSlider(page, 'audio-progress', 50);
      await page.locator('#audio-play-btn').click();
      const shown = await page.evaluate(() => new Promise((resolve) => {
        const values = [];
        const slider = document.getElementById('audio-progress');
        const started = performance.now();
        (function sample() {
          values.push(Number(slider.value));
          if (performance.now() - started < 1200) {
            requestAnimationFrame(sample);
          } else {
            resolve(values);
          }
        }());
      }));
      assert.ok(Math.min(...shown) >= 50, `slider went below half: ${Math.min(...shown)}`);
      assert.ok(shown.some((value) => value > 50 && value < 100), `slider did not move on: ${[...new Set(shown)]}`);
    } finally {
      await page.close();
    }
  });

  test('a failed copy is reported and nothing is saved', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openVoice(page, 'Mira');
      await page.locator('.setup-optional summary').click();
      const before = await readFile(path.join(characterFolder('Mira'), '_voice.json'), 'utf8');
      const missing = path.join(places.recordings, 'gone.wav');
      await writeFile(missing, silentWav());
      await page.locator('#upload-foundation-btn').click();
      await pickFileInPage(page, missing, () => removeDir(missing));
      assert.equal(await nthAlert(alerts, 1), 'Error uploading: Source file does not exist');
      assert.equal(await readFile(path.join(characterFolder('Mira'), '_voice.json'), 'utf8'), before);
    } finally {
      await page.close();
    }
  });
});

describe('voice sheet export', () => {
  test('writes the Markdown beside the recordings and opens it', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openedPaths();
      await openVoice(page, 'Vicki');
      await page.locator('#export-voice-btn').click();
      await waitForToast(page, TEXTS.en.exported);
      const exported = path.join(characterFolder('Vicki'), 'Voice', '_voice_sheet_export.md');
      const markdown = await readFile(exported, 'utf8');
      assert.match(markdown, /^# Voice Sheet: Vicki\n/);
      assert.match(markdown, /- \*\*Filename:\*\* foundation\.mp3\n/);
      assert.match(markdown, /- \*\*Method:\*\* design\n/);
      assert.match(markdown, /- \*\*ElevenLabs Voice ID:\*\* vicki\/voice id\+1\n/);
      assert.ok(markdown.includes(`- **Created:** ${todayUtc()}\n`));
      await eventually(async () => assert.deepEqual(await openedPaths(), [[exported]]));
    } finally {
      await page.close();
    }
  });

  test('a character without a sheet gets the native message in an alert', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openVoice(page, 'Nox');
      await page.locator('#export-voice-btn').click();
      assert.equal(await nthAlert(alerts, 1), 'Error exporting: No voice sheet found');
    } finally {
      await page.close();
    }
  });
});

describe('the text-to-speech request', () => {
  test('carries the key, the audio type and the body in order, with the sliders at their ends', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openVoice(page, 'Vicki');
      await waitForMode(page, 'tts');
      await page.locator('.tts-advanced summary').click();
      await page.locator('#tts-model').selectOption('eleven_turbo_v2_5');
      await setSlider(page, 'tts-stability', 0);
      await setSlider(page, 'tts-similarity', 100);
      assert.equal(await page.locator('#stability-value').textContent(), '0%');
      assert.equal(await page.locator('#similarity-value').textContent(), '100%');
      await page.locator('#tts-text-main').fill('Quiet now.');
      await generate(page);
      await waitForSpeech(page);

      assert.equal(fake.requests.length, 1);
      const [request] = fake.requests;
      assert.equal(request.method, 'POST');
      assert.equal(request.path, '/v1/text-to-speech/vicki%2Fvoice%20id%2B1');
      assert.equal(request.headers['xi-api-key'], API_KEY);
      assert.equal(request.headers.accept, 'audio/mpeg');
      assert.equal(request.headers['content-type'], 'application/json');
      assert.equal(
        request.body,
        '{"text":"Quiet now.","model_id":"eleven_turbo_v2_5","voice_settings":{"stability":0,"similarity_boost":1,"style":0,"use_speaker_boost":true}}',
      );
    } finally {
      await page.close();
    }
  });

  test('default settings and an audio tag that replaces the selected word', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openVoice(page, 'Vicki');
      await waitForMode(page, 'tts');
      const text = page.locator('#tts-text-main');
      await text.fill('I am so happy today');
      await text.evaluate((area) => area.setSelectionRange(8, 13));
      await page.locator('.audio-tag-btn[data-tag="[laughs]"]').click();
      assert.equal(await text.inputValue(), 'I am so [laughs]  today');
      assert.deepEqual(await text.evaluate((area) => [area.selectionStart, area.selectionEnd, document.activeElement === area]), [17, 17, true]);
      await generate(page);
      await waitForSpeech(page);
      assert.equal(
        fake.requests[0].body,
        '{"text":"I am so [laughs]  today","model_id":"eleven_v3","voice_settings":{"stability":0.5,"similarity_boost":0.75,"style":0,"use_speaker_boost":true}}',
      );
    } finally {
      await page.close();
    }
  });

  test('service errors show its message or the status, and keep the last audio', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openVoice(page, 'Vicki');
      await waitForMode(page, 'tts');
      await page.locator('#tts-text-main').fill('First line.');
      await generate(page);
      await waitForSpeech(page);

      const cases = [
        [() => fake.answerJsonError(401, { detail: { status: 'invalid_api_key', message: 'Invalid API key' } }), 'Invalid API key'],
        [() => fake.answerTextError(500, '<html>upstream broke</html>'), 'API Error: 500'],
      ];
      for (const [answer, message] of cases) {
        answer();
        await generate(page);
        await page.waitForFunction((text) => document.getElementById('tts-error').textContent === text, message);
        assert.equal(await page.locator('#tts-result').evaluate((element) => element.classList.contains('hidden')), true);
        assert.equal(await page.locator('#tts-status').evaluate((element) => element.classList.contains('hidden')), true);
      }
      const file = await download(page, { whileHidden: true });
      assert.deepEqual(file.bytes, AUDIO_ANSWER.body, 'the failures left the last audio in place');
    } finally {
      await page.close();
    }
  });
});

describe('the key in the credential store', () => {
  test('survives a restart of the server and shows behind the toggle', async () => {
    earlierOutput.push(server.output());
    await server.stop();
    server = await serve();

    const reopened = await openApp(browser, server);
    try {
      await openSettings(reopened.page);
      const field = reopened.page.locator('#elevenlabs-api-key');
      await reopened.page.waitForFunction((key) => document.getElementById('elevenlabs-api-key').value === key, API_KEY);
      assert.equal(await field.getAttribute('type'), 'password');
      await reopened.page.locator('#toggle-api-key-btn').click();
      assert.equal(await field.getAttribute('type'), 'text');
      assert.equal(await reopened.page.locator('#toggle-api-key-btn').textContent(), '🙈');
      await reopened.page.locator('#toggle-api-key-btn').click();
      assert.equal(await field.getAttribute('type'), 'password');
      assert.equal(await reopened.page.locator('#toggle-api-key-btn').textContent(), '👁');
      assert.equal(await reopened.page.evaluate(() => JSON.stringify({ ...localStorage })).then((text) => text.includes(API_KEY)), false);
    } finally {
      await reopened.page.close();
    }
  });

  test('appears in no file of the home, data and library folders and in no server output', async () => {
    const needle = Buffer.from(API_KEY);
    assert.deepEqual(await filesContaining(work, needle), []);
    for (const output of [...earlierOutput, server.output()]) {
      assert.equal(output.includes(API_KEY), false);
    }
  });

  test('an emptied field removes the key', async () => {
    const { page } = await openApp(browser, server);
    try {
      await storeKeyThroughSettings(page, '');
      await openVoice(page, 'Vicki');
      await page.locator('#tts-text-main').fill('Hello');
      await generate(page);
      assert.equal(await ttsError(page), `${TEXTS.en.noApiKey} ${TEXTS.en.openSettings}`);
    } finally {
      await page.close();
    }
  });
});
