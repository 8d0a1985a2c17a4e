import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  assetUrlFromPath,
  categoryFolderPath,
  dropTargetFolderPath,
  fileNameFromAssetUrl,
  fileUrlFromPath,
  itemFolderPath,
  profileFilePath,
  projectFolderPath,
  projectVideoPath,
} from '../../ui/library/library-paths.js';

const ROOT = '/home/ann/AI Library';
const vicki = { name: 'Vicki', type: 'personen' };
const kapella = { name: 'Raumschiff Kapella', type: 'orte' };
const erwachen = { name: 'Vickis Erwachen', type: 'projekte' };

describe('folder buttons', () => {
  const cases = [
    [vicki, 'foundation', `${ROOT}/Characters/Vicki/Foundation`],
    [vicki, 'angles', `${ROOT}/Characters/Vicki/Angles`],
    [vicki, 'shots', `${ROOT}/Characters/Vicki/Shots`],
    [kapella, 'foundation', `${ROOT}/Locations/Raumschiff Kapella/Foundation`],
    [kapella, 'shots', `${ROOT}/Locations/Raumschiff Kapella/Shots`],
    [erwachen, 'project-shots', `${ROOT}/Projects/Vickis Erwachen/Shots`],
    [erwachen, 'project-videos', `${ROOT}/Projects/Vickis Erwachen/Videos`],
    [vicki, 'voice', null],
    [vicki, 'projects', null],
  ];
  for (const [item, folderType, expected] of cases) {
    test(`${item.name}, ${folderType}`, () => {
      assert.equal(itemFolderPath(ROOT, item, folderType), expected);
    });
  }

  test('tab folder buttons name the category folders, and nothing else', () => {
    assert.equal(categoryFolderPath(ROOT, 'characters'), `${ROOT}/Characters`);
    assert.equal(categoryFolderPath(ROOT, 'locations'), `${ROOT}/Locations`);
    assert.equal(categoryFolderPath(ROOT, 'projects'), `${ROOT}/Projects`);
    assert.equal(categoryFolderPath(ROOT, 'personen'), null);
    assert.equal(categoryFolderPath(ROOT, 'constructor'), null);
  });

  test('the project folder', () => {
    assert.equal(projectFolderPath(ROOT, 'Vickis Erwachen'), `${ROOT}/Projects/Vickis Erwachen`);
  });
});

describe('drop targets', () => {
  test('only the three galleries take drops', () => {
    assert.equal(dropTargetFolderPath(ROOT, vicki, 'angles'), `${ROOT}/Characters/Vicki/Angles`);
    assert.equal(dropTargetFolderPath(ROOT, kapella, 'shots'), `${ROOT}/Locations/Raumschiff Kapella/Shots`);
    assert.equal(dropTargetFolderPath(ROOT, erwachen, 'project-shots'), `${ROOT}/Projects/Vickis Erwachen/Shots`);
    assert.equal(dropTargetFolderPath(ROOT, vicki, 'foundation'), null);
    assert.equal(dropTargetFolderPath(ROOT, erwachen, 'project-videos'), null);
  });
});

describe('the profile file', () => {
  test('lies in the Foundation folder of a character or location', () => {
    assert.equal(profileFilePath(ROOT, vicki), `${ROOT}/Characters/Vicki/Foundation/_profile.txt`);
    assert.equal(profileFilePath(ROOT, kapella), `${ROOT}/Locations/Raumschiff Kapella/Foundation/_profile.txt`);
  });
});

describe('file URLs for dragging out', () => {
  const cases = [
    ['/Users/a b/img.png', 'file:///Users/a%20b/img.png'],
    ['/lib/Überblick/ä.jpg', 'file:///lib/%C3%9Cberblick/%C3%A4.jpg'],
    ['/lib/50%#?.png', 'file:///lib/50%25%23%3F.png'],
    ['/lib/a-b_c.~d.png', 'file:///lib/a-b_c.~d.png'],
  ];
  for (const [path, expected] of cases) {
    test(path, () => {
      assert.equal(fileUrlFromPath(path), expected);
      assert.equal(decodeURIComponent(new URL(expected).pathname), path);
    });
  }
});

describe('asset URLs built in the page', () => {
  const cases = [
    // [path, asset URL as the scan writes it, file name, why]
    ['/lib/Projects/Film/Videos/intro.webm', 'asset://localhost/%2Flib%2FProjects%2FFilm%2FVideos%2Fintro.webm', 'intro.webm', 'plain'],
    ['/AI Library/Zoë/take #1 (100%).wav', 'asset://localhost/%2FAI%20Library%2FZo%C3%AB%2Ftake%20%231%20%28100%25%29.wav', 'take #1 (100%).wav', 'blanks, #, %, parentheses and a non-ASCII letter'],
    ['/a/~x-y_z.mp4', 'asset://localhost/%2Fa%2F~x-y_z.mp4', '~x-y_z.mp4', 'unreserved characters stay'],
  ];
  for (const [path, url, name, why] of cases) {
    test(why, () => {
      assert.equal(assetUrlFromPath(path), url);
      assert.equal(fileNameFromAssetUrl(url), name);
    });
  }

  test('a project video is found below the project folder', () => {
    assert.equal(projectVideoPath('/lib', 'Film Noir', 'a.mov'), '/lib/Projects/Film Noir/Videos/a.mov');
  });

  test('what is not an asset URL has no file name', () => {
    assert.equal(fileNameFromAssetUrl('/asset/%2Fa.png'), '');
    assert.equal(fileNameFromAssetUrl(null), '');
  });
});
