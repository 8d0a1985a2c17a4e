// Keeps only the items near the visible part of a long list in the document.
// The content element gets the length of the whole list, so the scroll bar
// and the scroll position mean what they would with every item present; the
// items near the view are placed absolutely inside it and removed again when
// they leave. Items still in place are never moved or redrawn, and the item
// holding the keyboard focus stays until the focus leaves it, so scrolling
// never throws the focus away. Per scroll frame the work depends only on how
// many items are near the view, never on the length of the list. A list longer
// than a browser can lay out is shown compressed (see grid-layout.js).

import {
  contentLength,
  itemOffset,
  overscanLinesFor,
  shownLength,
  shownStart,
  virtualStart,
  windowRange,
} from './grid-layout.js';

export class WindowedList {
  // scroller: the element that scrolls; content: the element inside it that
  //   holds the items (position: relative);
  // axis: 'vertical' (lines of `columns` items) or 'horizontal' (one line);
  // geometry(width): { columns, itemWidth, itemHeight, gap } for the content's
  //   width (0 while hidden);
  // createItem(index, geometry): a new element for the item.
  constructor({ scroller, content, axis = 'vertical', geometry, createItem }) {
    this.scroller = scroller;
    this.content = content;
    this.axis = axis;
    this.geometryFor = geometry;
    this.createItem = createItem;
    this.count = 0;
    this.rendered = new Map();
    this.layout = null;
    this.lastWidth = 0;
    this.range = { first: 0, end: 0 };
    this.lastStretch = { start: 0, extent: 0 };
    this.realLength = 0;
    // How far the shown content is behind the list's own positions (only a
    // list compressed to fit a browser's limits has a shift).
    this.shift = 0;

    this.onScroll = () => this.update();
    scroller.addEventListener('scroll', this.onScroll, { passive: true });
    // An item kept only for its focus goes once the focus has left it.
    content.addEventListener('focusout', () => queueMicrotask(() => this.update()));
    this.resizeObserver = typeof ResizeObserver === 'function' ? new ResizeObserver(() => this.refresh()) : null;
    this.resizeObserver?.observe(content);
    this.resizeObserver?.observe(scroller);
  }

  // Shows a list of `count` items from scratch: every element is made anew.
  reset(count) {
    this.count = count;
    this.clear();
    this.refresh();
  }

  // Shows a list of `count` items that shares some with the last one: the
  // elements for which keep(index) holds stand for the same item at the same
  // place and stay as they are; the others are made anew.
  resize(count, keep) {
    this.count = count;
    for (const [index, element] of this.rendered) {
      if (!keep(index)) {
        element.remove();
        this.rendered.delete(index);
      }
    }
    this.refresh();
  }

  // Re-creates the elements in place (after their look depends on a new
  // geometry); the focus stays with its index.
  rebuild() {
    const focused = this.focusedIndex();
    this.clear();
    this.update();
    if (focused !== null) {
      this.element(focused)?.focus({ preventScroll: true });
    }
  }

  clear() {
    for (const element of this.rendered.values()) {
      element.remove();
    }
    this.rendered.clear();
    this.range = { first: 0, end: 0 };
  }

  // The content's width or the scroller's size changed (or it was shown again).
  refresh() {
    const width = this.content.clientWidth;
    if (width > 0) {
      this.lastWidth = width;
    }
    this.layout = this.geometryFor(this.lastWidth);
    const { columns, itemWidth, itemHeight, gap } = this.layout;
    const mainLength = this.axis === 'vertical' ? itemHeight : itemWidth;
    this.realLength = contentLength(this.count, columns, mainLength, gap);
    const length = shownLength(this.realLength);
    if (this.axis === 'vertical') {
      this.content.style.height = `${length}px`;
    } else {
      this.content.style.width = `${length}px`;
    }
    for (const [index, element] of this.rendered) {
      this.place(element, index);
    }
    this.update();
  }

  offsetOf(index) {
    const { columns, itemWidth, itemHeight, gap } = this.layout;
    const vertical = this.axis === 'vertical';
    return itemOffset(index, {
      columns,
      itemLength: vertical ? itemHeight : itemWidth,
      crossLength: vertical ? itemWidth : itemHeight,
      gap,
    });
  }

  place(element, index) {
    const { main: listMain, cross } = this.offsetOf(index);
    const vertical = this.axis === 'vertical';
    // An item kept far from the view (it holds the focus) must not reach past
    // the end of a compressed list's content.
    const itemLength = vertical ? this.layout.itemHeight : this.layout.itemWidth;
    const main = Math.max(0, Math.min(listMain - this.shift, shownLength(this.realLength) - itemLength));
    element.style.top = `${vertical ? main : cross}px`;
    element.style.left = `${vertical ? cross : main}px`;
    element.style.width = `${this.layout.itemWidth}px`;
    element.style.height = `${this.layout.itemHeight}px`;
  }

  // Where the list starts inside the scroller's scrolled content, and how
  // much of it the scroller shows. A hidden list (its view is not shown)
  // keeps the stretch it last showed, so it is drawn for the place it comes
  // back to.
  visibleStretch() {
    if (this.content.getClientRects().length === 0) {
      return this.lastStretch;
    }
    const vertical = this.axis === 'vertical';
    const contentBox = this.content.getBoundingClientRect();
    const scrollerBox = this.scroller.getBoundingClientRect();
    const scrolled = vertical ? this.scroller.scrollTop : this.scroller.scrollLeft;
    const listStart = (vertical ? contentBox.top - scrollerBox.top : contentBox.left - scrollerBox.left) + scrolled;
    this.lastStretch = {
      start: scrolled - listStart,
      extent: vertical ? this.scroller.clientHeight : this.scroller.clientWidth,
    };
    return this.lastStretch;
  }

  // Brings the items near the view into the document and takes the others out.
  update() {
    if (!this.layout) {
      return;
    }
    const { columns, itemWidth, itemHeight, gap } = this.layout;
    const itemLength = this.axis === 'vertical' ? itemHeight : itemWidth;
    const { start, extent } = this.visibleStretch();
    const listStart = virtualStart(start, this.realLength, extent);
    const shift = listStart - start;
    if (shift !== this.shift) {
      this.shift = shift;
      for (const [index, element] of this.rendered) {
        this.place(element, index);
      }
    }
    const range = windowRange({
      count: this.count,
      columns,
      itemLength,
      gap,
      start: listStart,
      extent: extent > 0 ? extent : itemLength,
      overscanLines: overscanLinesFor(extent, itemLength, gap),
    });
    const focused = this.focusedIndex();
    for (const [index, element] of this.rendered) {
      if ((index < range.first || index >= range.end) && index !== focused) {
        element.remove();
        this.rendered.delete(index);
      }
    }
    for (let index = range.first; index < range.end; index += 1) {
      if (!this.rendered.has(index)) {
        this.insert(index);
      }
    }
    this.range = range;
  }

  // Items stay in document order, so Tab moves through them in list order.
  insert(index) {
    const element = this.createItem(index, this.layout);
    element.dataset.index = String(index);
    this.place(element, index);
    let before = null;
    for (const [renderedIndex, renderedElement] of this.rendered) {
      if (renderedIndex > index && (before === null || renderedIndex < Number(before.dataset.index))) {
        before = renderedElement;
      }
    }
    this.content.insertBefore(element, before);
    this.rendered.set(index, element);
    return element;
  }

  focusedIndex() {
    const active = globalThis.document?.activeElement;
    if (!active || !this.content.contains(active)) {
      return null;
    }
    for (const [index, element] of this.rendered) {
      if (element.contains(active)) {
        return index;
      }
    }
    return null;
  }

  element(index) {
    return this.rendered.get(index) ?? null;
  }

  // Scrolls just enough for the item to be seen, and makes sure it exists.
  reveal(index) {
    if (!this.layout || index < 0 || index >= this.count) {
      return null;
    }
    const { itemWidth, itemHeight } = this.layout;
    const vertical = this.axis === 'vertical';
    const itemLength = vertical ? itemHeight : itemWidth;
    const { start, extent } = this.visibleStretch();
    const listStart = virtualStart(start, this.realLength, extent);
    const { main } = this.offsetOf(index);
    let target = listStart;
    if (main < listStart) {
      target = main;
    } else if (main + itemLength > listStart + extent) {
      target = main + itemLength - extent;
    }
    const delta = shownStart(target, this.realLength, extent) - start;
    if (delta !== 0) {
      if (vertical) {
        this.scroller.scrollTop += delta;
      } else {
        this.scroller.scrollLeft += delta;
      }
    }
    this.update();
    return this.element(index) ?? this.insert(index);
  }

  renderedCount() {
    return this.rendered.size;
  }
}
