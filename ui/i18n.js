// Interface texts in English and German, the current language and its
// remembered choice. Loads under node: the web view's storage is only touched
// through a guarded accessor, and tests can hand in their own storage.

export const LANGUAGE_STORAGE_KEY = 'morvaleth-language';
export const DEFAULT_LANGUAGE = 'en';

// Both tables hold the same keys; German is written with real umlauts and ß.
// Texts that depend on the kind of item come in pairs ending in Character and
// Location, picked with `kindKey`.
export const translations = {
  en: {
    refresh: 'Refresh',
    changeFolder: 'Change Folder',
    characters: 'Characters',
    locations: 'Locations',
    projects: 'Projects',
    welcomeTitle: 'Morvaleth Figurarium',
    welcomeSubtitle: 'Organize your AI-generated characters, locations, and projects in one place.',
    selectFolder: 'Select Folder',
    newCharacter: 'New Character',
    newLocation: 'New Location',
    newProject: 'New Project',
    back: 'Back',
    edit: 'Edit',
    foundation: 'Foundation',
    angles: 'Angles',
    shots: 'Shots',
    videos: 'Videos',
    openFolder: 'Open Folder',
    noImages: 'No images available',
    noVideos: 'No videos available',
    none: 'None',
    noAngles: 'No angle shots yet',
    noShots: 'No shots yet',
    noProjects: 'No related projects yet',
    noHeroImage: 'No image',
    dropImagesHint: 'Drop images here or open folder to add',
    newCharacterTitle: 'New Character',
    newLocationTitle: 'New Location',
    newProjectTitle: 'New Project',
    editProjectTitle: 'Edit Project',
    name: 'Name',
    title: 'Title',
    shortPrompt: 'Short Prompt',
    shortPromptPlaceholder: 'Description for AI tools...',
    namePlaceholderCharacter: 'e.g. Vicki',
    namePlaceholderLocation: 'e.g. Spaceship Kapella',
    namePlaceholderProject: "e.g. Vicki's Awakening",
    cancel: 'Cancel',
    create: 'Create',
    save: 'Save',
    noCharacters: 'No characters available',
    noLocations: 'No locations available',
    enterName: 'Please enter a name',
    enterTitle: 'Please enter a title',
    characterExists: 'A character with this name already exists',
    locationExists: 'A location with this name already exists',
    projectExists: 'A project with this name already exists',
    errorOpeningFolder: 'Error opening folder',
    errorOpeningProfile: 'Error opening profile',
    demoMode:
      'Demo mode: the app is running without the desktop application, so folders cannot be selected. ' +
      'Open Morvaleth Figurarium as a desktop app to work with your own library.',
    copied: 'Copied!',
    language: 'Language',
    settings: 'Settings',
    rootFolder: 'Root Folder',
    close: 'Close',
    updateAvailable: 'Update Available',
    newVersionAvailable: 'Version {version} is available!',
    currentVersion: 'Current version',
    latestVersion: 'Latest version',
    downloadUpdate: 'Download Update',
    later: 'Later',
    checkForUpdates: 'Check for Updates',
    checking: 'Checking...',
    upToDate: '(up to date)',
    updateAvailableShort: '(update available!)',
    checkFailed: '(check failed)',
    appVersion: 'App Version',
    voice: 'Voice',
    voiceSaved: 'Voice sheet saved!',
    voiceExported: 'Voice sheet exported!',
    voiceDesignGenerator: 'Voice Design Prompt Generator',
    saved: 'Saved!',
    apiKeyHint: 'Your API key is stored locally and never sent to us.',
    noApiKey: 'Please add your ElevenLabs API key in Settings.',
    noVoiceId: 'Please add an ElevenLabs Voice ID first',
    noText: 'Please enter some text to generate',
    openSettings: 'Open Settings',
    getApiKey: 'Get your API key →',
    appTitle: 'Morvaleth Figurarium',
    copy: 'Copy',
    foundationFolder: 'Foundation Folder',
    openProfile: 'Open Profile',
    noPrompt: 'No short prompt available',
    relatedProjects: 'Projects',
    editProject: 'Edit Project',
    editPromptTitle: 'Edit Short Prompt',
    errorSaving: 'Error saving',
    profileTemplate: [
      '=== PROFILE: {name} ===',
      '',
      'Name: {name}',
      '',
      'Description:',
      '[Add a detailed description here]',
      '',
      'Appearance:',
      '- Hair: ',
      '- Eyes: ',
      '- Height: ',
      '- Distinctive features: ',
      '',
      'Personality:',
      '[Describe character traits]',
      '',
      'Background:',
      '[Backstory and important information]',
      '',
      'Relationships:',
      '[Connections to other characters/locations]',
      '',
      'Notes:',
      '[Additional important details]',
      '',
    ].join('\n'),
    foundationVoice: 'Foundation Voice',
    uploadMP3: 'Upload MP3',
    noFoundationVoice: 'No foundation voice yet',
    method: 'Method',
    voiceProperties: 'Voice Properties',
    tempo: 'Tempo',
    pauses: 'Pauses',
    emphasis: 'Emphasis',
    quirks: 'Quirks',
    emotionalRange: 'Emotional Range',
    defaultState: 'Default State',
    promptSnippet: 'Prompt Snippet',
    generatePrompt: 'Generate Prompt',
    backupFiles: 'Backup Files',
    addBackup: 'Add Backup',
    saveVoiceSheet: 'Save Voice Sheet',
    exportVoiceSheet: 'Export',
    generateAppearance: 'Generate Appearance',
    promptHistory: 'Prompt History',
    noHistory: 'No previous prompts',
    restored: 'Restored!',
    openElevenLabs: 'ElevenLabs',
    textToSpeech: 'Text to Speech',
    ttsPlaceholder: 'Enter text to generate speech...',
    generateSpeech: 'Generate Speech',
    generating: 'Generating...',
    downloadAudio: 'Download',
    advancedSettings: 'Advanced Settings',
    model: 'Model',
    stability: 'Stability',
    stabilityHint: 'Higher = more consistent, Lower = more expressive',
    similarity: 'Similarity',
    similarityHint: 'How closely to match the original voice',

    // The page's fixed texts: header, tabs, detail view, viewer.
    openCharactersFolder: 'Open Characters folder',
    openLocationsFolder: 'Open Locations folder',
    openProjectsFolder: 'Open Projects folder',
    detailSections: 'Sections',
    backToList: 'Back to list',
    addNew: 'Add new',
    previousImage: 'Previous image',
    nextImage: 'Next image',
    revealInFinder: 'Reveal in Finder',
    imageNumber: 'Image {number}',
    imageViewer: 'Image viewer',

    // The foundation section's set-up steps and edit mode.
    describeTitleCharacter: 'Generate Character Description',
    describeTitleLocation: 'Generate Location Description',
    describeHelpCharacter:
      "Describe your character's look in detail. This description will be used to generate a consistent image.",
    describeHelpLocation:
      'Describe your location in detail: setting, era, time of day, weather, light and mood. ' +
      'This description will be used to generate a consistent image.',
    describeTextCharacter: "Describe your character's appearance for AI image generation",
    describeTextLocation: "Describe your location's look for AI image generation",
    generateDescription: 'Generate Description',
    orCreateManually: 'Or create manually with:',
    imageStepTitle: 'Generate Foundation Image',
    imageHelpCharacter:
      'Use your character description to generate an image. Choose neutral pose, natural lighting, simple background.',
    imageHelpLocation:
      'Use your location description to generate an image. Choose a wide, clear view and even lighting, without people.',
    imageStepText: 'Use your description to create a foundation image',
    uploadStepTitle: 'Upload Foundation Image',
    uploadStepText: 'Upload or drop your generated foundation image',
    dropzoneText: 'Drop image here or click to upload',
    shortPromptStepTitle: 'Generate Short Prompt',
    shortPromptHelp:
      'Let ChatGPT analyze your uploaded image and create a short prompt (visual invariants) for consistent AI generation.',
    shortPromptStepText: 'Have ChatGPT analyze your image and create the short prompt',
    copyTemplateSummary: 'Copy this prompt for ChatGPT',
    copyPrompt: 'Copy Prompt',
    pasteShortPromptPlaceholder: 'Paste your generated short prompt here...',
    saveShortPrompt: 'Save Short Prompt',
    foundationComplete: 'Foundation complete',
    editSettings: 'Edit Settings',
    foundationImages: 'Foundation Images',
    addImage: 'Add Image',
    help: 'Help',
    imageSaved: 'Foundation image saved!',
    dropImageFile: 'Please drop an image file',
    errorUploading: 'Error uploading',
    errorCopyingFiles: 'Error copying files',
    errorRevealingFile: 'Error revealing file',
    errorExporting: 'Error exporting',
    invariantsTemplateCharacter: [
      'Analyze this photo and make a list of its visual invariants.',
      '',
      'Describe precisely:',
      '1. Face shape (oval, round, square, heart-shaped)',
      '2. Eye shape and color',
      '3. Eyebrows',
      '4. Nose shape',
      '5. Lip shape',
      '6. Hair color, texture, length',
      '7. Skin tone',
      '8. Distinctive features',
      '',
      'Then write a SHORT FORM (2-3 lines in English) for AI prompts:',
      'Example: "oval face, almond-shaped dark brown eyes, black wavy shoulder-length hair, warm skin tone, freckles on cheeks"',
    ].join('\n'),
    invariantsTemplateLocation: [
      'Analyze this image of a place and make a list of its visual invariants.',
      '',
      'Describe precisely:',
      '1. Kind of place (interior or exterior, its purpose)',
      '2. Architecture and layout',
      '3. Materials and surfaces',
      '4. Era and style',
      '5. Light (source, direction, color)',
      '6. Color palette',
      '7. Weather and time of day',
      '8. Distinctive details and objects',
      '',
      'Then write a SHORT FORM (2-3 lines in English) for AI prompts:',
      'Example: "narrow steel corridor of a spaceship, ribbed walls, cold blue ceiling lights, worn metal floor, red warning lamps"',
    ].join('\n'),

    // The voice section.
    voicePromptStepTitle: 'Generate Voice Prompt',
    voicePromptStepText: 'Create a voice description for ElevenLabs Voice Design',
    voicePromptPlaceholder: 'Voice: calm mid-pace, frequent thinking pauses, warm tone...',
    generateVoicePrompt: 'Generate Voice Prompt',
    voiceCreateStepTitle: 'Create Voice at ElevenLabs',
    voiceCreateStepText: 'Use your prompt to create a voice, then copy the Voice ID',
    openVoiceDesign: 'Open ElevenLabs Voice Design ↗',
    voiceIdStepTitle: 'Enter Voice ID',
    voiceIdStepText: 'Paste your ElevenLabs Voice ID to enable Text-to-Speech',
    voiceIdPlaceholder: 'Paste Voice ID here...',
    voiceIdLabel: 'ElevenLabs Voice ID',
    voiceSampleSummary: 'Optional: Upload Foundation Voice Sample',
    voiceSampleHint: 'Upload an MP3 as reference for voice cloning',
    playRecording: 'Play',
    playbackPosition: 'Playback position',
    replace: 'Replace',
    methodClone: 'Clone',
    methodDesign: 'Design',
    methodLibrary: 'Library',
    copyVoiceId: 'Copy Voice ID',
    speechPlaceholder: "Enter text to generate speech with this character's voice...",
    speechText: 'Text to speak',
    tagLaughs: 'laughs',
    tagSighs: 'sighs',
    tagWhispers: 'whispers',
    tagShouts: 'shouts',
    tagExcited: 'excited',
    tagPause: 'pause',
    modelBest: 'v3 (best quality)',
    modelMultilingual: 'Multilingual v2',
    modelTurbo: 'Turbo (fast)',
    exportVoiceSheetHint: 'Export the voice sheet as Markdown',

    // Dialogs.
    optional: '(optional)',
    promptGeneratorButton: 'Prompt Generator',
    characterPromptGenerator: 'Character Prompt Generator',
    locationPromptGenerator: 'Location Prompt Generator',
    apiKeyLabel: 'ElevenLabs API Key',
    showHideKey: 'Show/Hide',
    promptReplaced: 'The generated prompt replaced your text.',
    undo: 'Undo',
  },
  de: {
    refresh: 'Aktualisieren',
    changeFolder: 'Ordner wechseln',
    characters: 'Personen',
    locations: 'Orte',
    projects: 'Projekte',
    welcomeTitle: 'Morvaleth Figurarium',
    welcomeSubtitle: 'Organisiere deine KI-generierten Personen, Orte und Projekte an einem Ort.',
    selectFolder: 'Ordner auswählen',
    newCharacter: 'Neue Person',
    newLocation: 'Neuer Ort',
    newProject: 'Neues Projekt',
    back: 'Zurück',
    edit: 'Bearbeiten',
    foundation: 'Basis',
    angles: 'Blickwinkel',
    shots: 'Aufnahmen',
    videos: 'Videos',
    openFolder: 'Ordner öffnen',
    noImages: 'Keine Bilder vorhanden',
    noVideos: 'Keine Videos vorhanden',
    none: 'Keine',
    noAngles: 'Noch keine Blickwinkel',
    noShots: 'Noch keine Aufnahmen',
    noProjects: 'Noch keine zugehörigen Projekte',
    noHeroImage: 'Kein Bild',
    dropImagesHint: 'Bilder hierher ziehen oder den Ordner öffnen, um welche hinzuzufügen',
    newCharacterTitle: 'Neue Person',
    newLocationTitle: 'Neuer Ort',
    newProjectTitle: 'Neues Projekt',
    editProjectTitle: 'Projekt bearbeiten',
    name: 'Name',
    title: 'Titel',
    shortPrompt: 'Kurz-Prompt',
    shortPromptPlaceholder: 'Beschreibung für KI-Werkzeuge …',
    namePlaceholderCharacter: 'z. B. Vicki',
    namePlaceholderLocation: 'z. B. Raumschiff Kapella',
    namePlaceholderProject: 'z. B. Vickis Erwachen',
    cancel: 'Abbrechen',
    create: 'Erstellen',
    save: 'Speichern',
    noCharacters: 'Keine Personen vorhanden',
    noLocations: 'Keine Orte vorhanden',
    enterName: 'Bitte einen Namen eingeben',
    enterTitle: 'Bitte einen Titel eingeben',
    characterExists: 'Eine Person mit diesem Namen gibt es bereits',
    locationExists: 'Einen Ort mit diesem Namen gibt es bereits',
    projectExists: 'Ein Projekt mit diesem Namen gibt es bereits',
    errorOpeningFolder: 'Fehler beim Öffnen des Ordners',
    errorOpeningProfile: 'Fehler beim Öffnen des Profils',
    demoMode:
      'Demo-Modus: Die App läuft ohne die Desktop-Anwendung, daher können keine Ordner ausgewählt werden. ' +
      'Öffne Morvaleth Figurarium als Desktop-App, um mit deiner eigenen Bibliothek zu arbeiten.',
    copied: 'Kopiert!',
    language: 'Sprache',
    settings: 'Einstellungen',
    rootFolder: 'Hauptordner',
    close: 'Schließen',
    updateAvailable: 'Update verfügbar',
    newVersionAvailable: 'Version {version} ist verfügbar!',
    currentVersion: 'Aktuelle Version',
    latestVersion: 'Neueste Version',
    downloadUpdate: 'Update herunterladen',
    later: 'Später',
    checkForUpdates: 'Nach Updates suchen',
    checking: 'Wird geprüft …',
    upToDate: '(aktuell)',
    updateAvailableShort: '(Update verfügbar!)',
    checkFailed: '(Prüfung fehlgeschlagen)',
    appVersion: 'App-Version',
    voice: 'Stimme',
    voiceSaved: 'Stimmprofil gespeichert!',
    voiceExported: 'Stimmprofil exportiert!',
    voiceDesignGenerator: 'Generator für Stimmdesign-Prompts',
    saved: 'Gespeichert!',
    apiKeyHint: 'Dein API-Schlüssel wird nur auf diesem Rechner gespeichert und nie an uns gesendet.',
    noApiKey: 'Bitte trage deinen ElevenLabs-API-Schlüssel in den Einstellungen ein.',
    noVoiceId: 'Bitte trage zuerst eine ElevenLabs-Voice-ID ein',
    noText: 'Bitte gib einen Text ein',
    openSettings: 'Einstellungen öffnen',
    getApiKey: 'API-Schlüssel holen →',
    appTitle: 'Morvaleth Figurarium',
    copy: 'Kopieren',
    foundationFolder: 'Basis-Ordner',
    openProfile: 'Profil öffnen',
    noPrompt: 'Kein Kurz-Prompt vorhanden',
    relatedProjects: 'Projekte',
    editProject: 'Projekt bearbeiten',
    editPromptTitle: 'Kurz-Prompt bearbeiten',
    errorSaving: 'Fehler beim Speichern',
    profileTemplate: [
      '=== PROFIL: {name} ===',
      '',
      'Name: {name}',
      '',
      'Beschreibung:',
      '[Hier eine ausführliche Beschreibung einfügen]',
      '',
      'Aussehen:',
      '- Haare: ',
      '- Augen: ',
      '- Größe: ',
      '- Besondere Merkmale: ',
      '',
      'Persönlichkeit:',
      '[Charakterzüge beschreiben]',
      '',
      'Hintergrund:',
      '[Vorgeschichte und wichtige Informationen]',
      '',
      'Beziehungen:',
      '[Verbindungen zu anderen Personen/Orten]',
      '',
      'Notizen:',
      '[Weitere wichtige Details]',
      '',
    ].join('\n'),
    foundationVoice: 'Basis-Stimme',
    uploadMP3: 'MP3 hochladen',
    noFoundationVoice: 'Noch keine Basis-Stimme',
    method: 'Methode',
    voiceProperties: 'Stimm-Eigenschaften',
    tempo: 'Tempo',
    pauses: 'Pausen',
    emphasis: 'Betonung',
    quirks: 'Eigenheiten',
    emotionalRange: 'Emotionale Bandbreite',
    defaultState: 'Grundzustand',
    promptSnippet: 'Prompt-Baustein',
    generatePrompt: 'Prompt erzeugen',
    backupFiles: 'Sicherungsdateien',
    addBackup: 'Sicherung hinzufügen',
    saveVoiceSheet: 'Stimmprofil speichern',
    exportVoiceSheet: 'Exportieren',
    generateAppearance: 'Aussehen erzeugen',
    promptHistory: 'Prompt-Verlauf',
    noHistory: 'Keine früheren Prompts',
    restored: 'Wiederhergestellt!',
    openElevenLabs: 'ElevenLabs',
    textToSpeech: 'Text zu Sprache',
    ttsPlaceholder: 'Text eingeben, um Sprache zu erzeugen …',
    generateSpeech: 'Sprache erzeugen',
    generating: 'Wird erzeugt …',
    downloadAudio: 'Herunterladen',
    advancedSettings: 'Erweiterte Einstellungen',
    model: 'Modell',
    stability: 'Stabilität',
    stabilityHint: 'Höher = gleichmäßiger, niedriger = ausdrucksstärker',
    similarity: 'Ähnlichkeit',
    similarityHint: 'Wie genau die Originalstimme getroffen wird',

    openCharactersFolder: 'Ordner „Personen“ öffnen',
    openLocationsFolder: 'Ordner „Orte“ öffnen',
    openProjectsFolder: 'Ordner „Projekte“ öffnen',
    detailSections: 'Bereiche',
    backToList: 'Zurück zur Liste',
    addNew: 'Neu anlegen',
    previousImage: 'Vorheriges Bild',
    nextImage: 'Nächstes Bild',
    revealInFinder: 'Im Ordner zeigen',
    imageNumber: 'Bild {number}',
    imageViewer: 'Bildansicht',

    describeTitleCharacter: 'Beschreibung der Person erzeugen',
    describeTitleLocation: 'Beschreibung des Ortes erzeugen',
    describeHelpCharacter:
      'Beschreibe das Aussehen deiner Person genau. Aus dieser Beschreibung entsteht ein einheitliches Bild.',
    describeHelpLocation:
      'Beschreibe deinen Ort genau: Schauplatz, Epoche, Tageszeit, Wetter, Licht und Stimmung. ' +
      'Aus dieser Beschreibung entsteht ein einheitliches Bild.',
    describeTextCharacter: 'Beschreibe das Aussehen deiner Person für die KI-Bilderzeugung',
    describeTextLocation: 'Beschreibe das Aussehen deines Ortes für die KI-Bilderzeugung',
    generateDescription: 'Beschreibung erzeugen',
    orCreateManually: 'Oder selbst erstellen mit:',
    imageStepTitle: 'Basisbild erzeugen',
    imageHelpCharacter:
      'Erzeuge mit der Beschreibung deiner Person ein Bild. Wähle eine neutrale Pose, natürliches Licht und einen schlichten Hintergrund.',
    imageHelpLocation:
      'Erzeuge mit der Beschreibung deines Ortes ein Bild. Wähle eine weite, klare Ansicht, gleichmäßiges Licht und keine Menschen.',
    imageStepText: 'Erstelle mit deiner Beschreibung ein Basisbild',
    uploadStepTitle: 'Basisbild hochladen',
    uploadStepText: 'Lade dein erzeugtes Basisbild hoch oder ziehe es hierher',
    dropzoneText: 'Bild hierher ziehen oder zum Hochladen klicken',
    shortPromptStepTitle: 'Kurz-Prompt erzeugen',
    shortPromptHelp:
      'Lass ChatGPT dein hochgeladenes Bild auswerten und einen Kurz-Prompt (visuelle Merkmale) für eine einheitliche KI-Erzeugung schreiben.',
    shortPromptStepText: 'Lass ChatGPT dein Bild auswerten und den Kurz-Prompt schreiben',
    copyTemplateSummary: 'Diesen Prompt für ChatGPT kopieren',
    copyPrompt: 'Prompt kopieren',
    pasteShortPromptPlaceholder: 'Füge hier deinen erzeugten Kurz-Prompt ein …',
    saveShortPrompt: 'Kurz-Prompt speichern',
    foundationComplete: 'Basis vollständig',
    editSettings: 'Einstellungen bearbeiten',
    foundationImages: 'Basisbilder',
    addImage: 'Bild hinzufügen',
    help: 'Hilfe',
    imageSaved: 'Basisbild gespeichert!',
    dropImageFile: 'Bitte eine Bilddatei ablegen',
    errorUploading: 'Fehler beim Hochladen',
    errorCopyingFiles: 'Fehler beim Kopieren der Dateien',
    errorRevealingFile: 'Fehler beim Zeigen der Datei',
    errorExporting: 'Fehler beim Exportieren',
    invariantsTemplateCharacter: [
      'Analysiere dieses Foto und erstelle eine Liste visueller Invarianten.',
      '',
      'Beschreibe präzise:',
      '1. Gesichtsform (oval, rund, eckig, herzförmig)',
      '2. Augenform und -farbe',
      '3. Augenbrauen',
      '4. Nasenform',
      '5. Lippenform',
      '6. Haarfarbe, -struktur, -länge',
      '7. Hautton',
      '8. Besondere Merkmale',
      '',
      'Erstelle dann eine KURZFORM (2-3 Zeilen englisch) für AI-Prompts:',
      'Beispiel: "oval face, almond-shaped dark brown eyes, black wavy shoulder-length hair, warm skin tone, freckles on cheeks"',
    ].join('\n'),
    invariantsTemplateLocation: [
      'Analysiere dieses Bild eines Ortes und erstelle eine Liste visueller Invarianten.',
      '',
      'Beschreibe präzise:',
      '1. Art des Ortes (innen oder außen, sein Zweck)',
      '2. Architektur und Aufbau',
      '3. Materialien und Oberflächen',
      '4. Epoche und Stil',
      '5. Licht (Quelle, Richtung, Farbe)',
      '6. Farbpalette',
      '7. Wetter und Tageszeit',
      '8. Besondere Details und Gegenstände',
      '',
      'Erstelle dann eine KURZFORM (2-3 Zeilen englisch) für AI-Prompts:',
      'Beispiel: "narrow steel corridor of a spaceship, ribbed walls, cold blue ceiling lights, worn metal floor, red warning lamps"',
    ].join('\n'),

    voicePromptStepTitle: 'Stimm-Prompt erzeugen',
    voicePromptStepText: 'Erstelle eine Stimmbeschreibung für das Voice Design von ElevenLabs',
    voicePromptPlaceholder: 'Stimme: ruhig, mittleres Tempo, häufige Denkpausen, warmer Klang …',
    generateVoicePrompt: 'Stimm-Prompt erzeugen',
    voiceCreateStepTitle: 'Stimme bei ElevenLabs erstellen',
    voiceCreateStepText: 'Erstelle mit deinem Prompt eine Stimme und kopiere dann die Voice-ID',
    openVoiceDesign: 'Voice Design von ElevenLabs öffnen ↗',
    voiceIdStepTitle: 'Voice-ID eintragen',
    voiceIdStepText: 'Füge deine ElevenLabs-Voice-ID ein, um die Sprachausgabe zu nutzen',
    voiceIdPlaceholder: 'Voice-ID hier einfügen …',
    voiceIdLabel: 'ElevenLabs-Voice-ID',
    voiceSampleSummary: 'Optional: Basis-Stimmprobe hochladen',
    voiceSampleHint: 'Lade eine MP3 als Vorlage zum Klonen der Stimme hoch',
    playRecording: 'Abspielen',
    playbackPosition: 'Wiedergabeposition',
    replace: 'Ersetzen',
    methodClone: 'Klonen',
    methodDesign: 'Design',
    methodLibrary: 'Bibliothek',
    copyVoiceId: 'Voice-ID kopieren',
    speechPlaceholder: 'Text eingeben, den diese Person mit ihrer Stimme sprechen soll …',
    speechText: 'Zu sprechender Text',
    tagLaughs: 'lacht',
    tagSighs: 'seufzt',
    tagWhispers: 'flüstert',
    tagShouts: 'ruft',
    tagExcited: 'begeistert',
    tagPause: 'Pause',
    modelBest: 'v3 (beste Qualität)',
    modelMultilingual: 'Mehrsprachig v2',
    modelTurbo: 'Turbo (schnell)',
    exportVoiceSheetHint: 'Stimmprofil als Markdown exportieren',

    optional: '(optional)',
    promptGeneratorButton: 'Prompt-Generator',
    characterPromptGenerator: 'Prompt-Generator für Personen',
    locationPromptGenerator: 'Prompt-Generator für Orte',
    apiKeyLabel: 'ElevenLabs-API-Schlüssel',
    showHideKey: 'Anzeigen/Verbergen',
    promptReplaced: 'Der erzeugte Prompt hat deinen Text ersetzt.',
    undo: 'Rückgängig',
  },
};

// The key of a text that reads differently for characters and locations.
export function kindKey(stem, itemType) {
  return `${stem}${itemType === 'orte' ? 'Location' : 'Character'}`;
}

for (const table of Object.values(translations)) {
  Object.freeze(table);
}
Object.freeze(translations);

export const SUPPORTED_LANGUAGES = Object.freeze(Object.keys(translations));

export function isSupportedLanguage(lang) {
  return typeof lang === 'string' && Object.hasOwn(translations, lang);
}

// Anything without a table (a missing code, a stale or hand-edited value)
// behaves as English.
export function normalizeLanguage(lang) {
  return isSupportedLanguage(lang) ? lang : DEFAULT_LANGUAGE;
}

function textIn(table, key) {
  if (typeof key !== 'string' || !Object.hasOwn(table, key)) {
    return '';
  }
  const text = table[key];
  return typeof text === 'string' ? text : '';
}

// The lookup behind `t`, for a given language: that language's non-empty text,
// else the English text, else the key itself so a missing text is visible.
export function translate(lang, key) {
  const text = textIn(translations[normalizeLanguage(lang)], key);
  if (text !== '') {
    return text;
  }
  const english = textIn(translations[DEFAULT_LANGUAGE], key);
  return english !== '' ? english : String(key);
}

// `null` means the web view's own localStorage, when there is one.
let injectedStorage = null;

export function setLanguageStorage(storage) {
  injectedStorage = storage ?? null;
}

function languageStorage() {
  if (injectedStorage) {
    return injectedStorage;
  }
  try {
    // Reading localStorage can itself throw (storage disabled by the web view).
    const storage = globalThis.localStorage;
    return storage && typeof storage.getItem === 'function' ? storage : null;
  } catch {
    return null;
  }
}

export function getLanguage() {
  const storage = languageStorage();
  if (!storage) {
    return DEFAULT_LANGUAGE;
  }
  try {
    return normalizeLanguage(storage.getItem(LANGUAGE_STORAGE_KEY));
  } catch (error) {
    console.warn('getLanguage: could not read the stored language', error);
    return DEFAULT_LANGUAGE;
  }
}

// Live binding: importers always see the current value.
export let currentLanguage = getLanguage();

export function setLanguage(lang) {
  currentLanguage = normalizeLanguage(lang);
  const storage = languageStorage();
  if (!storage) {
    return;
  }
  try {
    storage.setItem(LANGUAGE_STORAGE_KEY, currentLanguage);
  } catch (error) {
    // The choice still holds for this session; it is only not remembered.
    console.warn('setLanguage: could not store the language', error);
  }
}

export function t(key) {
  return translate(currentLanguage, key);
}
