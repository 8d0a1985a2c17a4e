// Escaping for text placed into markup, safe in element content and in
// quoted attribute values alike.

const REPLACEMENTS = {
  '&': '&amp;',
  '<': '&lt;',
  '>': '&gt;',
  '"': '&quot;',
  "'": '&#39;',
};

export function escapeHtml(value) {
  return String(value ?? '').replace(/[&<>"']/g, (character) => REPLACEMENTS[character]);
}
