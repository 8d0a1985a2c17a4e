import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { escapeAttribute, escapeHtml } from '../../../ui/shared/escape.js';
import { HOSTILE_NAMES } from './hostile-names.js';

function unescape(text) {
  return text
    .replace(/&lt;/g, '<')
    .replace(/&gt;/g, '>')
    .replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'")
    .replace(/&#96;/g, '`')
    .replace(/&amp;/g, '&');
}

describe('escaping library texts', () => {
  test('markup characters become entities, in text and attributes alike', () => {
    const cases = [
      ['<b>', '&lt;b&gt;', '&lt;b&gt;'],
      ['a & b', 'a &amp; b', 'a &amp; b'],
      ['say "hi"', 'say &quot;hi&quot;', 'say &quot;hi&quot;'],
      ["it's", 'it&#39;s', 'it&#39;s'],
      ['`x`', '`x`', '&#96;x&#96;'],
      ['&amp;', '&amp;amp;', '&amp;amp;'],
      ['Café 日本', 'Café 日本', 'Café 日本'],
    ];
    for (const [input, html, attribute] of cases) {
      assert.equal(escapeHtml(input), html, input);
      assert.equal(escapeAttribute(input), attribute, input);
    }
  });

  test('null and undefined become empty text, numbers their digits', () => {
    assert.equal(escapeHtml(null), '');
    assert.equal(escapeHtml(undefined), '');
    assert.equal(escapeAttribute(undefined), '');
    assert.equal(escapeHtml(42), '42');
  });

  test('hostile names keep no markup character and read back unchanged', () => {
    for (const name of HOSTILE_NAMES) {
      for (const escaped of [escapeHtml(name), escapeAttribute(name)]) {
        assert.doesNotMatch(escaped, /[<>"']/, name);
        assert.equal(unescape(escaped), name);
      }
      assert.doesNotMatch(escapeAttribute(name), /`/, name);
    }
  });
});
