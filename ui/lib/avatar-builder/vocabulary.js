// The closed vocabulary of appearance attributes. Rows are
// [KEY, value, German label]; a row without a label reads in German as it
// does in English.

import { defineEnumeration, keyToLabel, toCamelKey } from './enumeration.js';

// One German table for all enumerations, keyed by the camel-case KEY, so
// `SOFT` reads the same as eye expression and as lighting.
export const TRANSLATIONS_DE = new Map();

function enumeration(rows) {
  for (const [key, , germanLabel] of rows) {
    if (germanLabel === undefined) {
      continue;
    }
    const camelKey = toCamelKey(key);
    const known = TRANSLATIONS_DE.get(camelKey);
    if (known !== undefined && known !== germanLabel) {
      throw new Error(`Conflicting German labels for ${key}: "${known}" and "${germanLabel}"`);
    }
    TRANSLATIONS_DE.set(camelKey, germanLabel);
  }
  return defineEnumeration(rows);
}

export const AvatarStyle = enumeration([
  ['CIRCLE', 'circle'],
  ['TRANSPARENT', 'transparent'],
]);

export const SkinColor = enumeration([
  ['PORCELAIN', '#FDEEE5', 'Porzellan'],
  ['FAIR', '#F2D3B1', 'Hell'],
  ['LIGHT', '#ECAD80', 'Leicht'],
  ['MEDIUM', '#D4A574', 'Mittel'],
  ['OLIVE', '#C4956A', 'Oliv'],
  ['TAN', '#9E5622', 'Gebraunt'],
  ['BROWN', '#8D5524', 'Braun'],
  ['DARK_BROWN', '#763900', 'Dunkelbraun'],
  ['DEEP', '#4A2912', 'Tief'],
  ['PALE_BLUE', '#B8D4E3', 'Blassblau'],
  ['PALE_GREEN', '#B8E3C4', 'Blassgrün'],
  ['PALE_PURPLE', '#D4B8E3', 'Blasslila'],
  ['GOLD', '#E3D4B8', 'Gold'],
  ['SILVER', '#D4D4D4', 'Silber'],
  ['GREY', '#9E9E9E', 'Grau'],
]);

export const HairColor = enumeration([
  ['BLACK', '#0e0e0e', 'Schwarz'],
  ['DARK_BROWN', '#562306', 'Dunkelbraun'],
  ['BROWN', '#6a4e35', 'Braun'],
  ['CHESTNUT', '#796a45', 'Kastanie'],
  ['AUBURN', '#ab2a18', 'Rotbraun'],
  ['GINGER', '#cb6820', 'Ingwer'],
  ['COPPER', '#ac6511', 'Kupfer'],
  ['STRAWBERRY_BLONDE', '#b9a05f', 'Erdbeerblond'],
  ['BLONDE', '#e5d7a3', 'Blond'],
  ['PLATINUM', '#afafaf', 'Platin'],
  ['SILVER', '#c0c0c0', 'Silber'],
  ['WHITE', '#f5f5f5', 'Weiß'],
  ['PINK', '#dba3be', 'Rosa'],
  ['PURPLE', '#592454', 'Lila'],
  ['BLUE', '#85c2c6', 'Blau'],
  ['GREEN', '#3eac2c', 'Grün'],
  ['TEAL', '#2a9d8f', 'Blaugrün'],
  ['LAVENDER', '#b8a9c9', 'Lavendel'],
  ['ROSE_GOLD', '#e8b4b8', 'Rosegold'],
  ['FIRE_RED', '#dc2f02', 'Feuerrot'],
]);

export const HairStyle = enumeration([
  ['BALD', 'bald', 'Glatze'],
  ['BUZZCUT', 'buzzcut', 'Kurz geschoren'],
  ['CREW_CUT', 'crewCut', 'Bürstenschnitt'],
  ['PIXIE', 'pixie', 'Pixie'],
  ['SHORT_MESSY', 'shortMessy', 'Kurz strubbelig'],
  ['SHORT_NEAT', 'shortNeat', 'Kurz ordentlich'],
  ['SHORT_CURLY', 'shortCurly', 'Kurz lockig'],
  ['SHORT_WAVY', 'shortWavy', 'Kurz wellig'],
  ['SHORT_SPIKY', 'shortSpiky', 'Kurz stachelig'],
  ['UNDERCUT', 'undercut', 'Undercut'],
  ['FADE', 'fade', 'Fade'],
  ['MOHAWK', 'mohawk', 'Irokese'],
  ['MEDIUM_STRAIGHT', 'mediumStraight', 'Mittel glatt'],
  ['MEDIUM_WAVY', 'mediumWavy', 'Mittel wellig'],
  ['MEDIUM_CURLY', 'mediumCurly', 'Mittel lockig'],
  ['BOB', 'bob', 'Bob'],
  ['LOB', 'lob', 'Lob'],
  ['SHOULDER_LENGTH', 'shoulderLength', 'Schulterlänge'],
  ['SHAGGY', 'shaggy', 'Strubbelig'],
  ['LONG_STRAIGHT', 'longStraight', 'Lang glatt'],
  ['LONG_WAVY', 'longWavy', 'Lang wellig'],
  ['LONG_CURLY', 'longCurly', 'Lang lockig'],
  ['VERY_LONG', 'veryLong', 'Sehr lang'],
  ['PONYTAIL', 'ponytail', 'Pferdeschwanz'],
  ['HIGH_PONYTAIL', 'highPonytail', 'Hoher Pferdeschwanz'],
  ['TWIN_TAILS', 'twinTails', 'Zwillingszöpfe'],
  ['BUN', 'bun', 'Dutt'],
  ['MESSY_BUN', 'messyBun', 'Unordentlicher Dutt'],
  ['BRAIDED', 'braided', 'Geflochten'],
  ['BRAIDED_CROWN', 'braidedCrown', 'Geflochtene Krone'],
  ['FISHTAIL_BRAID', 'fishtailBraid', 'Fischgrätenzopf'],
  ['AFRO', 'afro', 'Afro'],
  ['AFRO_SMALL', 'afroSmall', 'Afro klein'],
  ['DREADLOCKS', 'dreadlocks', 'Dreadlocks'],
  ['CORNROWS', 'cornrows', 'Cornrows'],
  ['TWISTS', 'twists', 'Twists'],
  ['COILS', 'coils', 'Locken'],
  ['ASYMMETRIC', 'asymmetric', 'Asymmetrisch'],
  ['HALF_SHAVED', 'halfShaved', 'Halb rasiert'],
  ['BANGS', 'bangs', 'Pony'],
  ['SIDE_BANGS', 'sideBangs', 'Seitenpony'],
  ['CURTAIN_BANGS', 'curtainBangs', 'Vorhang-Pony'],
]);

export const HairTexture = enumeration([
  ['STRAIGHT', 'straight', 'Glatt'],
  ['WAVY', 'wavy', 'Wellig'],
  ['CURLY', 'curly', 'Lockig'],
  ['COILY', 'coily', 'Spiralförmig'],
  ['KINKY', 'kinky', 'Kraus'],
  ['FINE', 'fine', 'Fein'],
  ['THICK', 'thick', 'Dick'],
  ['SILKY', 'silky', 'Seidig'],
  ['FRIZZY', 'frizzy', 'Kraus'],
]);

export const FacialHairType = enumeration([
  ['NONE', 'none', 'Keine'],
  ['STUBBLE', 'stubble', 'Stoppeln'],
  ['LIGHT_BEARD', 'lightBeard', 'Leichter Bart'],
  ['FULL_BEARD', 'fullBeard', 'Vollbart'],
  ['LONG_BEARD', 'longBeard', 'Langer Bart'],
  ['GOATEE', 'goatee', 'Spitzbart'],
  ['MUSTACHE', 'mustache', 'Schnurrbart'],
  ['HANDLEBAR', 'handlebar', 'Zwirbelbart'],
  ['SOUL_PATCH', 'soulPatch', 'Soul Patch'],
  ['MUTTON_CHOPS', 'muttonChops', 'Koteletten'],
  ['CHIN_STRAP', 'chinStrap', 'Kinnbart'],
]);

export const EyeType = enumeration([
  ['DEFAULT', 'default', 'Standard'],
  ['HAPPY', 'happy', 'Froh'],
  ['CLOSED', 'closed', 'Geschlossen'],
  ['SLEEPY', 'sleepy', 'Müde'],
  ['WINKING', 'winking', 'Zwinkernd'],
  ['SURPRISED', 'surprised', 'Überrascht'],
  ['SKEPTICAL', 'skeptical', 'Skeptisch'],
  ['ROLLING', 'rolling', 'Augenverdrehend'],
  ['LOOKING_UP', 'lookingUp', 'Nach oben schauend'],
  ['LOOKING_DOWN', 'lookingDown', 'Nach unten schauend'],
  ['LOOKING_SIDE', 'lookingSide', 'Zur Seite schauend'],
  ['INTENSE', 'intense', 'Intensiv'],
  ['SOFT', 'soft', 'Weich'],
  ['CRYING', 'crying', 'Weinend'],
  ['HEARTS', 'hearts', 'Herzen'],
]);

export const EyeShape = enumeration([
  ['ALMOND', 'almond', 'Mandel'],
  ['ROUND', 'round', 'Rund'],
  ['HOODED', 'hooded', 'Kapuzen'],
  ['MONOLID', 'monolid', 'Monolid'],
  ['UPTURNED', 'upturned', 'Nach oben'],
  ['DOWNTURNED', 'downturned', 'Nach unten'],
  ['WIDE_SET', 'wideSet', 'Weit auseinander'],
  ['CLOSE_SET', 'closeSet', 'Nah beieinander'],
  ['DEEP_SET', 'deepSet', 'Tiefliegend'],
  ['LARGE', 'large', 'Groß'],
  ['SMALL', 'small', 'Klein'],
]);

export const EyeColor = enumeration([
  ['BROWN', 'brown', 'Braun'],
  ['DARK_BROWN', 'darkBrown', 'Dunkelbraun'],
  ['HAZEL', 'hazel', 'Haselnuss'],
  ['GREEN', 'green', 'Grün'],
  ['BLUE', 'blue', 'Blau'],
  ['GREY', 'grey', 'Grau'],
  ['AMBER', 'amber', 'Bernstein'],
  ['VIOLET', 'violet', 'Violett'],
  ['RED', 'red', 'Rot'],
  ['GOLDEN', 'golden', 'Golden'],
  ['SILVER', 'silver', 'Silber'],
  ['WHITE', 'white', 'Weiß'],
  ['BLACK', 'black', 'Schwarz'],
  ['HETEROCHROMIA', 'heterochromia', 'Heterochromie'],
  ['GLOWING', 'glowing', 'Leuchtend'],
]);

export const EyebrowType = enumeration([
  ['DEFAULT', 'default', 'Standard'],
  ['THICK', 'thick', 'Dick'],
  ['THIN', 'thin', 'Dünn'],
  ['ARCHED', 'arched', 'Gebogen'],
  ['STRAIGHT', 'straight', 'Glatt'],
  ['ROUNDED', 'rounded', 'Gerundet'],
  ['ANGRY', 'angry', 'Wütend'],
  ['RAISED', 'raised', 'Angehoben'],
  ['WORRIED', 'worried', 'Besorgt'],
  ['UNIBROW', 'unibrow', 'Monobraue'],
]);

export const MouthType = enumeration([
  ['DEFAULT', 'default', 'Standard'],
  ['SMILE', 'smile', 'Lächeln'],
  ['BIG_SMILE', 'bigSmile', 'Breites Lächeln'],
  ['SLIGHT_SMILE', 'slightSmile', 'Leichtes Lächeln'],
  ['SMIRK', 'smirk', 'Grinsen'],
  ['GRIN', 'grin', 'Breites Grinsen'],
  ['FROWN', 'frown', 'Stirnrunzeln'],
  ['SERIOUS', 'serious', 'Ernst'],
  ['OPEN', 'open', 'Offen'],
  ['SURPRISED', 'surprised', 'Überrascht'],
  ['POUT', 'pout', 'Schmollen'],
  ['TONGUE_OUT', 'tongueOut', 'Zunge raus'],
]);

export const NoseType = enumeration([
  ['DEFAULT', 'default', 'Standard'],
  ['SMALL', 'small', 'Klein'],
  ['LARGE', 'large', 'Groß'],
  ['POINTED', 'pointed', 'Spitz'],
  ['ROUNDED', 'rounded', 'Gerundet'],
  ['UPTURNED', 'upturned', 'Nach oben'],
  ['AQUILINE', 'aquiline', 'Adlernase'],
  ['BUTTON', 'button', 'Stupsnase'],
  ['WIDE', 'wide', 'Breit'],
  ['NARROW', 'narrow', 'Schmal'],
]);

export const AccessoryType = enumeration([
  ['NONE', 'none', 'Keine'],
  ['GLASSES_ROUND', 'glassesRound', 'Runde Brille'],
  ['GLASSES_SQUARE', 'glassesSquare', 'Eckige Brille'],
  ['GLASSES_CAT_EYE', 'glassesCatEye', 'Katzenaugen-Brille'],
  ['GLASSES_AVIATOR', 'glassesAviator', 'Fliegerbrille'],
  ['SUNGLASSES', 'sunglasses', 'Sonnenbrille'],
  ['MONOCLE', 'monocle', 'Monokel'],
  ['EYEPATCH', 'eyepatch', 'Augenklappe'],
  ['READING_GLASSES', 'readingGlasses', 'Lesebrille'],
]);

export const Headwear = enumeration([
  ['NONE', 'none', 'Keine'],
  ['CAP', 'cap', 'Kappe'],
  ['BEANIE', 'beanie', 'Mütze'],
  ['FEDORA', 'fedora', 'Fedora'],
  ['TOP_HAT', 'topHat', 'Zylinder'],
  ['COWBOY_HAT', 'cowboyHat', 'Cowboyhut'],
  ['BERET', 'beret', 'Baskenmütze'],
  ['HEADBAND', 'headband', 'Stirnband'],
  ['BANDANA', 'bandana', 'Bandana'],
  ['CROWN', 'crown', 'Krone'],
  ['TIARA', 'tiara', 'Diadem'],
  ['HIJAB', 'hijab', 'Hijab'],
  ['TURBAN', 'turban', 'Turban'],
  ['HELMET', 'helmet', 'Helm'],
  ['HOOD', 'hood', 'Kapuze'],
]);

export const Earrings = enumeration([
  ['NONE', 'none', 'Keine'],
  ['STUDS', 'studs', 'Stecker'],
  ['HOOPS_SMALL', 'hoopsSmall', 'Kleine Creolen'],
  ['HOOPS_LARGE', 'hoopsLarge', 'Große Creolen'],
  ['DANGLES', 'dangles', 'Hänger'],
  ['CUFFS', 'cuffs', 'Ear Cuffs'],
  ['PLUGS', 'plugs', 'Tunnel'],
]);

export const FacialFeatures = enumeration([
  ['NONE', 'none', 'Keine'],
  ['FRECKLES', 'freckles', 'Sommersprossen'],
  ['FRECKLES_HEAVY', 'frecklesHeavy', 'Starke Sommersprossen'],
  ['MOLES', 'moles', 'Leberflecken'],
  ['BEAUTY_MARK', 'beautyMark', 'Schönheitsfleck'],
  ['DIMPLES', 'dimples', 'Grübchen'],
  ['BLUSH', 'blush', 'Rouge'],
  ['SCAR_SMALL', 'scarSmall', 'Kleine Narbe'],
  ['SCAR_LARGE', 'scarLarge', 'Große Narbe'],
  ['SCAR_EYE', 'scarEye', 'Augennarbe'],
  ['BIRTHMARK', 'birthmark', 'Muttermal'],
  ['WRINKLES', 'wrinkles', 'Falten'],
  ['LAUGH_LINES', 'laughLines', 'Lachfalten'],
  ['ACNE', 'acne', 'Akne'],
  ['VITILIGO', 'vitiligo', 'Vitiligo'],
  ['TATTOO_FACE', 'tattooFace', 'Gesichts-Tattoo'],
]);

export const BodyType = enumeration([
  ['SLIM', 'slim', 'Schlank'],
  ['ATHLETIC', 'athletic', 'Athletisch'],
  ['AVERAGE', 'average', 'Durchschnitt'],
  ['MUSCULAR', 'muscular', 'Muskulös'],
  ['CURVY', 'curvy', 'Kurvig'],
  ['PLUS_SIZE', 'plusSize', 'Plus-Size'],
  ['PETITE', 'petite', 'Zierlich'],
  ['TALL', 'tall', 'Groß'],
  ['SHORT', 'short', 'Klein'],
  ['BROAD_SHOULDERS', 'broadShoulders', 'Breite Schultern'],
  ['NARROW_SHOULDERS', 'narrowShoulders', 'Schmale Schultern'],
  ['HOURGLASS', 'hourglass', 'Sanduhr'],
  ['PEAR', 'pear', 'Birne'],
  ['APPLE', 'apple', 'Apfel'],
  ['RECTANGULAR', 'rectangular', 'Rechteckig'],
]);

export const Height = enumeration([
  ['VERY_SHORT', 'veryShort', 'Sehr klein'],
  ['SHORT', 'short', 'Klein'],
  ['AVERAGE', 'average', 'Durchschnitt'],
  ['TALL', 'tall', 'Groß'],
  ['VERY_TALL', 'veryTall', 'Sehr groß'],
]);

export const Pose = enumeration([
  ['STANDING', 'standing', 'Stehend'],
  ['SITTING', 'sitting', 'Sitzend'],
  ['LEANING', 'leaning', 'Angelehnt'],
  ['ARMS_CROSSED', 'armsCrossed', 'Arme verschränkt'],
  ['HANDS_ON_HIPS', 'handsOnHips', 'Hände auf Hüften'],
  ['WAVING', 'waving', 'Winkend'],
  ['POINTING', 'pointing', 'Zeigend'],
  ['THINKING', 'thinking', 'Denkend'],
  ['WALKING', 'walking', 'Gehend'],
  ['RUNNING', 'running', 'Rennend'],
  ['JUMPING', 'jumping', 'Springend'],
  ['DANCING', 'dancing', 'Tanzend'],
  ['FIGHTING_STANCE', 'fightingStance', 'Kampfstellung'],
  ['RELAXED', 'relaxed', 'Entspannt'],
  ['CONFIDENT', 'confident', 'Selbstbewusst'],
  ['SHY', 'shy', 'Schüchtern'],
]);

export const FantasyFeatures = enumeration([
  ['NONE', 'none', 'Keine'],
  ['ELF_EARS', 'elfEars', 'Elfenohren'],
  ['LONG_ELF_EARS', 'longElfEars', 'Lange Elfenohren'],
  ['POINTED_EARS', 'pointedEars', 'Spitze Ohren'],
  ['CAT_EARS', 'catEars', 'Katzenohren'],
  ['FOX_EARS', 'foxEars', 'Fuchsohren'],
  ['RABBIT_EARS', 'rabbitEars', 'Hasenohren'],
  ['SMALL_HORNS', 'smallHorns', 'Kleine Hörner'],
  ['CURVED_HORNS', 'curvedHorns', 'Gebogene Hörner'],
  ['RAM_HORNS', 'ramHorns', 'Widderhörner'],
  ['DEMON_HORNS', 'demonHorns', 'Dämonenhörner'],
  ['DRAGON_HORNS', 'dragonHorns', 'Drachenhörner'],
  ['ANTLERS', 'antlers', 'Geweih'],
  ['ANGEL_WINGS', 'angelWings', 'Engelsflügel'],
  ['DEMON_WINGS', 'demonWings', 'Dämonenflügel'],
  ['FAIRY_WINGS', 'fairyWings', 'Feenflügel'],
  ['DRAGON_WINGS', 'dragonWings', 'Drachenflügel'],
  ['BAT_WINGS', 'batWings', 'Fledermausflügel'],
  ['BUTTERFLY_WINGS', 'butterflyWings', 'Schmetterlingsflügel'],
  ['CAT_TAIL', 'catTail', 'Katzenschwanz'],
  ['FOX_TAIL', 'foxTail', 'Fuchsschwanz'],
  ['DEMON_TAIL', 'demonTail', 'Dämonenschwanz'],
  ['DRAGON_TAIL', 'dragonTail', 'Drachenschwanz'],
  ['SCALES', 'scales', 'Schuppen'],
  ['FEATHERS', 'feathers', 'Federn'],
  ['FUR', 'fur', 'Fell'],
  ['GILLS', 'gills', 'Kiemen'],
  ['SLIT_PUPILS', 'slitPupils', 'Schlitzpupillen'],
  ['GLOWING_EYES', 'glowingEyes', 'Leuchtende Augen'],
  ['THIRD_EYE', 'thirdEye', 'Drittes Auge'],
  ['FANGS', 'fangs', 'Fangzähne'],
  ['CLAWS', 'claws', 'Klauen'],
  ['HALO', 'halo', 'Heiligenschein'],
  ['AURA', 'aura', 'Aura'],
  ['MARKINGS_TRIBAL', 'markingsTribal', 'Stammeszeichen'],
  ['MARKINGS_RUNES', 'markingsRunes', 'Runen'],
  ['MARKINGS_GLOW', 'markingsGlow', 'Leuchtende Zeichen'],
]);

export const Species = enumeration([
  ['HUMAN', 'human', 'Mensch'],
  ['ELF', 'elf', 'Elfe'],
  ['DARK_ELF', 'darkElf', 'Dunkelelfe'],
  ['HALF_ELF', 'halfElf', 'Halbelfe'],
  ['DWARF', 'dwarf', 'Zwerg'],
  ['ORC', 'orc', 'Ork'],
  ['HALF_ORC', 'halfOrc', 'Halbork'],
  ['TIEFLING', 'tiefling', 'Tiefling'],
  ['VAMPIRE', 'vampire', 'Vampir'],
  ['WEREWOLF', 'werewolf', 'Werwolf'],
  ['ANGEL', 'angel', 'Engel'],
  ['DEMON', 'demon', 'Dämon'],
  ['FAIRY', 'fairy', 'Fee'],
  ['MERMAID', 'mermaid', 'Meerjungfrau'],
  ['DRAGON_BORN', 'dragonBorn', 'Drachenblut'],
  ['CYBORG', 'cyborg', 'Cyborg'],
  ['ANDROID', 'android', 'Android'],
  ['ALIEN', 'alien', 'Alien'],
]);

export const ClothingType = enumeration([
  ['CASUAL_TSHIRT', 'casualTshirt', 'T-Shirt'],
  ['CASUAL_SHIRT', 'casualShirt', 'Hemd lässig'],
  ['CASUAL_BLOUSE', 'casualBlouse', 'Bluse lässig'],
  ['CASUAL_SWEATER', 'casualSweater', 'Pullover'],
  ['CASUAL_HOODIE', 'casualHoodie', 'Hoodie'],
  ['FORMAL_SHIRT', 'formalShirt', 'Hemd formell'],
  ['FORMAL_BLOUSE', 'formalBlouse', 'Bluse formell'],
  ['FORMAL_SUIT', 'formalSuit', 'Anzug'],
  ['FORMAL_DRESS', 'formalDress', 'Abendkleid'],
  ['ATHLETIC_TANK', 'athleticTank', 'Tanktop'],
  ['ATHLETIC_JERSEY', 'athleticJersey', 'Trikot'],
  ['FANTASY_ARMOR', 'fantasyArmor', 'Fantasy-Rüstung'],
  ['FANTASY_ROBE', 'fantasyRobe', 'Robe'],
  ['FANTASY_CLOAK', 'fantasyCloak', 'Umhang'],
  ['SCIFI_SUIT', 'scifiSuit', 'SciFi-Anzug'],
  ['SCIFI_UNIFORM', 'scifiUniform', 'SciFi-Uniform'],
  ['MEDIEVAL_TUNIC', 'medievalTunic', 'Mittelalter-Tunika'],
  ['MEDIEVAL_DRESS', 'medievalDress', 'Mittelalter-Kleid'],
  ['MODERN_JACKET', 'modernJacket', 'Moderne Jacke'],
  ['MODERN_COAT', 'modernCoat', 'Moderner Mantel'],
  ['UNIFORM_MILITARY', 'uniformMilitary', 'Militäruniform'],
  ['UNIFORM_SCHOOL', 'uniformSchool', 'Schuluniform'],
  ['DRESS_CASUAL', 'dressCasual', 'Kleid lässig'],
  ['DRESS_FORMAL', 'dressFormal', 'Kleid formell'],
  ['DRESS_EVENING', 'dressEvening', 'Abendkleid'],
]);

export const ClothingColor = enumeration([
  ['BLACK', '#262E33', 'Schwarz'],
  ['WHITE', '#FFFFFF', 'Weiß'],
  ['GREY', '#929598', 'Grau'],
  ['NAVY', '#25557C'],
  ['BLUE', '#5199E4', 'Blau'],
  ['SKY_BLUE', '#65C9FF'],
  ['RED', '#FF5C5C', 'Rot'],
  ['BURGUNDY', '#800020'],
  ['PINK', '#FF488E', 'Rosa'],
  ['PURPLE', '#8B5CF6', 'Lila'],
  ['GREEN', '#22C55E', 'Grün'],
  ['OLIVE', '#6B8E23', 'Oliv'],
  ['BROWN', '#8B4513', 'Braun'],
  ['BEIGE', '#F5F5DC'],
  ['GOLD', '#FFD700', 'Gold'],
  ['SILVER', '#C0C0C0', 'Silber'],
]);

export const BackgroundColor = enumeration([
  ['WHITE', '#FFFFFF'],
  ['LIGHT_GREY', '#F5F5F5'],
  ['GREY', '#E6E6E6'],
  ['DARK_GREY', '#333333'],
  ['BLACK', '#000000'],
  ['BLUE', '#65C9FF'],
  ['PASTEL_BLUE', '#B1E2FF'],
  ['PASTEL_GREEN', '#A7FFC4'],
  ['PASTEL_PINK', '#FFB6C1'],
  ['PASTEL_YELLOW', '#FFFFB1'],
  ['PASTEL_PURPLE', '#E6E6FA'],
  ['TRANSPARENT', 'transparent'],
]);

export const ImageStyle = enumeration([
  ['PHOTOREALISTIC', 'photorealistic', 'Fotorealistisch'],
  ['CINEMATIC', 'cinematic', 'Filmisch'],
  ['ANIME', 'anime', 'Anime'],
  ['MANGA', 'manga', 'Manga'],
  ['COMIC', 'comic', 'Comic'],
  ['OIL_PAINTING', 'oilPainting', 'Ölgemälde'],
  ['WATERCOLOR', 'watercolor', 'Aquarell'],
  ['DIGITAL_ART', 'digitalArt', 'Digital Art'],
  ['THREE_D_RENDER', '3dRender', '3D Render'],
  ['PIXAR', 'pixar', 'Pixar'],
  ['DISNEY', 'disney', 'Disney'],
  ['GHIBLI', 'ghibli', 'Ghibli'],
  ['SKETCH', 'sketch', 'Skizze'],
  ['VINTAGE', 'vintage', 'Vintage'],
  ['NOIR', 'noir', 'Noir'],
  ['FANTASY', 'fantasy', 'Fantasy'],
  ['SCI_FI', 'sciFi', 'SciFi'],
  ['CYBERPUNK', 'cyberpunk', 'Cyberpunk'],
  ['STEAMPUNK', 'steampunk', 'Steampunk'],
  ['ART_NOUVEAU', 'artNouveau', 'Jugendstil'],
  ['POP_ART', 'popArt', 'Pop Art'],
]);

export const CameraAngle = enumeration([
  ['PORTRAIT', 'portrait', 'Portrait'],
  ['HEADSHOT', 'headshot', 'Kopfbild'],
  ['CLOSE_UP', 'closeUp', 'Nahaufnahme'],
  ['MEDIUM_SHOT', 'mediumShot', 'Halbkörper'],
  ['FULL_BODY', 'fullBody', 'Ganzkörper'],
  ['THREE_QUARTER', 'threeQuarter', '3/4 Ansicht'],
  ['PROFILE', 'profile', 'Profil'],
  ['LOW_ANGLE', 'lowAngle', 'Untersicht'],
  ['HIGH_ANGLE', 'highAngle', 'Aufsicht'],
  ['DUTCH_ANGLE', 'dutchAngle', 'Schräg'],
  ['BACK_VIEW', 'backView', 'Rückansicht'],
  ['OVER_SHOULDER', 'overShoulder', 'Über Schulter'],
]);

export const Lighting = enumeration([
  ['STUDIO', 'studio', 'Studio'],
  ['NATURAL', 'natural', 'Natürlich'],
  ['SOFT', 'soft', 'Weich'],
  ['DRAMATIC', 'dramatic', 'Dramatisch'],
  ['CINEMATIC', 'cinematic', 'Filmisch'],
  ['GOLDEN_HOUR', 'goldenHour', 'Goldene Stunde'],
  ['BLUE_HOUR', 'blueHour', 'Blaue Stunde'],
  ['NEON', 'neon', 'Neon'],
  ['REMBRANDT', 'rembrandt', 'Rembrandt'],
  ['BACKLIT', 'backlit', 'Gegenlicht'],
  ['RING_LIGHT', 'ringLight', 'Ringlicht'],
  ['MOODY', 'moody', 'Stimmungsvoll'],
  ['HIGH_KEY', 'highKey', 'High Key'],
  ['LOW_KEY', 'lowKey', 'Low Key'],
]);

export const BackgroundType = enumeration([
  ['NEUTRAL_GRAY', 'neutralGray', 'Neutral Grau'],
  ['NEUTRAL_WHITE', 'neutralWhite', 'Neutral Weiß'],
  ['STUDIO', 'studio', 'Studio'],
  ['GRADIENT', 'gradient', 'Verlauf'],
  ['OUTDOOR_NATURE', 'outdoorNature', 'Natur draußen'],
  ['OUTDOOR_URBAN', 'outdoorUrban', 'Stadt draußen'],
  ['INDOOR', 'indoor', 'Innenraum'],
  ['ABSTRACT', 'abstract', 'Abstrakt'],
  ['BOKEH', 'bokeh', 'Bokeh'],
  ['SOLID_COLOR', 'solidColor', 'Einfarbig'],
  ['TRANSPARENT', 'transparent', 'Transparent'],
  ['FANTASY', 'fantasy', 'Fantasy'],
  ['SCIFI', 'scifi', 'SciFi'],
]);

export const QualityPreset = enumeration([
  ['STANDARD', 'standard', 'Standard'],
  ['HIGH', 'high', 'Hoch'],
  ['ULTRA', 'ultra', 'Ultra'],
  ['MAGAZINE', 'magazine', 'Magazin'],
  ['PROFESSIONAL', 'professional', 'Professionell'],
]);

export const Gender = enumeration([
  ['FEMALE', 'female', 'Weiblich'],
  ['MALE', 'male', 'Männlich'],
  ['NON_BINARY', 'nonBinary', 'Nicht-binär'],
  ['ANDROGYNOUS', 'androgynous', 'Androgyn'],
  ['NEUTRAL', 'neutral', 'Neutral'],
]);

export const AgeRange = enumeration([
  ['CHILD', 'child', 'Kind'],
  ['TEENAGER', 'teenager', 'Teenager'],
  ['YOUNG_ADULT', 'youngAdult', 'Junger Erwachsener'],
  ['ADULT', 'adult', 'Erwachsen'],
  ['MIDDLE_AGED', 'middleAged', 'Mittleres Alter'],
  ['ELDERLY', 'elderly', 'Älter'],
]);
// The text a drop-down shows for an entry: German where the table has a
// label and the language is exactly "de", the English label otherwise.
export function optionLabel(key, language) {
  if (language === 'de') {
    const germanLabel = TRANSLATIONS_DE.get(toCamelKey(key));
    if (germanLabel !== undefined) {
      return germanLabel;
    }
  }
  return keyToLabel(key);
}
