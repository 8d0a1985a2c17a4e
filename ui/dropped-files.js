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
