import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  categoryFolderPath,
  dropTargetFolderPath,
  fileUrlFromPath,
  itemFolderPath,
  profileFilePath,
  projectFolderPath,
} from '../../ui/library-paths.js';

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
