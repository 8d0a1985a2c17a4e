// Interface texts in English and German, the current language and its
// remembered choice. Loads under node: the web view's storage is only touched
// through a guarded accessor, and tests can hand in their own storage.

export const LANGUAGE_STORAGE_KEY = 'morvaleth-language';
export const DEFAULT_LANGUAGE = 'en';

// German writes umlauts and the sharp s as ae, oe, ue and ss on purpose.
// Keys missing from the German table (the empty-section texts and the drop
// hint) deliberately show their English text through the lookup fallback.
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
    // Kept for features that the page does not show (yet).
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
    // Foundation gallery, recordings and videos.
    heroMark: 'Hero',
    setAsHero: 'Set as hero',
    heroSet: 'Hero image set!',
    recordings: 'Recordings',
    noRecordings: 'No recordings yet',
    namedRecording: 'Voice sheet',
    playMedia: 'Play',
    pauseMedia: 'Pause',
    playbackPosition: 'Playback position',
    closeVideo: 'Close video',
    // renaming and trashing items
    renameItem: 'Rename',
    renameItemTitle: 'Rename',
    moveToTrash: 'Move to Trash',
    trashItemQuestion: 'Move "{name}" and everything in its folder to the Trash?',
    trashFileQuestion: 'Move the file "{name}" to the Trash?',
    movedToTrash: '"{name}" was moved to the Trash',
    undo: 'Undo',
    restoredFromTrash: '"{name}" is back',
  },
  de: {
    refresh: 'Aktualisieren',
    changeFolder: 'Ordner wechseln',
    characters: 'Personen',
    locations: 'Orte',
    projects: 'Projekte',
    welcomeTitle: 'Morvaleth Figurarium',
    welcomeSubtitle: 'Organisiere deine KI-generierten Charaktere, Orte und Projekte an einem Ort.',
    selectFolder: 'Ordner auswaehlen',
    newCharacter: 'Neue Person',
    newLocation: 'Neuer Ort',
    newProject: 'Neues Projekt',
    back: 'Zurueck',
    edit: 'Bearbeiten',
    foundation: 'Foundation',
    angles: 'Angles',
    shots: 'Shots',
    videos: 'Videos',
    openFolder: 'Ordner oeffnen',
    noImages: 'Keine Bilder vorhanden',
    noVideos: 'Keine Videos vorhanden',
    none: 'Keine',
    newCharacterTitle: 'Neue Person',
    newLocationTitle: 'Neuer Ort',
    newProjectTitle: 'Neues Projekt',
    editProjectTitle: 'Projekt bearbeiten',
    name: 'Name',
    title: 'Titel',
    shortPrompt: 'Short Prompt',
    shortPromptPlaceholder: 'Beschreibung fuer KI-Tools...',
    namePlaceholderCharacter: 'z.B. Vicki',
    namePlaceholderLocation: 'z.B. Raumschiff Kapella',
    namePlaceholderProject: 'z.B. Vickis Erwachen',
    cancel: 'Abbrechen',
    create: 'Erstellen',
    save: 'Speichern',
    noCharacters: 'Keine Personen vorhanden',
    noLocations: 'Keine Orte vorhanden',
    enterName: 'Bitte einen Namen eingeben',
    enterTitle: 'Bitte einen Titel eingeben',
    characterExists: 'Eine Person mit diesem Namen existiert bereits',
    locationExists: 'Ein Ort mit diesem Namen existiert bereits',
    projectExists: 'Ein Projekt mit diesem Namen existiert bereits',
    errorOpeningFolder: 'Fehler beim Oeffnen des Ordners',
    errorOpeningProfile: 'Fehler beim Oeffnen des Profils',
    demoMode:
      'Demo-Modus: Die App laeuft ohne die Desktop-Anwendung, daher koennen keine Ordner ausgewaehlt werden. ' +
      'Oeffne Morvaleth Figurarium als Desktop-App, um mit deiner eigenen Bibliothek zu arbeiten.',
    copied: 'Kopiert!',
    language: 'Sprache',
    settings: 'Einstellungen',
    rootFolder: 'Hauptordner',
    close: 'Schliessen',
    updateAvailable: 'Update verfuegbar',
    newVersionAvailable: 'Version {version} ist verfuegbar!',
    currentVersion: 'Aktuelle Version',
    latestVersion: 'Neueste Version',
    downloadUpdate: 'Update herunterladen',
    later: 'Spaeter',
    checkForUpdates: 'Nach Updates suchen',
    checking: 'Pruefe...',
    upToDate: '(aktuell)',
    updateAvailableShort: '(Update verfuegbar!)',
    checkFailed: '(Pruefung fehlgeschlagen)',
    appVersion: 'App-Version',
    voice: 'Stimme',
    voiceSaved: 'Voice Sheet gespeichert!',
    voiceExported: 'Voice Sheet exportiert!',
    voiceDesignGenerator: 'Voice Design Prompt Generator',
    saved: 'Gespeichert!',
    apiKeyHint: 'Dein API Key wird lokal gespeichert und nie an uns gesendet.',
    noApiKey: 'Bitte fuege deinen ElevenLabs API Key in den Einstellungen hinzu.',
    noVoiceId: 'Bitte fuege zuerst eine ElevenLabs Voice ID hinzu',
    noText: 'Bitte gib einen Text ein',
    openSettings: 'Einstellungen oeffnen',
    getApiKey: 'API Key holen →',
    // Kept for features that the page does not show (yet).
    appTitle: 'Morvaleth Figurarium',
    copy: 'Kopieren',
    foundationFolder: 'Foundation Ordner',
    openProfile: 'Profil oeffnen',
    noPrompt: 'Kein Short Prompt vorhanden',
    relatedProjects: 'Projekte',
    editProject: 'Projekt bearbeiten',
    editPromptTitle: 'Short Prompt bearbeiten',
    errorSaving: 'Fehler beim Speichern',
    profileTemplate: [
      '=== PROFIL: {name} ===',
      '',
      'Name: {name}',
      '',
      'Beschreibung:',
      '[Hier eine ausfuehrliche Beschreibung einfuegen]',
      '',
      'Aussehen:',
      '- Haare: ',
      '- Augen: ',
      '- Groesse: ',
      '- Besondere Merkmale: ',
      '',
      'Persoenlichkeit:',
      '[Charakterzuege beschreiben]',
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
    foundationVoice: 'Foundation Voice',
    uploadMP3: 'MP3 hochladen',
    noFoundationVoice: 'Noch keine Foundation Voice',
    method: 'Methode',
    voiceProperties: 'Stimm-Eigenschaften',
    tempo: 'Tempo',
    pauses: 'Pausen',
    emphasis: 'Betonung',
    quirks: 'Eigenheiten',
    emotionalRange: 'Emotionale Range',
    defaultState: 'Standard-Zustand',
    promptSnippet: 'Prompt-Snippet',
    generatePrompt: 'Prompt generieren',
    backupFiles: 'Backup-Dateien',
    addBackup: 'Backup hinzufuegen',
    saveVoiceSheet: 'Voice Sheet speichern',
    exportVoiceSheet: 'Exportieren',
    generateAppearance: 'Aussehen generieren',
    promptHistory: 'Prompt-Verlauf',
    noHistory: 'Keine vorherigen Prompts',
    restored: 'Wiederhergestellt!',
    openElevenLabs: 'ElevenLabs',
    textToSpeech: 'Text zu Sprache',
    ttsPlaceholder: 'Text eingeben um Sprache zu generieren...',
    generateSpeech: 'Sprache generieren',
    generating: 'Generiere...',
    downloadAudio: 'Herunterladen',
    advancedSettings: 'Erweiterte Einstellungen',
    model: 'Modell',
    stability: 'Stabilitaet',
    stabilityHint: 'Hoeher = konsistenter, Niedriger = ausdrucksstaerker',
    similarity: 'Aehnlichkeit',
    similarityHint: 'Wie nah an der Original-Stimme',
    // Foundation gallery, recordings and videos.
    heroMark: 'Titelbild',
    setAsHero: 'Als Titelbild setzen',
    heroSet: 'Titelbild gesetzt!',
    recordings: 'Aufnahmen',
    noRecordings: 'Noch keine Aufnahmen',
    namedRecording: 'Voice Sheet',
    playMedia: 'Abspielen',
    pauseMedia: 'Pause',
    playbackPosition: 'Wiedergabeposition',
    closeVideo: 'Video schliessen',
    // renaming and trashing items
    renameItem: 'Umbenennen',
    renameItemTitle: 'Umbenennen',
    moveToTrash: 'In den Papierkorb',
    trashItemQuestion: '"{name}" mit allem in seinem Ordner in den Papierkorb verschieben?',
    trashFileQuestion: 'Die Datei "{name}" in den Papierkorb verschieben?',
    movedToTrash: '"{name}" liegt im Papierkorb',
    undo: 'Rückgängig',
    restoredFromTrash: '"{name}" ist zurück',
  },
};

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
