import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { isWebAddress, readUpdateAnswer, updateCheckAddress } from '../../ui/updates/update-request.js';

describe('the update check request', () => {
  test('carries the version and the operating system, and nothing else', () => {
    const address = updateCheckAddress('http://127.0.0.1:9/api/check-update', '0.2.0', 'linux');
    const url = new URL(address);
    assert.equal(url.pathname, '/api/check-update');
    assert.deepEqual([...url.searchParams], [
      ['version', '0.2.0'],
      ['os', 'linux'],
    ]);
  });
});

describe('reading the update answer', () => {
  test('keeps the three fields the page uses', () => {
    const answer = readUpdateAnswer({
      version: '0.3.0',
      releaseNotes: 'Faster scans',
      downloadUrl: 'https://example.org/get',
      extra: 1,
    });
    assert.deepEqual(answer, {
      version: '0.3.0',
      releaseNotes: 'Faster scans',
      downloadUrl: 'https://example.org/get',
    });
  });

  test('optional fields may be missing', () => {
    assert.deepEqual(readUpdateAnswer({ version: '1.0' }), {
      version: '1.0',
      releaseNotes: '',
      downloadUrl: '',
    });
  });

  const failures = [
    ['no version', { downloadUrl: 'https://example.org' }],
    ['an empty version', { version: '  ' }],
    ['a version that is not text', { version: 3 }],
    ['an array', ['0.3.0']],
    ['null', null],
    ['a bare string', '0.3.0'],
  ];
  for (const [name, answer] of failures) {
    test(`fails on ${name}`, () => {
      assert.equal(typeof readUpdateAnswer(answer).error, 'string');
    });
  }
});

describe('the download address', () => {
  const cases = [
    ['https://example.org/download', true],
    ['http://127.0.0.1:8080/x', true],
    ['HTTPS://EXAMPLE.ORG', true],
    ['javascript:alert(1)', false],
    ['file:///etc/passwd', false],
    ['data:text/html,hi', false],
    ['https://', false],
    ['', false],
    [undefined, false],
  ];
  for (const [url, expected] of cases) {
    test(`${String(url) || '""'} ${expected ? 'may' : 'may not'} be opened`, () => {
      assert.equal(isWebAddress(url), expected);
    });
  }
});
