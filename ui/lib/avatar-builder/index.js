// The appearance prompt builder's one entry point.

export {
  AccessoryType,
  AgeRange,
  AvatarStyle,
  BackgroundColor,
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
export { getKeys, getValues, keyToLabel, pickRandom } from './enumeration.js';
export { Avatar } from './avatar.js';
export { PromptMapper } from './prompt-mapper.js';
export { AvatarRenderer, DiceBearMappings } from './avatar-renderer.js';
export { CharacterPromptGeneratorUI } from './character-prompt-generator-ui.js';
