// The one place where library texts (names, prompts, file names, asset URLs)
// are made safe for markup. Every builder that puts such a text into HTML goes
// through one of these two functions.

const ELEMENT_TEXT_ESCAPES = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  "'": '&#39;',
};

// Quotes are escaped too, so the result is also safe inside a quoted attribute.
export function escapeHtml(value) {
  return String(value ?? '').replace(/[&<>"']/g, (character) => ELEMENT_TEXT_ESCAPES[character]);
}

// For attribute values; the backtick is escaped as well because some old
// parsers treated it as an attribute quote.
export function escapeAttribute(value) {
  return escapeHtml(value).replace(/`/g, '&#96;');
}
