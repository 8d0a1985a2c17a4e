// Turns an avatar into the address of a DiceBear "adventurer" portrait. The
// style knows far fewer features than our vocabulary, so each field maps to
// the nearest option the style has, and the rest is left out.
//
// Only fetchSvg, toCanvas, download and _downloadUrl reach for fetch, Image
// and document, and only when called, so the module loads without a page.

import { getValues } from './enumeration.js';
import { AccessoryType, EyeType, EyebrowType, FacialFeatures, FacialHairType, HairStyle, MouthType } from './vocabulary.js';

function variants(prefix, count) {
  return Array.from({ length: count }, (_, index) => prefix + String(index + 1).padStart(2, '0'));
}

// Option values the adventurer style accepts.
export const DiceBearMappings = Object.freeze({
  skinColors: Object.freeze(['f2d3b1', 'ecad80', '9e5622', '763900']),
  hairColors: Object.freeze([
    'ac6511', 'cb6820', 'ab2a18', 'e5d7a3', 'b9a05f', '796a45', '6a4e35',
    '562306', '0e0e0e', 'afafaf', '3eac2c', '85c2c6', 'dba3be', '592454',
  ]),
  hairShort: Object.freeze(variants('short', 19)),
  hairLong: Object.freeze(variants('long', 26)),
  eyes: Object.freeze(variants('variant', 26)),
  eyebrows: Object.freeze(variants('variant', 15)),
  mouth: Object.freeze(variants('variant', 30)),
  glasses: Object.freeze(variants('variant', 5)),
  earrings: Object.freeze(variants('variant', 6)),
  features: Object.freeze(['mustache', 'blush', 'birthmark', 'freckles']),
});

export const DEFAULT_DICEBEAR_HOST = 'https://api.dicebear.com';
const STYLE_PATH = '/9.x/adventurer';

// The host is a deployment setting: the page sets it from the build's
// configuration, tests aim it at a local server.
let diceBearHost = DEFAULT_DICEBEAR_HOST;

// null in these tables means the style draws nothing for the value.
const HAIR_GROUPS = [
  new Map([
    [HairStyle.BALD, null],
    [HairStyle.BUZZCUT, 'short01'],
    [HairStyle.CREW_CUT, 'short02'],
    [HairStyle.PIXIE, 'short03'],
    [HairStyle.SHORT_MESSY, 'short04'],
    [HairStyle.SHORT_NEAT, 'short05'],
    [HairStyle.SHORT_CURLY, 'short06'],
    [HairStyle.SHORT_WAVY, 'short07'],
    [HairStyle.SHORT_SPIKY, 'short08'],
    [HairStyle.UNDERCUT, 'short09'],
    [HairStyle.FADE, 'short10'],
    [HairStyle.MOHAWK, 'short11'],
  ]),
  new Map([
    [HairStyle.MEDIUM_STRAIGHT, 'short12'],
    [HairStyle.MEDIUM_WAVY, 'short13'],
    [HairStyle.MEDIUM_CURLY, 'short14'],
    [HairStyle.BOB, 'short15'],
    [HairStyle.LOB, 'short16'],
    [HairStyle.SHOULDER_LENGTH, 'short17'],
    [HairStyle.SHAGGY, 'short18'],
  ]),
  new Map([
    [HairStyle.LONG_STRAIGHT, 'long01'],
    [HairStyle.LONG_WAVY, 'long02'],
    [HairStyle.LONG_CURLY, 'long03'],
    [HairStyle.VERY_LONG, 'long04'],
    [HairStyle.PONYTAIL, 'long05'],
    [HairStyle.HIGH_PONYTAIL, 'long06'],
    [HairStyle.TWIN_TAILS, 'long07'],
    [HairStyle.BUN, 'long08'],
    [HairStyle.MESSY_BUN, 'long09'],
    [HairStyle.BRAIDED, 'long10'],
    [HairStyle.BRAIDED_CROWN, 'long11'],
    [HairStyle.FISHTAIL_BRAID, 'long12'],
    [HairStyle.AFRO, 'long13'],
    [HairStyle.AFRO_SMALL, 'long14'],
    [HairStyle.DREADLOCKS, 'long15'],
    [HairStyle.CORNROWS, 'long16'],
    [HairStyle.TWISTS, 'long17'],
    [HairStyle.COILS, 'long18'],
    [HairStyle.ASYMMETRIC, 'long19'],
    [HairStyle.HALF_SHAVED, 'long20'],
    [HairStyle.BANGS, 'long21'],
    [HairStyle.SIDE_BANGS, 'long22'],
    [HairStyle.CURTAIN_BANGS, 'long23'],
  ]),
];
const FALLBACK_HAIR = 'short05';

const GLASSES = new Map([
  [AccessoryType.GLASSES_ROUND, 'variant01'],
  [AccessoryType.GLASSES_SQUARE, 'variant02'],
  [AccessoryType.GLASSES_CAT_EYE, 'variant03'],
  [AccessoryType.GLASSES_AVIATOR, 'variant04'],
  [AccessoryType.SUNGLASSES, 'variant05'],
  [AccessoryType.MONOCLE, 'variant01'],
  [AccessoryType.READING_GLASSES, 'variant02'],
]);

const FEATURES = new Map([
  [FacialFeatures.FRECKLES, 'freckles'],
  [FacialFeatures.FRECKLES_HEAVY, 'freckles'],
  [FacialFeatures.BLUSH, 'blush'],
  [FacialFeatures.BIRTHMARK, 'birthmark'],
  [FacialFeatures.MOLES, 'birthmark'],
  [FacialFeatures.BEAUTY_MARK, 'birthmark'],
]);

const MUSTACHES = new Set([FacialHairType.MUSTACHE, FacialHairType.HANDLEBAR]);

// The n-th entry of the enumeration draws variant n; unknown values draw the first.
function variantOf(enumeration, value) {
  const position = getValues(enumeration).indexOf(value);
  return 'variant' + String(position < 0 ? 1 : position + 1).padStart(2, '0');
}

const HEX_PAIR = /^[0-9a-f]{2}$/i;

// [red, green, blue] of a six-digit colour without "#", or null when unreadable.
function channels(hex) {
  const pairs = [hex.slice(0, 2), hex.slice(2, 4), hex.slice(4, 6)];
  if (!pairs.every((pair) => HEX_PAIR.test(pair))) {
    return null;
  }
  return pairs.map((pair) => parseInt(pair, 16));
}

export class AvatarRenderer {
  static setApiHost(host) {
    diceBearHost = String(host).replace(/\/+$/, '');
  }

  static getApiHost() {
    return diceBearHost;
  }

  static findClosestColor(color, palette) {
    const wanted = String(color).replace('#', '').toLowerCase();
    const exact = palette.find((entry) => entry.toLowerCase() === wanted);
    if (exact !== undefined) {
      return exact;
    }
    const target = channels(wanted);
    if (target === null) {
      return palette[0];
    }
    let closest = palette[0];
    let closestDistance = Infinity;
    for (const entry of palette) {
      const candidate = channels(entry);
      if (candidate === null) {
        continue;
      }
      // Squared distances order entries as the Euclidean ones do, and stay
      // exact integers, so ties are real ties and the earlier entry keeps them.
      const distance = candidate.reduce((sum, channel, index) => sum + (target[index] - channel) ** 2, 0);
      if (distance < closestDistance) {
        closest = entry;
        closestDistance = distance;
      }
    }
    return closest;
  }

  // The DiceBear hair for a style, or null for no hair.
  static mapHairStyle(hairStyle) {
    for (const group of HAIR_GROUPS) {
      if (group.has(hairStyle)) {
        return group.get(hairStyle);
      }
    }
    return FALLBACK_HAIR;
  }

  static mapEyeType(eyeType) {
    return variantOf(EyeType, eyeType);
  }

  static mapEyebrowType(eyebrowType) {
    return variantOf(EyebrowType, eyebrowType);
  }

  static mapMouthType(mouthType) {
    return variantOf(MouthType, mouthType);
  }

  // The DiceBear glasses for an accessory, or null for none.
  static mapAccessoryType(accessoryType) {
    return GLASSES.get(accessoryType) ?? null;
  }

  // The DiceBear feature for the face's skin details, or null for none.
  static mapFacialFeatures(facialFeatures) {
    return FEATURES.get(facialFeatures) ?? null;
  }

  static hasMustache(facialHairType) {
    return MUSTACHES.has(facialHairType);
  }

  static toUrl(avatar, { size = 256, format = 'svg' } = {}) {
    const query = new URLSearchParams();
    query.append('size', String(size));
    if (avatar.style === 'circle' && avatar.backgroundColor !== 'transparent') {
      query.append('backgroundColor', String(avatar.backgroundColor).replace('#', ''));
    }
    query.append('skinColor', AvatarRenderer.findClosestColor(avatar.skinColor, DiceBearMappings.skinColors));

    const hair = AvatarRenderer.mapHairStyle(avatar.hairStyle);
    if (hair !== null) {
      query.append('hair', hair);
      query.append('hairProbability', '100');
      query.append('hairColor', AvatarRenderer.findClosestColor(avatar.hairColor, DiceBearMappings.hairColors));
    } else {
      query.append('hairProbability', '0');
    }

    query.append('eyes', AvatarRenderer.mapEyeType(avatar.eyeType));
    query.append('eyebrows', AvatarRenderer.mapEyebrowType(avatar.eyebrowType));
    query.append('mouth', AvatarRenderer.mapMouthType(avatar.mouthType));

    const glasses = AvatarRenderer.mapAccessoryType(avatar.accessoryType);
    if (glasses !== null) {
      query.append('glasses', glasses);
      query.append('glassesProbability', '100');
    } else {
      query.append('glassesProbability', '0');
    }

    const features = [];
    const feature = AvatarRenderer.mapFacialFeatures(avatar.facialFeatures);
    if (feature !== null) {
      features.push(feature);
    }
    if (AvatarRenderer.hasMustache(avatar.facialHairType)) {
      features.push('mustache');
    }
    if (features.length > 0) {
      query.append('features', features.join(','));
      query.append('featuresProbability', '100');
    } else {
      query.append('featuresProbability', '0');
    }

    query.append('earringsProbability', '0');
    return `${diceBearHost}${STYLE_PATH}/${format}?${query.toString()}`;
  }

  // The service address in SVG, not an inline data address.
  static toDataUrl(avatar, size = 256) {
    return AvatarRenderer.toUrl(avatar, { size, format: 'svg' });
  }

  static toPngUrl(avatar, size = 256) {
    return AvatarRenderer.toUrl(avatar, { size, format: 'png' });
  }

  static async fetchSvg(avatar, size = 256) {
    const response = await fetch(AvatarRenderer.toDataUrl(avatar, size));
    if (!response.ok) {
      throw new Error(`Failed to fetch avatar: ${response.status}`);
    }
    return response.text();
  }

  static toCanvas(avatar, canvas, size = 256) {
    return new Promise((resolve, reject) => {
      const image = new Image();
      image.crossOrigin = 'anonymous';
      image.onload = () => {
        canvas.width = size;
        canvas.height = size;
        canvas.getContext('2d').drawImage(image, 0, 0, size, size);
        resolve();
      };
      image.onerror = reject;
      image.src = AvatarRenderer.toPngUrl(avatar, size);
    });
  }

  static async download(avatar, filename = 'avatar', format = 'png', size = 512) {
    if (format === 'svg') {
      const svg = await AvatarRenderer.fetchSvg(avatar, size);
      const objectUrl = URL.createObjectURL(new Blob([svg], { type: 'image/svg+xml' }));
      AvatarRenderer._downloadUrl(objectUrl, `${filename}.svg`);
      URL.revokeObjectURL(objectUrl);
      return;
    }
    AvatarRenderer._downloadUrl(AvatarRenderer.toPngUrl(avatar, size), `${filename}.png`);
  }

  static _downloadUrl(url, filename) {
    const link = document.createElement('a');
    link.href = url;
    link.download = filename;
    document.body.appendChild(link);
    link.click();
    document.body.removeChild(link);
  }

  // Not used by any address; offered to callers that want a seed.
  static generateSeed() {
    return Math.random().toString(36).slice(2, 15);
  }
}
