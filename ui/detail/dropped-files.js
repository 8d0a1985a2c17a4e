// Which dropped files count as images. Pure: loads under node.

const IMAGE_NAME = /\.(png|jpe?g|gif|webp|bmp)$/i;

// The web view does not always report a MIME type (a ".JPG" from some file
// managers comes without one), so the name decides as well.
export function isImageFile(file) {
  const type = typeof file?.type === 'string' ? file.type : '';
  const name = typeof file?.name === 'string' ? file.name : '';
  return type.startsWith('image/') || IMAGE_NAME.test(name);
}

// For drops that arrive as absolute paths, where only the name can tell.
export function isImagePath(path) {
  return typeof path === 'string' && IMAGE_NAME.test(path);
}

// What a copy or upload of dropped files answered: {copied, renamed: [{from, to}],
// skipped: [{name, reason}]}. Nothing is ever replaced, so a file whose name was taken is
// stored under a numbered one and the user is told.
export function copyReport(answer) {
  return {
    copied: Number(answer?.copied ?? 0),
    renamed: Array.isArray(answer?.renamed) ? answer.renamed : [],
    skipped: Array.isArray(answer?.skipped) ? answer.skipped : [],
  };
}

export function addCopyReports(first, second) {
  return {
    copied: first.copied + second.copied,
    renamed: [...first.renamed, ...second.renamed],
    skipped: [...first.skipped, ...second.skipped],
  };
}

// The texts to show for count dropped files: an error naming each skipped file with its
// reason, and a notice of the files stored under another name; null when there is none.
export function copyOutcomeTexts(report, count, translate) {
  let error = null;
  if (report.copied < count) {
    const lines = [
      `${translate('errorCopyingFiles')}: ${translate('filesNotCopied')
        .replace('{failed}', String(count - report.copied))
        .replace('{count}', String(count))}`,
      ...report.skipped.map((entry) => `${entry.name}: ${entry.reason}`),
    ];
    error = lines.join('\n');
  }
  let notice = null;
  if (report.renamed.length === 1) {
    const [{ from, to }] = report.renamed;
    notice = translate('keptBothOne').replace('{from}', from).replace('{to}', to);
  } else if (report.renamed.length > 1) {
    notice = translate('keptBothMany').replace('{count}', String(report.renamed.length));
  }
  return { error, notice };
}

// At most this many skipped names are listed; the rest are counted.
export const LISTED_NAMES = 3;
const LONGEST_NAME = 40;

function shortName(name) {
  return name.length > LONGEST_NAME ? `${name.slice(0, LONGEST_NAME - 1)}…` : name;
}

// "a.txt, b.pdf and 4 more".
export function nameList(names, translate) {
  const shown = names.slice(0, LISTED_NAMES).map(shortName);
  const rest = names.length - shown.length;
  if (rest > 0) {
    return `${shown.join(', ')}${translate('listAnd')}${translate('listMore').replace('{count}', String(rest))}`;
  }
  if (shown.length < 2) {
    return shown.join('');
  }
  return `${shown.slice(0, -1).join(', ')}${translate('listAnd')}${shown.at(-1)}`;
}

// What a drop did, for its toast: "1 file added, notes.txt skipped (not an image)".
// `added` files were stored; `notImages` are the names of dropped files that were
// not taken because they are no pictures.
export function dropSummaryText(added, notImages, translate) {
  const addedText = added === 0
    ? translate('filesAddedNone')
    : translate(added === 1 ? 'filesAddedOne' : 'filesAddedMany').replace('{count}', String(added));
  if (notImages.length === 0) {
    return addedText;
  }
  const skippedKey = notImages.length === 1 ? 'skippedNotImageOne' : 'skippedNotImageMany';
  return `${addedText}, ${translate(skippedKey).replace('{names}', nameList(notImages, translate))}`;
}

// The name a dropped path ends in.
export function baseName(path) {
  return String(path).split('/').pop();
}
