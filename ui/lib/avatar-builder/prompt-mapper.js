// Composes the appearance prompt: English phrases from the phrase tables in
// a fixed order, joined by ", ". Stateless; every operation is a pure
// function of its arguments.

import { getKeys, keyToLabel } from './enumeration.js';
import {
  accessoryToPrompt,
  ageToPrompt,
  backgroundToPrompt,
  bodyTypeToPrompt,
  cameraAngleToPrompt,
  clothingToPrompt,
  earringsToPrompt,
  eyeColorToPrompt,
  eyeShapeToPrompt,
  eyeTypeToPrompt,
  facialFeaturesToPrompt,
  facialHairToPrompt,
  fantasyFeaturesToPrompt,
  genderToPrompt,
  hairColorToPrompt,
  hairStyleToPrompt,
  hairTextureToPrompt,
  headwearToPrompt,
  heightToPrompt,
  imageStyleToPrompt,
  lightingToPrompt,
  mouthTypeToPrompt,
  noseTypeToPrompt,
  phraseOf,
  poseToPrompt,
  qualityToPrompt,
  skinColorToPrompt,
  speciesToPrompt,
} from './phrase-tables.js';
import {
  AgeRange,
  BackgroundType,
  CameraAngle,
  EyebrowType,
  Gender,
  HairStyle,
  ImageStyle,
  Lighting,
  QualityPreset,
} from './vocabulary.js';

export const DEFAULT_NEGATIVE_PROMPT =
  'deformed, ugly, bad anatomy, blurry, low quality, extra limbs, missing limbs';

export const DEFAULT_GENERATION_OPTIONS = Object.freeze({
  imageStyle: ImageStyle.PHOTOREALISTIC,
  cameraAngle: CameraAngle.PORTRAIT,
  lighting: Lighting.STUDIO,
  background: BackgroundType.NEUTRAL_GRAY,
  quality: QualityPreset.HIGH,
  gender: Gender.NEUTRAL,
  age: AgeRange.ADULT,
  customPrefix: '',
  customSuffix: '',
  negativePrompt: DEFAULT_NEGATIVE_PROMPT,
  enabledFields: null,
});

// Body, height, pose and clothing only show in shots that reach below the face.
const BODY_CAMERA_ANGLES = new Set([CameraAngle.FULL_BODY, CameraAngle.MEDIUM_SHOT]);

const SEPARATOR = ', ';

function withDefaults(options) {
  const source = options ?? {};
  const resolved = {};
  for (const [name, defaultValue] of Object.entries(DEFAULT_GENERATION_OPTIONS)) {
    resolved[name] = source[name] ?? defaultValue;
  }
  return resolved;
}

// A field takes part unless the map switches it off explicitly.
function switchReader(enabledFields) {
  if (!enabledFields) {
    return () => true;
  }
  return (field) => enabledFields[field] !== false;
}

function choices(enumeration) {
  return getKeys(enumeration).map((key) => ({ value: enumeration[key], label: keyToLabel(key) }));
}

function joinEntries(entries) {
  return entries.filter((entry) => entry !== null && entry !== '').join(SEPARATOR);
}

function subjectEntry(avatar, options, isOn) {
  const species = isOn('species') ? phraseOf(speciesToPrompt, avatar.species) : null;
  const gender = isOn('gender') ? phraseOf(genderToPrompt, options.gender) : 'person';
  const age = isOn('age') ? phraseOf(ageToPrompt, options.age) : null;
  return [age, species, gender].filter((part) => part !== null).join(' ');
}

function hairEntry(avatar, isOn) {
  if (!isOn('hairStyle')) {
    return null;
  }
  if (avatar.hairStyle === HairStyle.BALD) {
    return 'bald';
  }
  const style = phraseOf(hairStyleToPrompt, avatar.hairStyle);
  if (style === null) {
    return null;
  }
  const colour = isOn('hairColor') ? phraseOf(hairColorToPrompt, avatar.hairColor) : null;
  const texture = isOn('hairTexture') ? phraseOf(hairTextureToPrompt, avatar.hairTexture) : null;
  return [colour, texture, style].filter((part) => part !== null).join(' ');
}

function eyebrowEntry(avatar, isOn) {
  if (!isOn('eyebrowType') || avatar.eyebrowType === EyebrowType.DEFAULT) {
    return null;
  }
  return `${keyToLabel(avatar.eyebrowType)} eyebrows`;
}

export class PromptMapper {
  static generate(avatar, options) {
    const resolved = withDefaults(options);
    const isOn = switchReader(resolved.enabledFields);
    const showsBody = BODY_CAMERA_ANGLES.has(resolved.cameraAngle);
    const fromAvatar = (field, table) => (isOn(field) ? phraseOf(table, avatar[field]) : null);
    const fromOption = (field, table) => (isOn(field) ? phraseOf(table, resolved[field]) : null);

    const entries = [
      fromOption('imageStyle', imageStyleToPrompt),
      fromOption('cameraAngle', cameraAngleToPrompt),
      subjectEntry(avatar, resolved, isOn),
      resolved.customPrefix,
    ];
    if (showsBody) {
      entries.push(
        fromAvatar('bodyType', bodyTypeToPrompt),
        fromAvatar('height', heightToPrompt),
        fromAvatar('pose', poseToPrompt),
      );
    }
    entries.push(
      fromAvatar('skinColor', skinColorToPrompt),
      hairEntry(avatar, isOn),
      fromAvatar('eyeColor', eyeColorToPrompt),
      fromAvatar('eyeShape', eyeShapeToPrompt),
      fromAvatar('eyeType', eyeTypeToPrompt),
      eyebrowEntry(avatar, isOn),
      fromAvatar('noseType', noseTypeToPrompt),
      fromAvatar('mouthType', mouthTypeToPrompt),
      fromAvatar('facialHairType', facialHairToPrompt),
      fromAvatar('facialFeatures', facialFeaturesToPrompt),
      fromAvatar('fantasyFeatures', fantasyFeaturesToPrompt),
      fromAvatar('accessoryType', accessoryToPrompt),
      fromAvatar('headwear', headwearToPrompt),
      fromAvatar('earrings', earringsToPrompt),
      showsBody ? fromAvatar('clothingType', clothingToPrompt) : null,
      fromOption('lighting', lightingToPrompt),
      fromOption('background', backgroundToPrompt),
      fromOption('quality', qualityToPrompt),
      resolved.customSuffix,
      avatar.customDescription.trim(),
    );

    return { prompt: joinEntries(entries), negativePrompt: resolved.negativePrompt };
  }

  static toPrompt(avatar, options) {
    return PromptMapper.generate(avatar, options).prompt;
  }

  // The character's own features only; the custom description goes in as typed.
  static toShortPrompt(avatar) {
    let hair = null;
    if (avatar.hairStyle === HairStyle.BALD) {
      hair = 'bald';
    } else {
      const colour = phraseOf(hairColorToPrompt, avatar.hairColor);
      const style = phraseOf(hairStyleToPrompt, avatar.hairStyle);
      hair = colour !== null && style !== null ? `${colour} ${style}` : null;
    }
    return joinEntries([
      phraseOf(speciesToPrompt, avatar.species),
      phraseOf(skinColorToPrompt, avatar.skinColor),
      hair,
      phraseOf(eyeColorToPrompt, avatar.eyeColor),
      phraseOf(fantasyFeaturesToPrompt, avatar.fantasyFeatures),
      phraseOf(accessoryToPrompt, avatar.accessoryType),
      avatar.customDescription,
    ]);
  }

  static getOptions() {
    return {
      imageStyles: choices(ImageStyle),
      cameraAngles: choices(CameraAngle),
      lighting: choices(Lighting),
      backgrounds: choices(BackgroundType),
      qualities: choices(QualityPreset),
      genders: choices(Gender),
      ages: choices(AgeRange),
    };
  }
}
