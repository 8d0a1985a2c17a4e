// The arithmetic behind the windowed cards grid, thumbnail strip and name
// lists: columns as CSS auto-fill makes them, positions, the full length, and
// which indices are kept near the view, for small lists and very long ones.
import { describe, test } from 'node:test';
import assert from 'node:assert/strict';

import {
  columnsFor,
  contentLength,
  indicesInBand,
  itemOffset,
  itemWidthFor,
  MAX_CONTENT_LENGTH,
  neighbourIndex,
  overscanLinesFor,
  shownLength,
  shownStart,
  virtualStart,
  windowRange,
} from '../../../ui/grid/grid-layout.js';

describe('columns and positions', () => {
  test('columns follow the auto-fill rule for a minimum width and a gap', () => {
    const cases = [
      // width, min, gap, columns
      [1136, 250, 24, 4],
      [1072, 250, 24, 4],
      [1071, 250, 24, 3],
      [524, 250, 24, 2],
      [523, 250, 24, 1],
      [100, 250, 24, 1],
      [0, 250, 24, 1],
      [50, 50, 8, 1],
    ];
    for (const [width, min, gap, columns] of cases) {
      assert.equal(columnsFor(width, min, gap), columns, `${width}px`);
    }
  });

  test('items share the width left after the gaps, and sit line by line', () => {
    assert.equal(itemWidthFor(1136, 4, 24), 266);
    const geometry = { columns: 4, itemLength: 300, crossLength: 266, gap: 24 };
    assert.deepEqual(itemOffset(0, geometry), { main: 0, cross: 0 });
    assert.deepEqual(itemOffset(3, geometry), { main: 0, cross: 870 });
    assert.deepEqual(itemOffset(4, geometry), { main: 324, cross: 0 });
    assert.deepEqual(itemOffset(9999, geometry), { main: 2499 * 324, cross: 870 });
  });

  test('the full length counts whole lines, with gaps only between them', () => {
    assert.equal(contentLength(0, 4, 300, 24), 0);
    assert.equal(contentLength(1, 4, 300, 24), 300);
    assert.equal(contentLength(4, 4, 300, 24), 300);
    assert.equal(contentLength(5, 4, 300, 24), 624);
    assert.equal(contentLength(100001, 4, 300, 24), 25001 * 324 - 24);
  });
});

describe('the window of items kept in the document', () => {
  const grid = { columns: 4, itemLength: 300, gap: 24 };

  test('the visible lines and the overscan on either side, clipped to the list', () => {
    const cases = [
      // count, start, extent, overscan -> [first, end)
      [10001, 0, 800, 0, [0, 12]],
      [10001, 0, 800, 3, [0, 24]],
      [10001, 324 * 100, 800, 0, [400, 412]],
      [10001, 324 * 100 + 10, 800, 3, [388, 424]],
      // the end: the last line holds only the 10,001st item
      [10001, 324 * 2500 - 800 + 300, 800, 3, [9980, 10001]],
      [3, 0, 800, 3, [0, 3]],
      [0, 0, 800, 3, [0, 0]],
      // scrolled above the list (it starts lower in the scroller)
      [10001, -500, 800, 0, [0, 4]],
      // scrolled past its end: the last lines stay
      [10001, 10_000_000, 800, 1, [9996, 10001]],
    ];
    for (const [count, start, extent, overscanLines, expected] of cases) {
      const { first, end } = windowRange({ ...grid, count, start, extent, overscanLines });
      assert.deepEqual([first, end], expected, `${count} items from ${start}`);
    }
  });

  test('a line that only touches the edge of the view is not counted as seen', () => {
    assert.deepEqual(windowRange({ ...grid, count: 100, start: 324, extent: 324, overscanLines: 0 }), { first: 4, end: 8 });
  });

  test('the window stays a few screens long, however long the list', () => {
    for (const count of [1000, 100_000, 1_000_000]) {
      const overscanLines = overscanLinesFor(800, 300, 24);
      const start = contentLength(count, 4, 300, 24) / 2;
      const { first, end } = windowRange({ ...grid, count, start, extent: 800, overscanLines });
      assert.ok(end - first <= 4 * (3 * overscanLines + 1), `${count}: ${end - first} items`);
      assert.ok(first % 4 === 0, 'whole lines');
    }
  });

  test('a sideways strip is one item per line', () => {
    const strip = { count: 5000, columns: 1, itemLength: 50, gap: 8, extent: 580, overscanLines: 0 };
    assert.deepEqual(windowRange({ ...strip, start: 58 * 4000 }), { first: 4000, end: 4010 });
  });
});

describe('lists longer than a browser can lay out', () => {
  const extent = 800;

  test('a list that fits is shown as it is', () => {
    const length = 8_000_000;
    assert.equal(shownLength(length), length);
    for (const start of [0, 1234.5, length - extent]) {
      assert.equal(virtualStart(start, length, extent), start);
      assert.equal(shownStart(start, length, extent), start);
    }
  });

  test('a longer one is compressed; its first and last screens line up exactly', () => {
    // 100,000 cards in one column of 400px rows.
    const length = 100_000 * 424 - 24;
    const shown = shownLength(length);
    assert.equal(shown, MAX_CONTENT_LENGTH);
    assert.equal(virtualStart(0, length, extent), 0);
    assert.equal(virtualStart(shown - extent, length, extent), length - extent);
    const middle = virtualStart((shown - extent) / 2, length, extent);
    assert.equal(middle, (length - extent) / 2);
    for (const place of [0, 1, 424 * 5000, length / 3, length - extent]) {
      assert.ok(Math.abs(virtualStart(shownStart(place, length, extent), length, extent) - place) < 1e-6, `${place}`);
    }
  });
});

describe('keyboard moves between cards', () => {
  test('arrows move by one card or one line and stop at the ends', () => {
    // 4 columns, 10 cards: the last line holds 8 and 9.
    const cases = [
      [5, 'ArrowRight', 6],
      [5, 'ArrowLeft', 4],
      [5, 'ArrowDown', 9],
      [5, 'ArrowUp', 1],
      [1, 'ArrowUp', 1],
      [0, 'ArrowLeft', 0],
      [9, 'ArrowRight', 9],
      [6, 'ArrowDown', 9],
      [9, 'ArrowDown', 9],
      [8, 'Home', 0],
      [2, 'End', 9],
      [5, 'Enter', null],
      [5, 'a', null],
    ];
    for (const [index, key, expected] of cases) {
      assert.equal(neighbourIndex(index, key, 4, 10), expected, `${key} from ${index}`);
    }
    assert.equal(neighbourIndex(0, 'ArrowDown', 4, 0), null);
  });

  test('Page Up and Page Down move by a screenful of lines in the same column', () => {
    // 4 columns, 22 cards, 2 lines to a screen: the last line holds 20 and 21.
    const cases = [
      [1, 'PageDown', 2, 9],
      [9, 'PageDown', 2, 17],
      [17, 'PageDown', 2, 21],
      [13, 'PageDown', 2, 21],
      [21, 'PageDown', 2, 21],
      [17, 'PageUp', 2, 9],
      [6, 'PageUp', 2, 2],
      [2, 'PageUp', 2, 2],
      [5, 'PageDown', 0, 9],
      [5, 'PageDown', 1.7, 9],
      [5, 'PageDown', 100, 21],
    ];
    for (const [index, key, lines, expected] of cases) {
      assert.equal(neighbourIndex(index, key, 4, 22, lines), expected, `${key} by ${lines} from ${index}`);
    }
  });
});

describe('the cards a rubber band touches', () => {
  // Four columns of 100 x 80 with 10 between them; 10 items, so the last line holds two.
  const grid = { columns: 4, itemWidth: 100, itemHeight: 80, gap: 10, count: 10 };
  test('items the rectangle meets, in list order; gaps and space past the end meet none', () => {
    const cases = [
      // band, indices
      [{ left: 5, top: 5, right: 15, bottom: 15 }, [0]],
      [{ left: 50, top: 50, right: 150, bottom: 120 }, [0, 1, 4, 5]],
      // Inside the gap between the first two columns and lines: nothing.
      [{ left: 101, top: 81, right: 109, bottom: 89 }, []],
      // Touching an edge exactly does not count; one pixel past it does.
      [{ left: 100, top: 0, right: 110, bottom: 10 }, []],
      [{ left: 99, top: 0, right: 111, bottom: 10 }, [0, 1]],
      // The last line is short: its empty cells are not items.
      [{ left: 0, top: 200, right: 440, bottom: 260 }, [8, 9]],
      // Far past the ends and to the left of the first column.
      [{ left: -50, top: -50, right: 5000, bottom: 5000 }, [0, 1, 2, 3, 4, 5, 6, 7, 8, 9]],
      [{ left: 0, top: 300, right: 400, bottom: 400 }, []],
      // Empty or reversed rectangles.
      [{ left: 10, top: 10, right: 10, bottom: 50 }, []],
      [{ left: 50, top: 50, right: 10, bottom: 10 }, []],
    ];
    for (const [band, expected] of cases) {
      assert.deepEqual(indicesInBand(grid, band), expected, JSON.stringify(band));
    }
    assert.deepEqual(indicesInBand({ ...grid, count: 0 }, { left: 0, top: 0, right: 500, bottom: 500 }), []);
  });
});
