// Entry of the voice design prompt generator: the page needs only the panel.
export { VoiceDesignPromptGenerator } from './panel.js';
