import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import * as i18n from '../../ui/i18n.js';

const { translations, translate, t, setLanguage, getLanguage, setLanguageStorage, LANGUAGE_STORAGE_KEY } = i18n;

const ENGLISH_ONLY_KEYS = ['noAngles', 'noShots', 'noProjects', 'noHeroImage', 'dropImagesHint'];

function fakeStorage(entries = {}) {
  const data = new Map(Object.entries(entries));
  return {
    data,
    getItem: (key) => (data.has(key) ? data.get(key) : null),
    setItem: (key, value) => data.set(key, String(value)),
  };
}

afterEach(() => {
  setLanguageStorage(null);
  setLanguage('en');
});

describe('translation tables', () => {
  test('German has every English key except the English-only ones, and nothing more', () => {
    const english = Object.keys(translations.en).sort();
    const german = Object.keys(translations.de).sort();
    const expectedGerman = english.filter((key) => !ENGLISH_ONLY_KEYS.includes(key));
    assert.deepEqual(german, expectedGerman);
    assert.equal(english.length, 139);
  });

  test('every text is a non-empty string', () => {
    for (const [lang, table] of Object.entries(translations)) {
      for (const [key, text] of Object.entries(table)) {
        assert.ok(typeof text === 'string' && text.length > 0, `${lang}.${key}`);
      }
    }
  });

  test('the only placeholders are {version} in the update text and {name} in the profile template and the trash texts', () => {
    for (const [lang, table] of Object.entries(translations)) {
      for (const [key, text] of Object.entries(table)) {
        const placeholders = text.match(/\{[^}]*\}/g) ?? [];
        const expected = {
          newVersionAvailable: ['{version}'],
          profileTemplate: ['{name}', '{name}'],
          trashItemQuestion: ['{name}'],
          trashFileQuestion: ['{name}'],
          movedToTrash: ['{name}'],
          restoredFromTrash: ['{name}'],
        }[key] ?? [];
        assert.deepEqual(placeholders, expected, `${lang}.${key}`);
      }
    }
  });

  test('the tables cannot be altered at run time', () => {
    assert.throws(() => { translations.en.back = 'Forward'; }, TypeError);
    assert.equal(translations.en.back, 'Back');
  });
});

describe('lookup', () => {
  const cases = [
    ['en', 'back', 'Back'],
    ['de', 'back', 'Zurueck'],
    ['de', 'close', 'Schliessen'],
    ['de', 'selectFolder', 'Ordner auswaehlen'],
    ['de', 'newVersionAvailable', 'Version {version} ist verfuegbar!'],
    ['de', 'getApiKey', 'API Key holen →'],
    ['en', 'namePlaceholderProject', "e.g. Vicki's Awakening"],
    ['de', 'welcomeTitle', 'Morvaleth Figurarium'],
    // English-only keys fall back to English in German.
    ['de', 'noAngles', 'No angle shots yet'],
    ['de', 'dropImagesHint', 'Drop images here or open folder to add'],
    ['de', 'noHeroImage', 'No image'],
    // A language without a table, or none at all, reads as English.
    ['fr', 'back', 'Back'],
    [undefined, 'back', 'Back'],
    [null, 'settings', 'Settings'],
    // A key nobody knows shows itself, also for names an object inherits.
    ['de', 'noSuchKey', 'noSuchKey'],
    ['en', 'toString', 'toString'],
    ['de', '__proto__', '__proto__'],
    ['en', 'constructor', 'constructor'],
  ];
  for (const [lang, key, expected] of cases) {
    test(`${String(lang)} ${key} -> ${expected}`, () => {
      assert.equal(translate(lang, key), expected);
    });
  }

  test('t reads the current language and follows a change at once', () => {
    setLanguageStorage(fakeStorage());
    assert.equal(t('cancel'), 'Cancel');
    setLanguage('de');
    assert.equal(t('cancel'), 'Abbrechen');
    assert.equal(t('noShots'), 'No shots yet');
    setLanguage('en');
    assert.equal(t('cancel'), 'Cancel');
  });

  test('importers see the current language as a live binding', () => {
    setLanguageStorage(fakeStorage());
    setLanguage('de');
    assert.equal(i18n.currentLanguage, 'de');
    setLanguage('en');
    assert.equal(i18n.currentLanguage, 'en');
  });
});

describe('remembered language', () => {
  test('setLanguage stores the code under morvaleth-language and getLanguage reads it back', () => {
    const storage = fakeStorage();
    setLanguageStorage(storage);
    assert.equal(getLanguage(), 'en');
    setLanguage('de');
    assert.equal(storage.data.get('morvaleth-language'), 'de');
    assert.equal(LANGUAGE_STORAGE_KEY, 'morvaleth-language');
    assert.equal(getLanguage(), 'de');
  });

  const storedCases = [
    [undefined, 'en'],
    ['de', 'de'],
    ['en', 'en'],
    ['fr', 'en'],
    ['DE', 'en'],
    ['', 'en'],
    ['__proto__', 'en'],
  ];
  for (const [stored, expected] of storedCases) {
    test(`stored ${JSON.stringify(stored)} reads as ${expected}`, () => {
      setLanguageStorage(fakeStorage(stored === undefined ? {} : { [LANGUAGE_STORAGE_KEY]: stored }));
      assert.equal(getLanguage(), expected);
    });
  }

  test('an unsupported code is treated and stored as English', () => {
    const storage = fakeStorage();
    setLanguageStorage(storage);
    setLanguage('fr');
    assert.equal(i18n.currentLanguage, 'en');
    assert.equal(storage.data.get(LANGUAGE_STORAGE_KEY), 'en');
  });

  test('storage that refuses to read or write does not break the language switch', (context) => {
    const warn = context.mock.method(console, 'warn', () => {});
    setLanguageStorage({
      getItem: () => { throw new Error('storage disabled'); },
      setItem: () => { throw new Error('quota exceeded'); },
    });
    assert.equal(getLanguage(), 'en');
    setLanguage('de');
    assert.equal(t('back'), 'Zurueck');
    assert.equal(warn.mock.callCount(), 2);
  });

  test('without any storage (as under node) the language is English and can still change', () => {
    assert.equal(getLanguage(), 'en');
    setLanguage('de');
    assert.equal(t('back'), 'Zurueck');
  });
});

describe('language at page load', () => {
  async function loadFresh(storage, tag) {
    const saved = Object.getOwnPropertyDescriptor(globalThis, 'localStorage');
    Object.defineProperty(globalThis, 'localStorage', { value: storage, configurable: true, writable: true });
    try {
      return await import(`../../ui/i18n.js?load=${tag}`);
    } finally {
      if (saved) {
        Object.defineProperty(globalThis, 'localStorage', saved);
      } else {
        delete globalThis.localStorage;
      }
    }
  }

  test('a stored German choice shows German at once after a restart', async () => {
    const fresh = await loadFresh(fakeStorage({ [LANGUAGE_STORAGE_KEY]: 'de' }), 'de');
    assert.equal(fresh.currentLanguage, 'de');
    assert.equal(fresh.t('changeFolder'), 'Ordner wechseln');
  });

  test('a stored code other than en or de starts in English', async () => {
    const fresh = await loadFresh(fakeStorage({ [LANGUAGE_STORAGE_KEY]: 'es' }), 'es');
    assert.equal(fresh.currentLanguage, 'en');
    assert.equal(fresh.t('changeFolder'), 'Change Folder');
  });
});
