import assert from 'node:assert/strict';
import { describe, it } from 'node:test';

import { keyedByFolder, libraryKeyedByFolder, memberNames, shownName } from '../../ui/library/item-identity.js';
import { findMember, findRelatedProjects, heroesByName } from '../../ui/library/library-model.js';
import { cardMarkup } from '../../ui/shared/markup.js';

describe('an item is keyed by its folder', () => {
  it('takes the folder as the key and keeps the record name to show', () => {
    const cases = [
      { scanned: { name: 'Ann', shots: [] }, key: 'Ann', shown: 'Ann', members: ['Ann'] },
      { scanned: { name: 'Ann', folder: 'Ann' }, key: 'Ann', shown: 'Ann', members: ['Ann'] },
      { scanned: { name: 'Vicki', folder: 'Vicky', shots: ['s'] }, key: 'Vicky', shown: 'Vicki', members: ['Vicky', 'Vicki'] },
    ];
    for (const { scanned, key, shown, members } of cases) {
      const item = keyedByFolder(scanned);
      assert.equal(item.name, key);
      assert.equal(shownName(item), shown);
      assert.deepEqual(memberNames(item), members);
      assert.equal('folder' in item, false);
      assert.deepEqual(item.shots, scanned.shots);
    }
  });

  it('keys a whole scan, leaving what is not a list alone', () => {
    const data = libraryKeyedByFolder({
      personen: [{ name: 'Vicki', folder: 'Vicky' }], orte: [{ name: 'Mill' }], projekte: 'odd',
    });
    assert.deepEqual(data, { personen: [{ name: 'Vicky', recordName: 'Vicki' }], orte: [{ name: 'Mill' }], projekte: 'odd' });
  });

  it('projects find a member by its folder or by the name its record still carries', () => {
    const people = [{ name: 'Vicky', recordName: 'Vicki', heroImage: 'v' }, { name: 'Bo', heroImage: 'b' }];
    const projects = [
      { name: 'Old', personen: ['Vicki'] }, { name: 'New', personen: ['Vicky'] }, { name: 'Other', personen: ['Bo'] },
    ];
    assert.deepEqual(findRelatedProjects(projects, people[0], 'personen').map((project) => project.name), ['Old', 'New']);
    assert.equal(findMember(people, 'Vicki'), people[0]);
    assert.equal(findMember(people, 'Vicky'), people[0]);
    assert.equal(findMember(people, 'Nobody'), null);
    assert.deepEqual([...heroesByName(people)], [['Vicky', 'v'], ['Vicki', 'v'], ['Bo', 'b']]);
  });

  it('a card shows the record name, marked with a tooltip naming the folder only when the two differ', () => {
    const src = (url) => url;
    assert.match(cardMarkup({ name: 'Ann' }, src), /<h3 class="card-title"><span class="card-title-head">Ann<\/span><span class="card-title-tail"><\/span><\/h3>/);
    const markup = cardMarkup({ name: '<b>"x"', recordName: 'A & B' }, src);
    assert.match(markup, /data-name="&lt;b&gt;&quot;x&quot;"/);
    assert.match(markup, /<h3 class="card-title folder-differs" title="[^"<>]*&lt;b&gt;&quot;x&quot;[^"<>]*"><span class="card-title-head">A &amp;<\/span><span class="card-title-tail"> B<\/span><\/h3>/);
  });
});
