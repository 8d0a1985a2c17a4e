// Work the page may do whenever it likes, run in a moment it has nothing else to do: an idle
// period where the engine reports them (Chromium), else a task of its own a little later
// (the desktop window's engine has no idle callbacks).
export const IDLE_FALLBACK_MS = 50;
// Even a page that is never idle runs the work after this long.
export const IDLE_LIMIT_MS = 2000;

export function whenIdle(work) {
  if (typeof globalThis.requestIdleCallback === 'function') {
    globalThis.requestIdleCallback(() => work(), { timeout: IDLE_LIMIT_MS });
  } else {
    setTimeout(work, IDLE_FALLBACK_MS);
  }
}
