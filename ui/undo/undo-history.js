// The changes made in the app that Ctrl+Z can take back, newest last: a
// trash, a rename, a batch of tags, ratings or project members. Each entry
// knows how to undo itself ({ label, undo: async () => message }). Kept
// while the program runs. Pure: no DOM, runs under node.

export const UNDO_HISTORY_LIMIT = 50;

export class UndoHistory {
  constructor(limit = UNDO_HISTORY_LIMIT) {
    this.limit = limit;
    this.entries = [];
    this.running = null;
  }

  get size() {
    return this.entries.length;
  }

  push(entry) {
    this.entries.push(entry);
    if (this.entries.length > this.limit) {
      this.entries.splice(0, this.entries.length - this.limit);
    }
    return entry;
  }

  // Takes an entry out without undoing it (its Undo ran from the toast).
  forget(entry) {
    const position = this.entries.indexOf(entry);
    if (position >= 0) {
      this.entries.splice(position, 1);
    }
  }

  // Undoes the newest entry, or the given one; one undo at a time, so two
  // quick Ctrl+Z never undo the same change twice. Answers what the entry's
  // undo answered, or null when there was nothing to undo (or one runs).
  async undo(entry = this.entries.at(-1)) {
    if (!entry || this.running !== null) {
      return null;
    }
    this.forget(entry);
    this.running = entry;
    try {
      return await entry.undo();
    } finally {
      this.running = null;
    }
  }
}
