// The time shown for each prompt-history entry. Entries carry the minute they
// were replaced in, so several replaced within one minute would read alike;
// those get their place among that minute's entries, counted from the
// earliest, after the time ("2026-12-15 10:15 (2)"). The stored timestamps are
// never changed. Pure: runs under node.

// `entries` come newest first, as stored.
export function historyTimeLabels(entries) {
  const timestamps = entries.map((entry) => String(entry?.timestamp ?? ''));
  const total = new Map();
  for (const timestamp of timestamps) {
    total.set(timestamp, (total.get(timestamp) ?? 0) + 1);
  }
  const seen = new Map();
  return timestamps.map((timestamp) => {
    const count = total.get(timestamp);
    if (count < 2) {
      return timestamp;
    }
    // Counting down from the newest gives the earliest the number 1.
    const newerSeen = seen.get(timestamp) ?? 0;
    seen.set(timestamp, newerSeen + 1);
    return `${timestamp} (${count - newerSeen})`;
  });
}
