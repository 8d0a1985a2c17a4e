// The arithmetic of windowed lists and grids: how many columns fit, where the
// item with a given index sits, how long the whole list is, and which indices
// lie near the visible part. Only those are kept in the document, so a
// library of any size costs the same per frame. Pure: no DOM, runs under node.
//
// Along the scrolling axis ("main") items form lines of `columns` items; a
// strip that scrolls sideways is one item per line.

// The same rule as CSS `repeat(auto-fill, minmax(min, 1fr))`.
export function columnsFor(width, minItemWidth, gap) {
  if (!(width > 0) || !(minItemWidth > 0)) {
    return 1;
  }
  return Math.max(1, Math.floor((width + gap) / (minItemWidth + gap)));
}

// The width each of `columns` items gets when they share `width`.
export function itemWidthFor(width, columns, gap) {
  return Math.max(0, (width - gap * (columns - 1)) / columns);
}

export function lineCount(count, columns) {
  return count > 0 ? Math.ceil(count / columns) : 0;
}

// The length of the whole list along its scrolling axis.
export function contentLength(count, columns, itemLength, gap) {
  const lines = lineCount(count, columns);
  return lines > 0 ? lines * itemLength + (lines - 1) * gap : 0;
}

// Where an item's box starts, along the scrolling axis (main) and across it.
export function itemOffset(index, { columns, itemLength, crossLength, gap }) {
  const line = Math.floor(index / columns);
  const column = index % columns;
  return { main: line * (itemLength + gap), cross: column * (crossLength + gap) };
}

// The indices [first, end) to keep in the document: the lines that meet the
// visible stretch [start, start + extent) and `overscanLines` lines on either
// side. `start` is the scroll position measured from the list's own start.
export function windowRange({ count, columns, itemLength, gap, start, extent, overscanLines = 0 }) {
  const lines = lineCount(count, columns);
  const stride = itemLength + gap;
  if (lines === 0 || !(stride > 0)) {
    return { first: 0, end: 0 };
  }
  const lastLine = lines - 1;
  const firstVisible = Math.floor(Math.max(0, start) / stride);
  const lastVisible = Math.floor(Math.max(0, start + Math.max(0, extent) - 1) / stride);
  const firstLine = Math.max(0, Math.min(lastLine, firstVisible) - overscanLines);
  const endLine = Math.min(lastLine, lastVisible + overscanLines) + 1;
  return { first: firstLine * columns, end: Math.min(count, endLine * columns) };
}

// About one screen of lines before and after the visible ones.
export function overscanLinesFor(extent, itemLength, gap) {
  const stride = itemLength + gap;
  return stride > 0 ? Math.max(1, Math.ceil(extent / stride)) : 1;
}

// The index keyboard navigation moves to from `index`, or null for keys it
// leaves alone. Arrows move by one item or one line and stop at the ends;
// Page Up and Page Down move by `pageLines` lines (a screenful), keeping the
// column as far as the list reaches.
export function neighbourIndex(index, key, columns, count, pageLines = 1) {
  if (count <= 0) {
    return null;
  }
  if (key === 'PageUp' || key === 'PageDown') {
    return pageIndex(index, key === 'PageDown' ? 1 : -1, columns, count, Math.max(1, Math.floor(pageLines)));
  }
  const moves = {
    ArrowLeft: -1,
    ArrowRight: 1,
    ArrowUp: -columns,
    ArrowDown: columns,
  };
  if (key === 'Home') {
    return 0;
  }
  if (key === 'End') {
    return count - 1;
  }
  if (!(key in moves)) {
    return null;
  }
  const target = index + moves[key];
  if (target < 0) {
    return key === 'ArrowUp' ? index : 0;
  }
  if (target >= count) {
    // Down from a line above a shorter last line lands on the last item.
    return key === 'ArrowDown' && lineCount(count, columns) - 1 > Math.floor(index / columns) ? count - 1 : index;
  }
  return target;
}

function pageIndex(index, direction, columns, count, lines) {
  const line = Math.floor(index / columns);
  const column = index % columns;
  const lastLine = lineCount(count, columns) - 1;
  const targetLine = Math.max(0, Math.min(lastLine, line + direction * lines));
  // The last line may be too short for this column: then its last item.
  return Math.min(targetLine * columns + column, count - 1);
}

// Browsers cannot lay out an element much taller than 33 million pixels, so a
// list longer than this is shown compressed: its content element gets this
// length, and the scroll position is stretched onto the whole list.
export const MAX_CONTENT_LENGTH = 15_000_000;

export function shownLength(realLength) {
  return Math.min(realLength, MAX_CONTENT_LENGTH);
}

// Where in the whole list a scroll position of the shown content lies: the
// first screen and the last screen line up exactly, everything between is
// spread evenly.
export function virtualStart(start, realLength, extent) {
  const shown = shownLength(realLength);
  if (realLength <= shown || shown <= extent || start <= 0) {
    return start;
  }
  return (Math.min(start, shown - extent) * (realLength - extent)) / (shown - extent);
}

// The reverse: the scroll position of the shown content for a place in the list.
export function shownStart(virtual, realLength, extent) {
  const shown = shownLength(realLength);
  if (realLength <= shown || shown <= extent || virtual <= 0) {
    return virtual;
  }
  return (virtual * (shown - extent)) / (realLength - extent);
}

// The items of a vertical grid a rectangle touches (a rubber band drawn with
// the pointer), in list order. The band is in list positions: x across from
// the content's left edge, y along from the list's start; edges may run past
// either end. Gaps between items belong to no item.
export function indicesInBand({ columns, itemWidth, itemHeight, gap, count }, { left, top, right, bottom }) {
  const lines = lineCount(count, columns);
  const rowStride = itemHeight + gap;
  const columnStride = itemWidth + gap;
  if (lines === 0 || !(rowStride > 0) || !(columnStride > 0) || right <= left || bottom <= top) {
    return [];
  }
  const touched = (start, end, stride, length, last) => {
    const found = [];
    for (let at = Math.max(0, Math.floor(start / stride)); at <= Math.min(last, Math.floor(end / stride)); at += 1) {
      if (at * stride < end && at * stride + length > start) {
        found.push(at);
      }
    }
    return found;
  };
  const rows = touched(top, bottom, rowStride, itemHeight, lines - 1);
  const cells = touched(left, right, columnStride, itemWidth, columns - 1);
  const indices = [];
  for (const row of rows) {
    for (const column of cells) {
      const index = row * columns + column;
      if (index < count) {
        indices.push(index);
      }
    }
  }
  return indices;
}
