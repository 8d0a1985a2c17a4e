// Running one command per selected item, a few at a time, and telling the
// user what could not be done. Pure: the call is handed in, no DOM, runs
// under node.

// Two calls at once keep the host's workers busy without taking them all from
// the page's other work (thumbnails, image prompts).
const CONCURRENT_CALLS = 2;
// Failures named in the message; the rest are counted.
const NAMED_FAILURES = 5;

// { succeeded: [{ item, result }], failed: [{ item, error }] }, each in the
// order of items. onProgress(done, total) after every call.
export async function runBatch(items, callOne, { onProgress = () => {}, concurrency = CONCURRENT_CALLS } = {}) {
  const outcomes = new Array(items.length);
  let next = 0;
  let done = 0;
  async function worker() {
    while (next < items.length) {
      const position = next;
      next += 1;
      try {
        outcomes[position] = { ok: true, result: await callOne(items[position]) };
      } catch (error) {
        outcomes[position] = { ok: false, error };
      }
      done += 1;
      onProgress(done, items.length);
    }
  }
  await Promise.all(Array.from({ length: Math.min(concurrency, items.length) }, worker));
  const succeeded = [];
  const failed = [];
  outcomes.forEach((outcome, position) => {
    if (outcome.ok) {
      succeeded.push({ item: items[position], result: outcome.result });
    } else {
      failed.push({ item: items[position], error: outcome.error });
    }
  });
  return { succeeded, failed };
}

// "3 of 40 could not be changed: Ann (reason), Bo (reason), …"; empty when
// nothing failed. failures: [{ name, message }].
export function batchFailureText(failures, total, translate) {
  if (failures.length === 0) {
    return '';
  }
  const named = failures.slice(0, NAMED_FAILURES).map(({ name, message }) => `${name} (${message})`);
  if (failures.length > NAMED_FAILURES) {
    named.push(translate('batchMoreFailures').replace('{count}', String(failures.length - NAMED_FAILURES)));
  }
  return translate('batchFailures')
    .replace('{failed}', String(failures.length))
    .replace('{total}', String(total))
    .replace('{list}', named.join(', '));
}
