// A stand-in for the desktop's default browser, mail and telephone handlers: a desktop
// entry whose program only writes the address it was given to a log file.

import { chmod, mkdir, readFile, writeFile } from 'node:fs/promises';
import path from 'node:path';

const SCHEMES = ['http', 'https', 'mailto', 'tel'];

// Installs the handler into the XDG folders the window will use; returns a reader of the
// addresses opened so far.
export async function installFakeBrowser({ home, dataHome, configHome }) {
  const log = path.join(home, 'opened-addresses.log');
  const program = path.join(home, 'fake-browser');
  await writeFile(log, '');
  await writeFile(program, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${log}'\n`);
  await chmod(program, 0o755);
  const applications = path.join(dataHome, 'applications');
  await mkdir(applications, { recursive: true });
  await writeFile(
    path.join(applications, 'fake-browser.desktop'),
    [
      '[Desktop Entry]',
      'Type=Application',
      'Name=Fake browser',
      `Exec=${program} %u`,
      'NoDisplay=true',
      `MimeType=${SCHEMES.map((scheme) => `x-scheme-handler/${scheme};`).join('')}`,
      '',
    ].join('\n'),
  );
  await writeFile(
    path.join(configHome, 'mimeapps.list'),
    ['[Default Applications]', ...SCHEMES.map((scheme) => `x-scheme-handler/${scheme}=fake-browser.desktop`), ''].join('\n'),
  );
  return async () => (await readFile(log, 'utf8')).split('\n').filter(Boolean);
}
