// The appearance choices for one character. Fields hold plain texts and are
// not checked against their enumerations: a value from an outside JSON form
// is kept as it is and the consumers find no phrase for it.

import { pickRandom } from './enumeration.js';
import {
  AccessoryType,
  AvatarStyle,
  BackgroundColor,
  BodyType,
  ClothingColor,
  ClothingType,
  Earrings,
  EyeColor,
  EyeShape,
  EyeType,
  EyebrowType,
  FacialFeatures,
  FacialHairType,
  FantasyFeatures,
  HairColor,
  HairStyle,
  HairTexture,
  Headwear,
  Height,
  MouthType,
  NoseType,
  Pose,
  SkinColor,
  Species,
} from './vocabulary.js';

// Binding order: the order of the JSON form and of the random draws.
// `random` draws from `drawnFrom` unless the field has a constant.
const FIELDS = [
  { name: 'style', defaultValue: AvatarStyle.CIRCLE, drawnFrom: AvatarStyle },
  { name: 'backgroundColor', defaultValue: BackgroundColor.PASTEL_BLUE, drawnFrom: BackgroundColor },
  { name: 'skinColor', defaultValue: SkinColor.LIGHT, drawnFrom: SkinColor },
  { name: 'species', defaultValue: Species.HUMAN, randomConstant: Species.HUMAN },
  { name: 'hairStyle', defaultValue: HairStyle.SHORT_NEAT, drawnFrom: HairStyle },
  { name: 'hairColor', defaultValue: HairColor.BROWN, drawnFrom: HairColor },
  { name: 'hairTexture', defaultValue: HairTexture.STRAIGHT, drawnFrom: HairTexture },
  { name: 'eyeType', defaultValue: EyeType.DEFAULT, drawnFrom: EyeType },
  { name: 'eyeShape', defaultValue: EyeShape.ALMOND, drawnFrom: EyeShape },
  { name: 'eyeColor', defaultValue: EyeColor.BROWN, drawnFrom: EyeColor },
  { name: 'eyebrowType', defaultValue: EyebrowType.DEFAULT, drawnFrom: EyebrowType },
  { name: 'mouthType', defaultValue: MouthType.DEFAULT, drawnFrom: MouthType },
  { name: 'noseType', defaultValue: NoseType.DEFAULT, randomConstant: NoseType.DEFAULT },
  { name: 'facialHairType', defaultValue: FacialHairType.NONE, drawnFrom: FacialHairType },
  { name: 'facialHairColor', defaultValue: HairColor.BROWN, drawnFrom: HairColor },
  { name: 'facialFeatures', defaultValue: FacialFeatures.NONE, drawnFrom: FacialFeatures },
  { name: 'accessoryType', defaultValue: AccessoryType.NONE, drawnFrom: AccessoryType },
  { name: 'headwear', defaultValue: Headwear.NONE, randomConstant: Headwear.NONE },
  { name: 'earrings', defaultValue: Earrings.NONE, drawnFrom: Earrings },
  { name: 'bodyType', defaultValue: BodyType.AVERAGE, drawnFrom: BodyType },
  { name: 'height', defaultValue: Height.AVERAGE, drawnFrom: Height },
  { name: 'pose', defaultValue: Pose.STANDING, drawnFrom: Pose },
  { name: 'clothingType', defaultValue: ClothingType.CASUAL_TSHIRT, drawnFrom: ClothingType },
  { name: 'clothingColor', defaultValue: ClothingColor.GREY, drawnFrom: ClothingColor },
  { name: 'fantasyFeatures', defaultValue: FantasyFeatures.NONE, randomConstant: FantasyFeatures.NONE },
  { name: 'customDescription', defaultValue: '', randomConstant: '' },
];

export const AVATAR_FIELD_NAMES = Object.freeze(FIELDS.map((field) => field.name));

const LONG_HAIR_STYLES = new Set([
  HairStyle.LONG_STRAIGHT,
  HairStyle.LONG_WAVY,
  HairStyle.LONG_CURLY,
  HairStyle.VERY_LONG,
  HairStyle.PONYTAIL,
  HairStyle.HIGH_PONYTAIL,
  HairStyle.TWIN_TAILS,
  HairStyle.BRAIDED,
  HairStyle.BRAIDED_CROWN,
  HairStyle.FISHTAIL_BRAID,
  HairStyle.DREADLOCKS,
]);

// An option that is absent, undefined or null leaves the field to its default.
function given(options, name) {
  return options[name] !== undefined && options[name] !== null;
}

export class Avatar {
  constructor(options) {
    const source = options ?? {};
    for (const field of FIELDS) {
      this[field.name] = given(source, field.name) ? source[field.name] : field.defaultValue;
    }
  }

  static random(fixed) {
    const source = fixed ?? {};
    const options = {};
    for (const field of FIELDS) {
      if (given(source, field.name)) {
        options[field.name] = source[field.name];
      } else if (field.drawnFrom) {
        options[field.name] = pickRandom(field.drawnFrom);
      } else {
        options[field.name] = field.randomConstant;
      }
    }
    return new Avatar(options);
  }

  static fromJSON(json) {
    return new Avatar(json);
  }

  toJSON() {
    const json = {};
    for (const name of AVATAR_FIELD_NAMES) {
      json[name] = this[name];
    }
    return json;
  }

  // A null override resets its field to the default, not to this avatar's value.
  clone(overrides) {
    return new Avatar({ ...this.toJSON(), ...overrides });
  }

  happy() {
    return this.clone({ eyeType: EyeType.HAPPY, eyebrowType: EyebrowType.RAISED, mouthType: MouthType.SMILE });
  }

  sad() {
    return this.clone({ eyeType: EyeType.CRYING, eyebrowType: EyebrowType.WORRIED, mouthType: MouthType.FROWN });
  }

  angry() {
    return this.clone({ eyeType: EyeType.INTENSE, eyebrowType: EyebrowType.ANGRY, mouthType: MouthType.SERIOUS });
  }

  surprised() {
    return this.clone({
      eyeType: EyeType.SURPRISED,
      eyebrowType: EyebrowType.RAISED,
      mouthType: MouthType.SURPRISED,
    });
  }

  hasFacialHair() {
    return this.facialHairType !== FacialHairType.NONE;
  }

  hasAccessories() {
    return this.accessoryType !== AccessoryType.NONE;
  }

  hasHeadwear() {
    return this.headwear !== Headwear.NONE;
  }

  hasFantasyFeatures() {
    return this.fantasyFeatures !== FantasyFeatures.NONE;
  }

  isNonHuman() {
    return this.species !== Species.HUMAN;
  }

  hasLongHair() {
    return LONG_HAIR_STYLES.has(this.hairStyle);
  }

  isBald() {
    return this.hairStyle === HairStyle.BALD;
  }
}
