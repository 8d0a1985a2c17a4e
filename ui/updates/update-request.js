// The update check's request address and the reading of its answer. Pure:
// loads under node.

// The request tells the endpoint the version and the operating system, and
// nothing else.
export function updateCheckAddress(checkUrl, version, os) {
  return `${checkUrl}?version=${encodeURIComponent(version)}&os=${encodeURIComponent(os)}`;
}

// The answer's three fields, or an error text when it cannot serve: an answer
// without a version counts as a failed check.
export function readUpdateAnswer(answer) {
  if (answer === null || typeof answer !== 'object' || Array.isArray(answer)) {
    return { error: 'update answer is not an object' };
  }
  if (typeof answer.version !== 'string' || answer.version.trim() === '') {
    return { error: 'update answer has no version' };
  }
  return {
    version: answer.version,
    releaseNotes: typeof answer.releaseNotes === 'string' ? answer.releaseNotes : '',
    downloadUrl: typeof answer.downloadUrl === 'string' ? answer.downloadUrl : '',
  };
}

// The download address comes from outside; only a web address may be opened,
// never a script or file address.
export function isWebAddress(url) {
  return typeof url === 'string' && /^https?:\/\/\S+$/i.test(url);
}
