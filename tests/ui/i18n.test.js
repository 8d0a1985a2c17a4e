import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import * as i18n from '../../ui/i18n.js';

const { translations, translate, t, setLanguage, getLanguage, setLanguageStorage, LANGUAGE_STORAGE_KEY, kindKey } = i18n;

// Spellings that stand in for umlauts and ß; German must not use them. A
// list of stems rather than a rule on "ae/oe/ue", which real words contain
// ("neue", "aktuell").
const TRANSLITERATIONS = [
  'zurueck', 'oeffn', 'schliess', 'zufaell', 'verfueg', 'spaeter', 'pruef', 'fuer ', 'auswaehl', 'laeuft',
  'koenn', 'hinzufuegen', 'ausfuehr', 'einfuegen', 'groesse', 'persoenlich', 'charakterzuege', 'aehnlich',
  'stabilitaet', 'hoeher', 'staerk', 'frueher',
];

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
  test('German has exactly the English keys', () => {
    assert.deepEqual(Object.keys(translations.de).sort(), Object.keys(translations.en).sort());
  });

  test('German is written with umlauts and ß, never with their stand-ins', () => {
    for (const [key, text] of Object.entries(translations.de)) {
      const lower = text.toLowerCase();
      for (const stem of TRANSLITERATIONS) {
        assert.ok(!lower.includes(stem), `de.${key} writes "${stem}": ${text}`);
      }
    }
  });

  test('every text a kind of item reads differently comes for characters and for locations', () => {
    for (const table of Object.values(translations)) {
      const stems = Object.keys(table)
        .filter((key) => key.endsWith('Character') && key !== 'newCharacter')
        .map((key) => key.slice(0, -'Character'.length));
      assert.ok(stems.length >= 5);
      for (const stem of stems) {
        assert.ok(Object.hasOwn(table, `${stem}Location`), `${stem}Location`);
      }
    }
  });

  test('every text is a non-empty string', () => {
    for (const [lang, table] of Object.entries(translations)) {
      for (const [key, text] of Object.entries(table)) {
        assert.ok(typeof text === 'string' && text.length > 0, `${lang}.${key}`);
      }
    }
  });

  test('every placeholder is one the page fills in, in both languages alike', () => {
    for (const [lang, table] of Object.entries(translations)) {
      for (const [key, text] of Object.entries(table)) {
        const placeholders = text.match(/\{[^}]*\}/g) ?? [];
        const expected = {
          newVersionAvailable: ['{version}'],
          libraryEmptyLayout: ['{folder}'],
          profileTemplate: ['{name}', '{name}'],
          preparingThumbnails: ['{done}', '{total}'],
          readingImagePrompts: ['{done}', '{total}'],
          imageNumber: ['{number}'],
          searchCount: ['{shown}', '{total}'],
          searchCountLoading: ['{shown}'],
          noMatchCharacter: ['{query}'],
          noMatchLocation: ['{query}'],
          noMatchProject: ['{query}'],
          trashItemQuestion: ['{name}'],
          trashFileQuestion: ['{name}'],
          movedToTrash: ['{name}'],
          restoredFromTrash: ['{name}'],
          selectedCount: ['{count}'],
          batchAddToProjectQuestion: ['{count}'],
          batchRemoveFromProjectQuestion: ['{count}'],
          batchAddTagQuestion: ['{count}'],
          batchRemoveTagQuestion: ['{count}'],
          batchRateQuestion: ['{count}'],
          batchTrashQuestion: ['{count}'],
          batchProgress: ['{done}', '{total}'],
          batchFailures: ['{failed}', '{total}', '{list}'],
          batchMoreFailures: ['{count}'],
          ratingStars: ['{count}'],
          batchAddedToProject: ['{count}', '{project}'],
          batchRemovedFromProject: ['{count}', '{project}'],
          batchTagAdded: ['{tag}', '{count}'],
          batchTagRemoved: ['{tag}', '{count}'],
          batchRated: ['{count}'],
          batchTrashed: ['{count}'],
          undone: ['{what}'],
          undoRename: ['{name}'],
          renamed: ['{name}', '{newName}'],
          restoredCount: ['{count}'],
          removeTag: ['{tag}'],
          folderNameDiffers: ['{folder}'],
          filesNotCopied: ['{failed}', '{count}'],
          keptBothOne: ['{from}', '{to}'],
          keptBothMany: ['{count}'],
          filesAddedMany: ['{count}'],
          skippedNotImageOne: ['{names}'],
          skippedNotImageMany: ['{names}'],
          listMore: ['{count}'],
          addressItemMissing: ['{name}'],
          itemCreated: ['{name}'],
          libraryFolderChanged: ['{folder}'],
          folderChangeFailed: ['{reason}'],
          folderChoiceFailed: ['{reason}'],
          libraryRescanFailed: ['{reason}'],
          refusalNameDots: ['{1}'],
          refusalNameSlash: ['{1}'],
          refusalNameNul: ['{1}'],
          refusalRecordExists: ['{1}', '{2}'],
          refusalNameTaken: ['{1}', '{2}'],
          refusalNotInCategory: ['{1}', '{2}'],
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
  test('a location reads its own texts, every other kind the character texts', () => {
    assert.equal(translate('en', kindKey('describeTitle', 'orte')), 'Generate Location Description');
    assert.equal(translate('en', kindKey('describeTitle', 'personen')), 'Generate Character Description');
    assert.equal(translate('de', kindKey('describeText', 'orte')), 'Beschreibe das Aussehen deines Ortes für die KI-Bilderzeugung');
    assert.match(translate('en', kindKey('invariantsTemplate', 'orte')), /^Analyze this image of a place/);
    assert.match(translate('en', kindKey('invariantsTemplate', 'personen')), /^Analyze this photo/);
    assert.match(translate('de', kindKey('invariantsTemplate', 'personen')), /^Analysiere dieses Foto/);
  });

  const cases = [
    ['en', 'back', 'Back'],
    ['de', 'back', 'Zurück'],
    ['de', 'close', 'Schließen'],
    ['de', 'selectFolder', 'Ordner auswählen'],
    ['de', 'newVersionAvailable', 'Version {version} ist verfügbar!'],
    ['de', 'getApiKey', 'API-Schlüssel holen →'],
    ['en', 'namePlaceholderProject', "e.g. Vicki's Awakening"],
    ['de', 'welcomeTitle', 'Morvaleth Figurarium'],
    ['de', 'noAngles', 'Noch keine Blickwinkel'],
    ['de', 'noHeroImage', 'Kein Bild'],
    ['de', 'describeTitleLocation', 'Beschreibung des Ortes erzeugen'],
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
    assert.equal(t('noShots'), 'Noch keine Aufnahmen');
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
    assert.equal(t('back'), 'Zurück');
    assert.equal(warn.mock.callCount(), 2);
  });

  test('without any storage (as under node) the language is English and can still change', () => {
    assert.equal(getLanguage(), 'en');
    setLanguage('de');
    assert.equal(t('back'), 'Zurück');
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
