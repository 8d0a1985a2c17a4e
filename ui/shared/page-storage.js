// The web view's localStorage, or null where there is none (node, a web view without storage)
// or where merely reading it throws (storage disabled by the web view).
export function pageStorage() {
  try {
    const storage = globalThis.localStorage;
    return storage && typeof storage.getItem === 'function' ? storage : null;
  } catch {
    return null;
  }
}
