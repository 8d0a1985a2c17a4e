import { afterEach, describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { errorText } from '../../ui/shared/error-text.js';
import { setLanguage } from '../../ui/i18n.js';

describe('native refusals in the page\'s language', () => {
  afterEach(() => setLanguage('en'));

  // [native text as the registry answers it, German, English]
  const cases = [
    ['Invalid name "a/b": a name must not contain "/"', 'Ungültiger Name "a/b": Ein Name darf kein „/“ enthalten', 'Invalid name "a/b": a name must not contain "/"'],
    ['Invalid name "..": a name must not be "." or ".."', 'Ungültiger Name "..": Ein Name darf nicht „.“ oder „..“ sein', 'Invalid name "..": a name must not be "." or ".."'],
    ['Invalid name "say \\"hi\\"": a name must not contain a NUL character', 'Ungültiger Name "say \\"hi\\"": Ein Name darf kein NUL-Zeichen enthalten', 'Invalid name "say \\"hi\\"": a name must not contain a NUL character'],
    ['"Vicki" already exists in Characters', '"Vicki" gibt es in Characters schon', '"Vicki" already exists in Characters'],
    ['"Kapella" already exists in Locations with its own _meta.json; it was left unchanged', '"Kapella" gibt es in Locations schon mit eigener _meta.json; es wurde nichts verändert', '"Kapella" already exists in Locations with its own _meta.json; it was left unchanged'],
    ['No root folder set', 'Kein Bibliotheksordner gewählt', 'No library folder chosen'],
    // Unknown to the table: shown as it came, never lost.
    ['Disk quota exceeded', 'Disk quota exceeded', 'Disk quota exceeded'],
    ['Invalid name "x": a name must not contain "/" (and more)', 'Invalid name "x": a name must not contain "/" (and more)', 'Invalid name "x": a name must not contain "/" (and more)'],
  ];
  for (const [native, german, english] of cases) {
    test(native, () => {
      setLanguage('de');
      assert.equal(errorText(native), german);
      assert.equal(errorText(new Error(native)), german);
      setLanguage('en');
      assert.equal(errorText(native), english);
    });
  }
});
