// Drops in the desktop host reach the page as absolute paths with the drop
// point (the host's `figurarium-files-dropped` event), and the gallery under
// that point copies them with copy_files_to_folder. The page is served as
// plain files and the desktop bridge is a stand-in that records each call.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

import { nthAlert, isActive, waitForToast } from './support/actions-support.mjs';
import { launchBrowser, newPage } from './support/browser.mjs';
import { startStaticServer } from './support/static-server.mjs';

const UI_FOLDER = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..', '..', 'ui');
const ROOT = '/home/ann/Library';

let server;
let browser;

before(async () => {
  server = await startStaticServer(UI_FOLDER);
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

// The stand-in answers like the native side: a copy adds the files' names to
// the item's list, so the next scan shows them.
function installDesktopBridge({ root, copyError, unreadable = [] }) {
  const structure = {
    personen: [{ name: 'Vicki', shortPrompt: 'red hair', heroImage: null, angles: [], shots: [], voiceFiles: [] }],
    orte: [],
    projekte: [{ name: 'Erwachen', shortPrompt: '', personen: [], orte: [], shots: [], videos: [] }],
  };
  const calls = [];
  window.__calls = calls;
  window.__FIGURARIUM__ = {
    kind: 'desktop',
    settings: { version: '0.2.0', updateUrl: 'http://127.0.0.1:9/api/check-update' },
    invoke(name, args) {
      calls.push([name, args]);
      switch (name) {
        case 'get_root_folder':
          return Promise.resolve(root);
        case 'scan_structure':
          return Promise.resolve(JSON.parse(JSON.stringify(structure)));
        case 'copy_files_to_folder': {
          if (copyError) {
            return Promise.reject(copyError);
          }
          const target = args.targetFolder.slice(root.length + 1).split('/');
          const kind = { Characters: 'personen', Projects: 'projekte' }[target[0]];
          const item = structure[kind].find((candidate) => candidate.name === target[1]);
          // Files it cannot read are skipped with their reason, as the native copy does.
          const copied = args.files.filter((file) => !unreadable.includes(file));
          item.shots.push(...copied.map((file) => `asset://localhost${encodeURI(file)}`));
          const skipped = args.files
            .filter((file) => unreadable.includes(file))
            .map((file) => ({ name: file.split('/').pop(), reason: 'Permission denied (os error 13)' }));
          return Promise.resolve({ copied: copied.length, renamed: [], skipped });
        }
        case 'get_voice_data':
          return Promise.reject('No voice sheet found');
        default:
          return Promise.resolve(null);
      }
    },
    plugin() {
      return Promise.resolve(null);
    },
  };
}

async function openDesktopPage({ copyError = null, unreadable = [] } = {}) {
  const page = await newPage(browser, null, { width: 1280, height: 900 });
  const alerts = [];
  page.on('dialog', (dialog) => {
    alerts.push(dialog.message());
    dialog.accept().catch(() => {});
  });
  await page.addInitScript(installDesktopBridge, { root: ROOT, copyError, unreadable });
  await page.addInitScript(() => {
    window.__toasts = [];
    new MutationObserver((records) => {
      for (const node of records.flatMap((record) => [...record.addedNodes])) {
        if (node.classList?.contains('toast')) {
          window.__toasts.push(node.textContent);
        }
      }
    }).observe(document, { childList: true, subtree: true });
  });
  await page.goto(server.url);
  await page.locator('#cards-container .card[data-name="Vicki"]').waitFor();
  return { page, alerts };
}

function calls(page, name) {
  return page.evaluate((wanted) => window.__calls.filter(([called]) => called === wanted).map(([, args]) => args), name);
}

// What the host does on a drop: the paths and the point, in the page's coordinates.
async function dropPathsAt(page, selector, paths) {
  const box = await page.locator(selector).boundingBox();
  await page.evaluate(({ x, y, list }) => {
    window.dispatchEvent(new CustomEvent('figurarium-files-dropped', { detail: { paths: list, x, y } }));
  }, { x: box.x + box.width / 2, y: box.y + box.height / 2, list: paths });
}

async function openShotsOfVicki(page) {
  await page.locator('#cards-container .card[data-name="Vicki"]').click();
  await page.locator('.pane-nav-btn[data-section="shots"]').click();
  await page.locator('#section-shots.active').waitFor();
  // The drop zones are set up shortly after start.
  await page.locator('[data-drop-zone]').first().waitFor({ state: 'attached' });
}

describe('desktop drops', () => {
  test('the gallery under the drop point copies the dropped pictures by path, stays shown and says what it did', async () => {
    const { page, alerts } = await openDesktopPage();
    try {
      await openShotsOfVicki(page);
      await dropPathsAt(page, '#shots-gallery', ['/home/ann/in/a.png', '/home/ann/in/notes.pdf', '/home/ann/in/B.JPG']);
      await page.locator('#badge-shots', { hasText: '2' }).waitFor();
      assert.deepEqual(await calls(page, 'copy_files_to_folder'), [
        { files: ['/home/ann/in/a.png', '/home/ann/in/B.JPG'], targetFolder: `${ROOT}/Characters/Vicki/Shots` },
      ]);
      await waitForToast(page, '2 files added, notes.pdf skipped (not an image)');
      assert.ok(await isActive(page, '#section-shots'));
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });

  test('a drop outside the galleries, or of no picture, copies nothing', async () => {
    const { page } = await openDesktopPage();
    try {
      await openShotsOfVicki(page);
      await dropPathsAt(page, '.pane-content-header', ['/home/ann/in/a.png']);
      await dropPathsAt(page, '#shots-gallery', ['/home/ann/in/notes.pdf']);
      // The browser's own drop event carries no paths and must not copy twice.
      const dataTransfer = await page.evaluateHandle(() => {
        const transfer = new DataTransfer();
        transfer.items.add(new File(['x'], 'c.png', { type: 'image/png' }));
        return transfer;
      });
      await page.locator('#shots-gallery').dispatchEvent('drop', { dataTransfer });
      // Drops are handled in order: once a good one has been copied, the ones
      // before it have had their chance.
      await dropPathsAt(page, '#shots-gallery', ['/home/ann/in/good.png']);
      await page.locator('#badge-shots', { hasText: '1' }).waitFor();
      assert.deepEqual(await calls(page, 'copy_files_to_folder'), [
        { files: ['/home/ann/in/good.png'], targetFolder: `${ROOT}/Characters/Vicki/Shots` },
      ]);
      await waitForToast(page, 'No file added, notes.pdf skipped (not an image)');
    } finally {
      await page.close();
    }
  });

  test('a project view takes drops into the project Shots folder', async () => {
    const { page } = await openDesktopPage();
    try {
      await page.locator('.nav-tab[data-tab="projekte"]').click();
      await page.locator('#cards-container .card[data-name="Erwachen"]').click();
      await page.locator('#project-detail-view:not(.hidden)').waitFor();
      await page.locator('[data-drop-zone]').first().waitFor({ state: 'attached' });
      await dropPathsAt(page, '#project-shots-gallery', ['/home/ann/in/still.webp']);
      await page.locator('#project-shots-gallery .gallery-item').waitFor();
      assert.deepEqual(await calls(page, 'copy_files_to_folder'), [
        { files: ['/home/ann/in/still.webp'], targetFolder: `${ROOT}/Projects/Erwachen/Shots` },
      ]);
    } finally {
      await page.close();
    }
  });

  test('files the copy skipped are reported, and what was copied is shown', async () => {
    const { page, alerts } = await openDesktopPage({ unreadable: ['/home/ann/in/locked.png'] });
    try {
      await openShotsOfVicki(page);
      await dropPathsAt(page, '#shots-gallery', ['/home/ann/in/a.png', '/home/ann/in/locked.png', '/home/ann/in/b.png']);
      assert.equal(await nthAlert(alerts, 1),
        'Error copying files: 1 of 3 files could not be copied\nlocked.png: Permission denied (os error 13)');
      await page.locator('#badge-shots', { hasText: '2' }).waitFor();
    } finally {
      await page.close();
    }
  });

  test('a failed copy says why and does not rescan', async () => {
    const { page, alerts } = await openDesktopPage({ copyError: 'Permission denied' });
    try {
      await openShotsOfVicki(page);
      const scansBefore = (await calls(page, 'scan_structure')).length;
      await dropPathsAt(page, '#shots-gallery', ['/home/ann/in/a.png']);
      assert.equal(await nthAlert(alerts, 1), 'Error copying files: Permission denied');
      assert.equal((await calls(page, 'scan_structure')).length, scansBefore);
      assert.ok(await isActive(page, '#section-shots'));
    } finally {
      await page.close();
    }
  });
});
