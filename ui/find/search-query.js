// The search field's language: free words, and terms written `key op value`
// ("tag:villain", "rating:>=4", "in:\"Night Run\"", "-has:voice"). Quotes keep
// blanks inside a word or a value; a leading "-" negates. Pure: no DOM, runs
// under node.
//
//   parseSearchQuery('villain tag:"sci fi" -has:voice')
//   → { words: [{ value: 'villain', negated: false, raw: 'villain' }],
//       terms: [{ key: 'tag', op: ':', value: 'sci fi', negated: false, raw: 'tag:sci fi' },
//               { key: 'has', op: ':', value: 'voice', negated: true, raw: 'has:voice' }] }
//
// Which keys mean something is the matcher's business (search-terms.js): a term
// whose key it does not know is searched as the free word of its raw text, so a
// name holding ":" is still found.

// German keys people type, read as the keys the matcher knows.
export const KEY_ALIASES = Object.freeze({
  schlagwort: 'tag',
  bewertung: 'rating',
  hat: 'has',
  bilder: 'images',
});

const OPENING_QUOTES = '"\u201C\u201E\u00AB\u2039\u201A\u2018';
const CLOSING_QUOTES = Object.freeze({
  '"': '"',
  '\u201C': '\u201D\u201C"',
  '\u201E': '\u201C\u201D"',
  '\u00AB': '\u00BB"',
  '\u2039': '\u203A"',
  '\u201A': '\u2018\u2019"',
  '\u2018': '\u2019"',
});

const TERM = /^([\p{L}_][\p{L}\p{N}_-]*)(:>=|:<=|:>|:<|:=|:|>=|<=|=|>|<)/u;

// Splits text at white space outside quotes. Each token: its text without the
// quote marks, and where (in that text) the first quoted part began, so that
// '"tag:x"' stays a word while 'tag:"x y"' is a term.
function tokens(text) {
  const found = [];
  let current = null;
  let closing = null;
  const start = () => {
    current ??= { text: '', quotedFrom: Infinity };
  };
  for (const character of text) {
    if (closing !== null) {
      if (closing.includes(character)) {
        closing = null;
      } else {
        current.text += character;
      }
    } else if (OPENING_QUOTES.includes(character)) {
      start();
      current.quotedFrom = Math.min(current.quotedFrom, current.text.length);
      closing = CLOSING_QUOTES[character];
    } else if (/\s/u.test(character)) {
      if (current !== null) {
        found.push(current);
        current = null;
      }
    } else {
      start();
      current.text += character;
    }
  }
  if (current !== null) {
    found.push(current);
  }
  return found;
}

function readToken({ text, quotedFrom }) {
  let body = text;
  let negated = false;
  let offset = 0;
  if (body.startsWith('-') && quotedFrom > 0) {
    negated = true;
    body = body.slice(1);
    offset = 1;
  }
  const term = TERM.exec(body);
  if (term && term[0].length + offset <= quotedFrom) {
    const typed = term[1].toLowerCase();
    const op = term[2] === ':' ? ':' : term[2].replace(/^:/u, '');
    return {
      kind: 'term',
      key: KEY_ALIASES[typed] ?? typed,
      op,
      value: body.slice(term[0].length),
      negated,
      raw: body,
    };
  }
  return { kind: 'word', value: body, negated, raw: body };
}

// { words, terms }: words as { value, negated, raw }, terms as { key (lower
// case), op (':' '=' '>' '>=' '<' '<='), value (unquoted), negated, raw }. A
// lone "-" and empty quotes are dropped.
export function parseSearchQuery(text) {
  const words = [];
  const terms = [];
  for (const token of tokens(String(text ?? ''))) {
    const read = readToken(token);
    if (read.kind === 'term') {
      const { kind, ...term } = read;
      terms.push(Object.freeze(term));
    } else if (read.value !== '') {
      words.push(Object.freeze({ value: read.value, negated: read.negated, raw: read.raw }));
    }
  }
  return { words, terms };
}

// A value as the field shows it: quoted when it holds a blank or a quote mark.
export function quoteSearchValue(value) {
  const text = String(value ?? '');
  if (text !== '' && !/[\s"\u201C\u201D\u201E\u00AB\u00BB\u2039\u203A\u201A\u2018\u2019]/u.test(text)) {
    return text;
  }
  return `"${text.replaceAll('"', '')}"`;
}

// The text of one term, as a filter writes it into the field.
export function formatSearchTerm({ key, op = ':', value, negated = false }) {
  const operator = op === ':' ? ':' : `:${op}`;
  return `${negated ? '-' : ''}${key}${operator}${quoteSearchValue(value)}`;
}

// The query with a term added, or taken out when the same term is already
// there: what a click on a filter does. Free words and other terms stay.
export function toggleSearchTerm(text, term) {
  const wanted = formatSearchTerm(term);
  const kept = [];
  let removed = false;
  for (const token of tokens(String(text ?? ''))) {
    const read = readToken(token);
    if (read.kind === 'term' && formatSearchTerm(read) === wanted) {
      removed = true;
    } else if (read.kind === 'term') {
      kept.push(formatSearchTerm(read));
    } else if (read.value !== '') {
      kept.push(`${read.negated ? '-' : ''}${quoteSearchValue(read.value)}`);
    }
  }
  if (!removed) {
    kept.push(wanted);
  }
  return kept.join(' ');
}

// Whether the query holds exactly this term (a filter shown as pressed).
export function holdsSearchTerm(text, term) {
  const wanted = formatSearchTerm(term);
  return parseSearchQuery(text).terms.some((held) => formatSearchTerm(held) === wanted);
}
