// What the page reads in the background to search the prompts inside images,
// and what it says meanwhile. Pure: the lookup of texts is handed in, so this
// runs under node.

import { foundationImages, itemsOfKind, listOrEmpty } from '../library/library-model.js';

const KINDS = Object.freeze(['personen', 'orte', 'projekte']);

// Every kind of a library, the one shown first.
export function kindsShownFirst(data, shownKind) {
  const kinds = KINDS.includes(shownKind) ? [shownKind, ...KINDS.filter((kind) => kind !== shownKind)] : KINDS;
  return kinds.map((kind) => ({ kind, items: itemsOfKind(data, kind) }));
}

// Every image of an item, each once: the foundation images, angles and shots.
export function itemImages(item) {
  const images = new Set();
  for (const url of [...foundationImages(item), ...listOrEmpty(item?.angles), ...listOrEmpty(item?.shots)]) {
    if (typeof url === 'string' && url !== '') {
      images.add(url);
    }
  }
  return [...images];
}

// The images of the items of several kinds, in order, and where each item's
// images lie in it: an item's prompts are complete once the answers reach its
// end. lists: [{ kind, items }]; entries that are no item records, and items
// `skip` says are done, are left out.
export function planImageReads(lists, skip = () => false) {
  const images = [];
  const spans = [];
  for (const { kind, items } of listOrEmpty(lists)) {
    for (const item of listOrEmpty(items)) {
      if (item === null || typeof item !== 'object' || skip(item)) {
        continue;
      }
      const start = images.length;
      images.push(...itemImages(item));
      spans.push({ kind, item, start, end: images.length });
    }
  }
  return { images, spans };
}

// Gathers the answers of consecutive calls and hands out each item as soon as
// the answers about all its images are in.
export class PromptCollector {
  constructor(plan) {
    this.plan = plan;
    this.answered = 0;
    this.nextSpan = 0;
    this.prompts = new Map();
    this.facts = new Map();
  }

  // answer: { prompts: { image: text }, generation: { image: facts } } for the
  // next `count` images of the plan. Returns [{ kind, item, prompts: [text],
  // facts: [facts] }] for the items now complete.
  add(count, answer) {
    const found = answer?.prompts && typeof answer.prompts === 'object' ? answer.prompts : {};
    const generation = answer?.generation && typeof answer.generation === 'object' ? answer.generation : {};
    for (const image of this.plan.images.slice(this.answered, this.answered + count)) {
      const text = found[image];
      if (typeof text === 'string' && text !== '') {
        this.prompts.set(image, text);
      }
      const facts = generation[image];
      if (facts && typeof facts === 'object') {
        this.facts.set(image, facts);
      }
    }
    this.answered += count;
    const complete = [];
    const { spans, images } = this.plan;
    while (this.nextSpan < spans.length && spans[this.nextSpan].end <= this.answered) {
      const { kind, item, start, end } = spans[this.nextSpan];
      const prompts = [];
      const facts = [];
      for (const image of images.slice(start, end)) {
        if (this.prompts.has(image)) {
          prompts.push(this.prompts.get(image));
          this.prompts.delete(image);
        }
        if (this.facts.has(image)) {
          facts.push(this.facts.get(image));
          this.facts.delete(image);
        }
      }
      complete.push({ kind, item, prompts, facts });
      this.nextSpan += 1;
    }
    return complete;
  }
}

// `formatNumber` writes the counts as the page's language does ("1,000", "1.000").
export function promptProgressText(done, total, translate, formatNumber = String) {
  if (!Number.isInteger(done) || !Number.isInteger(total) || done >= total) {
    return null;
  }
  return translate('readingImagePrompts').replace('{done}', formatNumber(done)).replace('{total}', formatNumber(total));
}
