// Waiting on pictures: resolves once every image given has loaded or failed, or once
// `limitMs` have passed, so that work held back for pictures never waits on one that hangs.
// Answers 'settled' or 'limit'. Touches nothing but the images' own events and a timer, so it
// runs under node with stand-ins.

export function imagesSettled(images, { limitMs, setTimer = setTimeout, clearTimer = clearTimeout } = {}) {
  const pending = new Set(images.filter((image) => !image.complete));
  if (pending.size === 0) {
    return Promise.resolve('settled');
  }
  return new Promise((resolve) => {
    const listeners = new Map();
    let timer = null;
    const finish = (outcome) => {
      clearTimer(timer);
      for (const [image, listener] of listeners) {
        image.removeEventListener('load', listener);
        image.removeEventListener('error', listener);
      }
      listeners.clear();
      resolve(outcome);
    };
    for (const image of pending) {
      const listener = () => {
        pending.delete(image);
        if (pending.size === 0) {
          finish('settled');
        }
      };
      listeners.set(image, listener);
      image.addEventListener('load', listener);
      image.addEventListener('error', listener);
    }
    timer = setTimer(() => finish('limit'), limitMs);
  });
}
