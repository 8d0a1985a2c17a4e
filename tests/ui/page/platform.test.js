import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import { osFromPlatform } from '../../../ui/updates/platform.js';

describe('operating system name for the update check', () => {
  test('tested in the order mac, win, linux; anything else is unknown', () => {
    const cases = [
      ['MacIntel', 'macos'],
      ['Win32', 'windows'],
      ['Linux x86_64', 'linux'],
      ['darwin-macwin', 'macos'],
      ['FreeBSD amd64', 'unknown'],
      ['', 'unknown'],
      [undefined, 'unknown'],
    ];
    for (const [platform, os] of cases) {
      assert.equal(osFromPlatform(platform), os, String(platform));
    }
  });
});
