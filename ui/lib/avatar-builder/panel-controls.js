// What the generator panel offers: its tabs, their sections and the controls
// in display order, and the state a fresh panel starts from.

import {
  AccessoryType,
  AgeRange,
  BackgroundType,
  BodyType,
  CameraAngle,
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
  Gender,
  HairColor,
  HairStyle,
  HairTexture,
  Headwear,
  Height,
  ImageStyle,
  Lighting,
  MouthType,
  NoseType,
  Pose,
  QualityPreset,
  SkinColor,
  Species,
} from './vocabulary.js';

// [field, English label, German label, enumeration, switched on at start, colour swatch]
function control(field, en, de, enumeration, startsOn, swatch = false) {
  return Object.freeze({ field, label: Object.freeze({ en, de }), enumeration, startsOn, swatch });
}

function section(en, de, controls) {
  return Object.freeze({ title: Object.freeze({ en, de }), controls: Object.freeze(controls) });
}

export const PANEL_TABS = Object.freeze([
  Object.freeze({
    name: 'face',
    labelKey: 'tabFace',
    sections: Object.freeze([
      section('Basics', 'Grundlagen', [
        control('gender', 'Gender', 'Geschlecht', Gender, true),
        control('age', 'Age', 'Alter', AgeRange, true),
        control('species', 'Species', 'Spezies', Species, false),
      ]),
      section('Skin & Hair', 'Haut & Haar', [
        control('skinColor', 'Skin Color', 'Hautfarbe', SkinColor, true, true),
        control('hairStyle', 'Hair Style', 'Frisur', HairStyle, true),
        control('hairColor', 'Hair Color', 'Haarfarbe', HairColor, true, true),
        control('hairTexture', 'Hair Texture', 'Haartextur', HairTexture, false),
      ]),
      section('Eyes', 'Augen', [
        control('eyeColor', 'Eye Color', 'Augenfarbe', EyeColor, true),
        control('eyeShape', 'Eye Shape', 'Augenform', EyeShape, false),
        control('eyeType', 'Eye Expression', 'Augenausdruck', EyeType, true),
        control('eyebrowType', 'Eyebrows', 'Augenbrauen', EyebrowType, false),
      ]),
      section('Face Details', 'Gesichtsdetails', [
        control('noseType', 'Nose', 'Nase', NoseType, false),
        control('mouthType', 'Mouth', 'Mund', MouthType, true),
        control('facialHairType', 'Facial Hair', 'Gesichtsbehaarung', FacialHairType, true),
        control('facialFeatures', 'Features', 'Merkmale', FacialFeatures, false),
      ]),
      section('Accessories', 'Accessoires', [
        control('accessoryType', 'Glasses', 'Brille', AccessoryType, true),
        control('headwear', 'Headwear', 'Kopfbedeckung', Headwear, false),
        control('earrings', 'Earrings', 'Ohrringe', Earrings, false),
      ]),
    ]),
  }),
  Object.freeze({
    name: 'body',
    labelKey: 'tabBody',
    sections: Object.freeze([
      section('Body Type', 'Körpertyp', [
        control('bodyType', 'Build', 'Statur', BodyType, false),
        control('height', 'Height', 'Größe', Height, false),
      ]),
      section('Pose', 'Pose', [
        control('pose', 'Pose', 'Pose', Pose, false),
      ]),
      section('Clothing', 'Kleidung', [
        control('clothingType', 'Clothing', 'Kleidung', ClothingType, true),
        control('clothingColor', 'Clothing Color', 'Kleidungsfarbe', ClothingColor, false, true),
      ]),
    ]),
  }),
  Object.freeze({
    name: 'fantasy',
    labelKey: 'tabFantasy',
    sections: Object.freeze([
      section('Fantasy Features', 'Fantasy-Merkmale', [
        control('fantasyFeatures', 'Fantasy Features', 'Fantasy-Merkmale', FantasyFeatures, false),
      ]),
    ]),
  }),
  Object.freeze({
    name: 'style',
    labelKey: 'tabStyle',
    sections: Object.freeze([
      section('Image Style', 'Bildstil', [
        control('imageStyle', 'Image Style', 'Bildstil', ImageStyle, true),
        control('quality', 'Quality', 'Qualität', QualityPreset, true),
      ]),
      section('Camera', 'Kamera', [
        control('cameraAngle', 'Camera Angle', 'Kamerawinkel', CameraAngle, true),
      ]),
      section('Lighting & Background', 'Beleuchtung & Hintergrund', [
        control('lighting', 'Lighting', 'Beleuchtung', Lighting, true),
        control('background', 'Background', 'Hintergrund', BackgroundType, true),
      ]),
    ]),
  }),
]);

export const FIRST_TAB = PANEL_TABS[0].name;

// The Style tab's controls set generation options; so do gender and age,
// which sit on the Face tab. Every other control sets an avatar field.
const STYLE_TAB = 'style';
const OPTION_FIELDS_OUTSIDE_STYLE_TAB = new Set(['gender', 'age']);

export function isStyleTab(tabName) {
  return tabName === STYLE_TAB;
}

export function setsStyleOption(field, onStyleTab) {
  return onStyleTab || OPTION_FIELDS_OUTSIDE_STYLE_TAB.has(field);
}

export const START_STYLE_OPTIONS = Object.freeze({
  imageStyle: ImageStyle.PHOTOREALISTIC,
  cameraAngle: CameraAngle.PORTRAIT,
  lighting: Lighting.STUDIO,
  background: BackgroundType.NEUTRAL_GRAY,
  quality: QualityPreset.HIGH,
  gender: Gender.NEUTRAL,
  age: AgeRange.ADULT,
});

export const START_ENABLED_FIELDS = Object.freeze(Object.fromEntries(
  PANEL_TABS.flatMap((tab) => tab.sections.flatMap((part) => part.controls.map((entry) => [entry.field, entry.startsOn]))),
));
