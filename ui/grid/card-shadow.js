// The cards' soft shadow (the style sheet's --shadow around a --radius-lg card), painted from
// a small image made once at start instead of blurred afresh for every card on every frame.
// A browser painting on the CPU (the desktop window without a GPU) blurs each card's shadow
// again whenever the cards repaint: a search keystroke spent more of its time on those blurs
// than on anything else. The image is the same shadow drawn once on a canvas, framed around
// each card as a border image reaching outside it (border-image-outset), so it takes no room
// and is not clipped by the card. Where no canvas can draw it the cards keep their box-shadow.

// "0 2px 8px rgba(0, 0, 0, 0.1)" → { x, y, blur, spread, color }; null for anything else
// (several shadows, inset, units other than px).
export function parseShadow(text) {
  const value = String(text ?? '').trim();
  // A comma outside parentheses separates shadows.
  if (value === '' || /,(?![^(]*\))/.test(value)) {
    return null;
  }
  const lengths = [];
  let color = null;
  for (const part of value.match(/[a-z-]+\([^)]*\)|[^\s]+/gi)) {
    if (/^-?(\d+\.?\d*|\.\d+)(px)?$/.test(part)) {
      lengths.push(Number.parseFloat(part));
    } else if (color === null && !/^inset$/i.test(part) && !/^-?[\d.]/.test(part) && !/^var\(/i.test(part)) {
      color = part;
    } else {
      return null;
    }
  }
  const [x, y, blur = 0, spread = 0] = lengths;
  if (lengths.length < 2 || lengths.length > 4 || color === null || blur < 0) {
    return null;
  }
  return { x, y, blur, spread, color };
}

// Where the shadow image's parts lie, in CSS pixels: `outset`, how far the shadow reaches past
// the card's edge; `slice`, the width of each edge part measured from the image's edge (the
// shadow's reach, the corner's radius and the blur's reach inwards, so the part between two
// corners is the same all along an edge and can be stretched); `size`, the square image's side.
// A blur reaches three standard deviations, each half the blur radius.
export function shadowImageGeometry(shadow, radius) {
  const reach = 1.5 * shadow.blur + Math.max(0, shadow.spread);
  const outset = Math.ceil(reach + Math.max(Math.abs(shadow.x), Math.abs(shadow.y)));
  const slice = outset + Math.ceil(radius + reach);
  return { outset, slice, size: 2 * slice + 2 };
}

// The CSS border-image value for an image made at `pixelRatio` image pixels per CSS pixel.
export function shadowBorderImage(url, geometry, pixelRatio) {
  const { outset, slice } = geometry;
  return `url("${url}") ${Math.round(slice * pixelRatio)} / ${slice}px / ${outset}px stretch`;
}

function drawShadowImage(shadow, radius, geometry, pixelRatio) {
  const canvas = document.createElement('canvas');
  canvas.width = Math.round(geometry.size * pixelRatio);
  canvas.height = canvas.width;
  const context = canvas.getContext('2d');
  if (!context || typeof context.roundRect !== 'function') {
    return null;
  }
  context.scale(pixelRatio, pixelRatio);
  const inner = geometry.size - 2 * geometry.outset;
  const spread = shadow.spread;
  // The card is drawn far off the canvas and only its shadow lands on it; shadow offsets and
  // blur are in canvas pixels, untouched by the scale.
  const away = geometry.size * 4;
  context.shadowColor = shadow.color;
  context.shadowBlur = shadow.blur * pixelRatio;
  context.shadowOffsetX = (shadow.x + away) * pixelRatio;
  context.shadowOffsetY = shadow.y * pixelRatio;
  context.fillStyle = '#000';
  context.beginPath();
  context.roundRect(geometry.outset - spread - away, geometry.outset - spread, inner + 2 * spread, inner + 2 * spread, radius + spread);
  context.fill();
  // As with box-shadow, nothing of it under the card itself.
  context.shadowColor = 'transparent';
  context.globalCompositeOperation = 'destination-out';
  context.beginPath();
  context.roundRect(geometry.outset, geometry.outset, inner, inner, radius);
  context.fill();
  return canvas.toDataURL('image/png');
}

export function setupCardShadow(root = document.documentElement) {
  try {
    const style = getComputedStyle(root);
    const shadow = parseShadow(style.getPropertyValue('--shadow'));
    const radius = Number.parseFloat(style.getPropertyValue('--radius-lg'));
    if (!shadow || !(radius >= 0)) {
      return;
    }
    const pixelRatio = Math.max(1, Math.ceil(globalThis.devicePixelRatio ?? 1));
    const geometry = shadowImageGeometry(shadow, radius);
    const url = drawShadowImage(shadow, radius, geometry, pixelRatio);
    if (url) {
      root.style.setProperty('--card-shadow-image', shadowBorderImage(url, geometry, pixelRatio));
      root.classList.add('card-shadow-image');
    }
  } catch (error) {
    // The cards keep their box-shadow.
    console.debug('setupCardShadow: no shadow image', error);
  }
}
