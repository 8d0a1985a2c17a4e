// The detail view's other pictures (the strip, the foundation gallery, the angles and shots)
// are asked for once its hero is in, or has failed, or there is none. On an item's first
// visit the host makes each of them, and a hero asked for beside them shared the cores with
// them: the strip's twenty thumbnails made from 1 MB originals took about 0.8 s of CPU, a
// foundation tile about 40 ms. The pictures are drawn at once; only their addresses wait.

let holding = false;
let heroWait = 0;

// Takes the addresses off the element's pictures while the hero is on its way; they come
// back when it is in. Answers the element.
export function holdPictures(element) {
  if (holding && element) {
    for (const image of element.querySelectorAll('img[src]')) {
      image.dataset.heldSrc = image.getAttribute('src');
      image.removeAttribute('src');
    }
  }
  return element;
}

function releasePictures(view) {
  holding = false;
  for (const image of view?.querySelectorAll('img[data-held-src]') ?? []) {
    image.src = image.dataset.heldSrc;
    delete image.dataset.heldSrc;
  }
}

// Holds what `holdPictures` is given from now on, until `holdPicturesUntilLoaded` learns
// whether the new hero has to be waited for; a hero still on its way no longer releases them.
export function holdPicturesFromNow() {
  heroWait += 1;
  holding = true;
}

// Holds what `holdPictures` is given from now until `hero` has loaded or failed; without a
// hero, or with one already in, nothing is held. Only the latest hero releases: a view left
// before its hero came keeps the next one's pictures waiting for the next hero.
export function holdPicturesUntilLoaded(hero, view) {
  heroWait += 1;
  const wait = heroWait;
  const release = () => {
    if (wait === heroWait) {
      releasePictures(view);
    }
  };
  if (!hero || !hero.getAttribute('src') || hero.complete) {
    release();
    return;
  }
  holding = true;
  hero.addEventListener('load', release, { once: true });
  hero.addEventListener('error', release, { once: true });
}
