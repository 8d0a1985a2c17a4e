// The image viewer, drops onto the galleries, dragging images out and the
// folder buttons, in the real page against `figurarium serve`. In the HTTP
// host dropped files arrive as bytes and are uploaded into the item's folder.

import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { mkdir, readFile } from 'node:fs/promises';
import path from 'node:path';

import {
  eventually,
  isActive,
  itemFolder,
  listFolder,
  nthAlert,
  openApp,
  openItem,
  shoot,
  startLibraryServer,
  waitForToast,
} from './support/actions-support.mjs';
import { launchBrowser } from './support/browser.mjs';
import { paletteColor, pngBytes } from './support/library.mjs';

const LIBRARY = {
  characters: [
    { name: 'Vicki', shortPrompt: 'red hair', foundation: ['hero.png'], angles: ['a1.png', 'a2.png', 'a3.png'], shots: ['s0.png'] },
    { name: 'Arko', shortPrompt: 'tall man' },
  ],
  locations: [
    { name: 'Hafen & Mole', shortPrompt: 'fog' },
    { name: 'Ufer 100% #1', shortPrompt: 'waves', shots: ['wave ä.png'] },
  ],
  projects: [{ name: 'Vickis Erwachen', personen: ['Vicki'], orte: [], shots: [], videos: [] }],
};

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

async function showSection(page, section) {
  await page.locator(`.pane-nav-btn[data-section="${section}"]`).click();
  await page.locator(`#section-${section}.active`).waitFor();
}

function shownImageName(page) {
  return page.locator('#lightbox-image').evaluate((image) => decodeURIComponent(image.src).split('/').pop());
}

// Drops files onto an element the way a browser does: dragover, then drop,
// with File objects that carry only a name, a type and bytes.
async function dropFiles(page, selector, files) {
  // The galleries become drop zones shortly after start.
  await page.locator('[data-drop-zone]').first().waitFor({ state: 'attached' });
  const dataTransfer = await page.evaluateHandle((list) => {
    const transfer = new DataTransfer();
    for (const { name, type, bytes } of list) {
      transfer.items.add(new File([new Uint8Array(bytes)], name, { type }));
    }
    return transfer;
  }, files.map((file) => ({ ...file, bytes: [...file.bytes] })));
  await page.locator(selector).dispatchEvent('dragover', { dataTransfer });
  await page.locator(selector).dispatchEvent('drop', { dataTransfer });
}

const png = (index) => pngBytes({ color: paletteColor(index) });

describe('image viewer', () => {
  test('pages with the arrows without wrapping and closes with Escape', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openItem(page, 'personen', 'Vicki');
      await showSection(page, 'angles');
      await page.locator('#angles-gallery .gallery-item[data-index="1"]').click();
      assert.ok(await isActive(page, '#lightbox'));
      assert.equal(await shownImageName(page), 'a2.png');
      await page.waitForFunction(() => document.getElementById('lightbox-image').naturalWidth > 0);
      await shoot(page, 'actions-image-viewer');

      const steps = [
        ['ArrowRight', 'a3.png'],
        ['ArrowRight', 'a3.png'],
        ['ArrowLeft', 'a2.png'],
        ['ArrowLeft', 'a1.png'],
        ['ArrowLeft', 'a1.png'],
      ];
      for (const [key, expected] of steps) {
        await page.keyboard.press(key);
        assert.equal(await shownImageName(page), expected, `after ${key}`);
      }
      await page.locator('#lightbox .lightbox-next').click();
      assert.equal(await shownImageName(page), 'a2.png');
      await page.locator('#lightbox .lightbox-prev').click();
      assert.equal(await shownImageName(page), 'a1.png');

      await page.keyboard.press('Escape');
      assert.equal(await isActive(page, '#lightbox'), false);
      // Closed, the arrows do nothing and the next opening starts where asked.
      await page.keyboard.press('ArrowRight');
      await page.locator('#angles-gallery .gallery-item[data-index="2"]').click();
      assert.equal(await shownImageName(page), 'a3.png');
      // The dark backdrop closes it too, the image itself does not.
      await page.locator('#lightbox-image').click();
      assert.ok(await isActive(page, '#lightbox'));
      await page.locator('#lightbox').click({ position: { x: 10, y: 400 } });
      assert.equal(await isActive(page, '#lightbox'), false);
    } finally {
      await page.close();
    }
  });

  test('reveal hands the shown image file to the file manager', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openItem(page, 'personen', 'Vicki');
      await showSection(page, 'angles');
      await page.locator('#angles-gallery .gallery-item[data-index="2"]').click();
      await server.toolStarts();
      await page.locator('#lightbox-reveal').click();
      const file = path.join(itemFolder(server, 'personen', 'Vicki'), 'Angles', 'a3.png');
      await eventually(async () => {
        const starts = (await server.toolStarts()).flat().join(' ');
        assert.ok(starts.includes(`file://${file}`), starts);
      });
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });
});

describe('dropping images onto a gallery', () => {
  test('two pictures and a PDF onto Shots: the pictures are copied, the view stays on Shots with the new count and says so', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      await openItem(page, 'personen', 'Vicki');
      assert.equal(await page.locator('#badge-shots').textContent(), '1');
      await showSection(page, 'shots');
      // An upper-case ".JPG" without a MIME type still counts as a picture.
      await dropFiles(page, '#shots-gallery', [
        { name: 'dock.png', type: 'image/png', bytes: png(3) },
        { name: 'notes.pdf', type: 'application/pdf', bytes: Buffer.from('%PDF-1.4\n') },
        { name: 'FROM CAMERA.JPG', type: '', bytes: png(4) },
      ]);
      await page.locator('#badge-shots', { hasText: '3' }).waitFor();
      await waitForToast(page, '2 files added, notes.pdf skipped (not an image)');
      assert.ok(await isActive(page, '.pane-nav-btn[data-section="shots"]'));
      assert.ok(await isActive(page, '#section-shots'));
      await page.locator('#shots-gallery .gallery-item').nth(2).waitFor();

      const shots = path.join(itemFolder(server, 'personen', 'Vicki'), 'Shots');
      assert.deepEqual(await listFolder(shots), ['FROM CAMERA.JPG', 'dock.png', 's0.png']);
      assert.deepEqual(await readFile(path.join(shots, 'dock.png')), png(3));
      assert.equal(await page.locator('#shots-gallery .gallery-item').count(), 3);
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });

  for (const [width, height] of [[1280, 800], [800, 600]]) {
    test(`in German, a picture and a text onto Angles (${width} x ${height}): stays on Angles, names the skipped file`, async () => {
      const { page, alerts } = await openApp(browser, server, { language: 'de', width, height });
      try {
        await openItem(page, 'orte', 'Ufer 100% #1');
        await showSection(page, 'angles');
        const before = await page.locator('#badge-angles').textContent();
        await dropFiles(page, '#angles-gallery', [
          { name: `view ${width}.png`, type: 'image/png', bytes: png(6) },
          { name: 'notes.txt', type: 'text/plain', bytes: Buffer.from('not a picture') },
        ]);
        await page.locator('#badge-angles', { hasText: String(Number(before || 0) + 1) }).waitFor();
        await waitForToast(page, '1 Datei hinzugefügt, notes.txt übersprungen (kein Bild)');
        assert.ok(await isActive(page, '#section-angles'));
        await shoot(page, `drop-summary-de-${width}x${height}`);
        assert.deepEqual(alerts, []);
      } finally {
        await page.close();
      }
    });
  }

  test('the words of an empty gallery lie in it and take a drop, as "Drop images here" says', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openItem(page, 'personen', 'Arko');
      await showSection(page, 'angles');
      const angles = path.join(itemFolder(server, 'personen', 'Arko'), 'Angles');
      await dropFiles(page, '#angles-gallery .pane-section-empty .hint', [{ name: 'kept.png', type: 'image/png', bytes: png(1) }]);
      await page.locator('#badge-angles', { hasText: '1' }).waitFor();
      assert.deepEqual(await listFolder(angles), ['kept.png']);
      await page.locator('#angles-gallery .pane-section-empty').waitFor({ state: 'detached' });
    } finally {
      await page.close();
    }
  });

  test('a drop never replaces anything: a taken name is kept beside, a record name refused, each said', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      const arko = itemFolder(server, 'personen', 'Arko');
      const angles = path.join(arko, 'Angles');
      const record = await readFile(path.join(arko, '_meta.json'), 'utf8');
      // A folder of the dropped file's name stands where it would go.
      await mkdir(path.join(angles, 'taken.png'), { recursive: true });
      await openItem(page, 'personen', 'Arko');
      await showSection(page, 'angles');
      await dropFiles(page, '#angles-gallery', [
        { name: 'fine.png', type: 'image/png', bytes: png(1) },
        { name: 'taken.png', type: 'image/png', bytes: png(2) },
        { name: '_meta.json', type: 'image/png', bytes: Buffer.from('{"name": "dropped"}') },
      ]);
      assert.equal(await nthAlert(alerts, 1),
        'Error copying files: 1 of 3 files could not be copied\n_meta.json: Refused file name "_meta.json": '
        + "it is an item's own record, which a dropped file never replaces");
      await page.locator('.toast', {
        hasText: 'A file named "taken.png" was already there and was kept; the new one is "taken (2).png"',
      }).waitFor();
      assert.deepEqual(await readFile(path.join(angles, 'fine.png')), png(1));
      assert.deepEqual(await readFile(path.join(angles, 'taken (2).png')), png(2));
      assert.deepEqual(await listFolder(path.join(angles, 'taken.png')), [], 'the folder in the way is left alone');
      assert.equal(await readFile(path.join(arko, '_meta.json'), 'utf8'), record);
      assert.equal((await listFolder(angles)).includes('_meta.json'), false);
    } finally {
      await page.close();
    }
  });

  test('a location and a project take drops into their own Shots folders', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openItem(page, 'orte', 'Hafen & Mole');
      await showSection(page, 'shots');
      await dropFiles(page, '#shots-gallery', [{ name: 'pier.webp', type: 'image/webp', bytes: png(2) }]);
      await page.locator('#badge-shots', { hasText: '1' }).waitFor();
      assert.deepEqual(await listFolder(path.join(itemFolder(server, 'orte', 'Hafen & Mole'), 'Shots')), ['pier.webp']);

      await openItem(page, 'projekte', 'Vickis Erwachen');
      await dropFiles(page, '#project-shots-gallery', [
        { name: 'scene 1.png', type: 'image/png', bytes: png(5) },
        { name: 'cut.mp4', type: 'video/mp4', bytes: Buffer.from('no video') },
      ]);
      await page.locator('#project-shots-gallery .gallery-item').first().waitFor();
      assert.equal(await page.locator('#project-shots-gallery .gallery-item').count(), 1);
      const project = itemFolder(server, 'projekte', 'Vickis Erwachen');
      assert.deepEqual(await listFolder(path.join(project, 'Shots')), ['scene 1.png']);
      assert.deepEqual(await listFolder(path.join(project, 'Videos')), []);
    } finally {
      await page.close();
    }
  });
});

describe('dragging an image out', () => {
  test('the drag carries the file path and its file URL from the moment it starts', async () => {
    const { page } = await openApp(browser, server);
    try {
      await openItem(page, 'orte', 'Ufer 100% #1');
      await showSection(page, 'shots');
      const image = page.locator('#shots-gallery .gallery-item img').first();
      assert.equal(await image.getAttribute('draggable'), 'true');
      const data = await image.evaluate((element) => {
        const transfer = new DataTransfer();
        element.dispatchEvent(new DragEvent('dragstart', { dataTransfer: transfer, bubbles: true }));
        return { plain: transfer.getData('text/plain'), uris: transfer.getData('text/uri-list') };
      });
      const file = path.join(itemFolder(server, 'orte', 'Ufer 100% #1'), 'Shots', 'wave ä.png');
      assert.equal(data.plain, file);
      assert.equal(decodeURIComponent(new URL(data.uris).pathname), file);
      assert.match(data.uris, /\/Ufer%20100%25%20%231\/Shots\/wave%20%C3%A4\.png$/);
    } finally {
      await page.close();
    }
  });
});

describe('folder buttons', () => {
  async function openedPaths(action) {
    await server.toolStarts();
    await action();
    return eventually(async () => {
      const starts = await server.toolStarts();
      assert.ok(starts.length > 0, 'no tool started');
      return starts.map((args) => args.at(-1));
    });
  }

  test('each button opens its folder, made when missing', async () => {
    const { page, alerts } = await openApp(browser, server);
    try {
      const root = server.root;
      assert.deepEqual(await openedPaths(() => page.locator('#open-root-folder-btn').click()), [root]);
      assert.deepEqual(
        await openedPaths(() => page.locator('.nav-folder-btn[data-folder="locations"]').click()),
        [path.join(root, 'Locations')],
      );
      await openItem(page, 'personen', 'Arko');
      assert.deepEqual(
        await openedPaths(() => page.locator('#content-folder-btn').click()),
        [path.join(root, 'Characters', 'Arko', 'Foundation')],
      );
      await showSection(page, 'shots');
      assert.deepEqual(
        await openedPaths(() => page.locator('#content-folder-btn').click()),
        [path.join(root, 'Characters', 'Arko', 'Shots')],
      );
      await openItem(page, 'projekte', 'Vickis Erwachen');
      assert.deepEqual(
        await openedPaths(() => page.locator('#open-project-folder-btn').click()),
        [path.join(root, 'Projects', 'Vickis Erwachen')],
      );
      assert.deepEqual(
        await openedPaths(() => page.locator('.open-folder-btn[data-folder="project-videos"]').click()),
        [path.join(root, 'Projects', 'Vickis Erwachen', 'Videos')],
      );
      assert.deepEqual(alerts, []);
    } finally {
      await page.close();
    }
  });
});

describe('when the desktop tools cannot start', () => {
  let toolless;

  before(async () => {
    toolless = await startLibraryServer(LIBRARY, { tools: [] });
  });

  after(async () => {
    await toolless?.stop();
  });

  for (const [language, prefix] of [['en', 'Error opening folder: '], ['de', 'Fehler beim Öffnen des Ordners: ']]) {
    test(`${language}: a section folder button says why; the header button stays quiet`, async () => {
      const { page, alerts } = await openApp(browser, toolless, { language });
      try {
        await page.locator('#open-root-folder-btn').click();
        await page.waitForTimeout(300);
        assert.deepEqual(alerts, []);
        await openItem(page, 'personen', 'Vicki');
        await page.locator('#content-folder-btn').click();
        const alert = await nthAlert(alerts, 1);
        assert.ok(alert.startsWith(`${prefix}Failed to open folder: `), alert);
      } finally {
        await page.close();
      }
    });
  }

  test('reveal says why it failed', async () => {
    const { page, alerts } = await openApp(browser, toolless);
    try {
      await openItem(page, 'personen', 'Vicki');
      await showSection(page, 'angles');
      await page.locator('#angles-gallery .gallery-item').first().click();
      await page.locator('#lightbox-reveal').click();
      const alert = await nthAlert(alerts, 1);
      assert.ok(alert.startsWith('Error revealing file: '), alert);
    } finally {
      await page.close();
    }
  });
});
