// Picking cards by dragging a rectangle over them from the grid's empty space,
// as in a file manager: a plain drag picks what it touches, with Ctrl, Cmd or
// Shift it adds to what was picked before. The band lives in list positions,
// so the wheel may scroll the grid while dragging and the cards it reaches
// through the windowed grid are picked although their elements came later.
// The arithmetic is indicesInBand in grid-layout.js.

import { indicesInBand } from '../grid/grid-layout.js';

// Below this a press and release is a click on the background, not a band.
const DRAG_THRESHOLD = 4;
// Near the scroller's top or bottom edge the grid scrolls on while dragging.
const EDGE = 32;

// grid: the WindowedList of the cards; count(): how many of its items are
// cards (the new-item card at the end is not picked); onStart(adding): a band
// begins, adding to the earlier pick or replacing it; onBand(indices): the
// indices it touches now.
export function attachRubberBand({ grid, count, onStart, onBand }) {
  const { scroller, content } = grid;
  let drag = null;

  const listPoint = (clientX, clientY) => {
    const box = content.getBoundingClientRect();
    return { x: clientX - box.left, y: clientY - box.top + grid.shift };
  };

  const draw = () => {
    const point = listPoint(drag.clientX, drag.clientY);
    const band = {
      left: Math.min(drag.origin.x, point.x),
      right: Math.max(drag.origin.x, point.x),
      top: Math.min(drag.origin.y, point.y),
      bottom: Math.max(drag.origin.y, point.y),
    };
    if (!drag.element) {
      if (band.right - band.left < DRAG_THRESHOLD && band.bottom - band.top < DRAG_THRESHOLD) {
        return;
      }
      drag.element = document.createElement('div');
      drag.element.className = 'rubber-band';
      drag.element.setAttribute('aria-hidden', 'true');
      content.append(drag.element);
      onStart(drag.adding);
    }
    Object.assign(drag.element.style, {
      left: `${band.left}px`,
      top: `${band.top - grid.shift}px`,
      width: `${band.right - band.left}px`,
      height: `${band.bottom - band.top}px`,
    });
    onBand(indicesInBand({ ...grid.layout, count: count() }, band));
  };

  const finish = () => {
    drag?.element?.remove();
    drag = null;
  };

  scroller.addEventListener('pointerdown', (event) => {
    // Only from the background: a card, a control or a text keeps its own press.
    if (event.button !== 0 || event.pointerType === 'touch' || !grid.layout) {
      return;
    }
    if (event.target !== content && event.target !== scroller) {
      return;
    }
    if (content.getClientRects().length === 0) {
      return;
    }
    // The scroll bar is the scroller's too, and keeps its own drag.
    const box = scroller.getBoundingClientRect();
    if (event.clientX - box.left >= scroller.clientLeft + scroller.clientWidth) {
      return;
    }
    drag = {
      origin: listPoint(event.clientX, event.clientY),
      clientX: event.clientX,
      clientY: event.clientY,
      adding: event.ctrlKey || event.metaKey || event.shiftKey,
      element: null,
    };
    scroller.setPointerCapture?.(event.pointerId);
    // No text selection while dragging.
    event.preventDefault();
  });
  scroller.addEventListener('pointermove', (event) => {
    if (!drag) {
      return;
    }
    drag.clientX = event.clientX;
    drag.clientY = event.clientY;
    const box = scroller.getBoundingClientRect();
    if (!drag.element) {
      draw();
      return;
    }
    if (event.clientY > box.bottom - EDGE) {
      scroller.scrollTop += Math.min(EDGE, event.clientY - (box.bottom - EDGE));
    } else if (event.clientY < box.top + EDGE) {
      scroller.scrollTop -= Math.min(EDGE, box.top + EDGE - event.clientY);
    }
    draw();
  });
  // The wheel moves the grid under a band held still.
  scroller.addEventListener('scroll', () => drag && draw(), { passive: true });
  scroller.addEventListener('pointerup', finish);
  scroller.addEventListener('pointercancel', finish);
  scroller.addEventListener('lostpointercapture', finish);
}
