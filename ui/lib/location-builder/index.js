// Entry of the location prompt builder: the page needs only the panel.
export { LocationPromptGenerator } from './panel.js';
