// Tracks long work (scans) so the page can show a quiet busy sign. Work that
// ends within the grace period shows nothing, so quick refreshes do not
// flicker; overlapping work keeps the sign until the last piece ends. Pure:
// the timer functions and the change callback are handed in.

export const BUSY_GRACE_MS = 150;

export class BusyTracker {
  constructor(onChange, { graceMs = BUSY_GRACE_MS, setTimer = setTimeout, clearTimer = clearTimeout } = {}) {
    this.onChange = onChange;
    this.graceMs = graceMs;
    // Called as plain functions: the browser's timers refuse another `this`.
    this.setTimer = (callback, delay) => setTimer(callback, delay);
    this.clearTimer = (id) => clearTimer(id);
    this.pending = 0;
    this.shown = false;
    this.timer = null;
  }

  // Resolves or rejects exactly like the promise it is given.
  async track(promise) {
    this.begin();
    try {
      return await promise;
    } finally {
      this.end();
    }
  }

  begin() {
    this.pending += 1;
    if (this.pending === 1 && !this.shown) {
      this.timer = this.setTimer(() => {
        this.timer = null;
        if (this.pending > 0) {
          this.setShown(true);
        }
      }, this.graceMs);
    }
  }

  end() {
    this.pending = Math.max(0, this.pending - 1);
    if (this.pending > 0) {
      return;
    }
    if (this.timer !== null) {
      this.clearTimer(this.timer);
      this.timer = null;
    }
    this.setShown(false);
  }

  setShown(shown) {
    if (this.shown !== shown) {
      this.shown = shown;
      this.onChange(shown);
    }
  }
}
