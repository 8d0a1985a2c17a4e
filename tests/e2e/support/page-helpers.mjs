// Small steps shared by the page's end-to-end tests.

// Loaded: the cards are drawn, and the whole library is in step with the disk (a start
// from the index shows its first cards before the rest has come). In a large library the
// new-item card, which comes last, is not in the document until the grid is scrolled to its end.
export async function waitForMainScreen(page) {
  await page.locator('#main-app:not(.hidden)').waitFor();
  await page.locator('#cards-container .card').first().waitFor();
  await page.waitForFunction(() => document.body.dataset.libraryInStep === 'true');
}

export async function cardNames(page) {
  return page.locator('#cards-container .card:not(.add-new) .card-title').allTextContents();
}

// Waits until the cards grid shows exactly these names, in this order.
export async function waitForCards(page, names) {
  await page.waitForFunction(
    (expected) => {
      const titles = Array.from(document.querySelectorAll('#cards-container .card:not(.add-new) .card-title'), (title) => title.textContent);
      return JSON.stringify(titles) === JSON.stringify(expected);
    },
    names,
  );
}

// Cards are found by their visible title, so names full of markup
// characters need no selector escaping.
export function cardByName(page, name) {
  return page.locator('#cards-container .card').filter({
    has: page.locator('.card-title').getByText(name, { exact: true }),
  });
}

// Only the cards near the view exist in the document: the grid is scrolled
// screen by screen from its top until the card is there.
export async function revealCard(page, name) {
  await page.locator('main.main').evaluate(async (main, wanted) => {
    const nextFrame = () => new Promise((resolve) => requestAnimationFrame(() => requestAnimationFrame(resolve)));
    const find = () => Array.from(document.querySelectorAll('#cards-container .card')).find((card) => card.dataset.name === wanted);
    if (!find()) {
      main.scrollTop = 0;
      await nextFrame();
    }
    while (!find() && main.scrollTop + main.clientHeight < main.scrollHeight) {
      main.scrollTop += main.clientHeight;
      await nextFrame();
    }
    find()?.scrollIntoView({ block: 'nearest' });
  }, name);
}

export async function openCard(page, name, view = '#detail-view') {
  await revealCard(page, name);
  await cardByName(page, name).click();
  await page.locator(`${view}:not(.hidden)`).waitFor();
}

export async function switchToTab(page, tab) {
  await page.locator(`.nav-tab[data-tab="${tab}"]`).click();
  await page.locator(`.nav-tab.active[data-tab="${tab}"]`).waitFor();
}

export async function badges(page) {
  return page.evaluate(() =>
    Object.fromEntries(
      ['foundation', 'angles', 'shots', 'voice', 'projects'].map((section) => [
        section,
        document.getElementById(`badge-${section}`).textContent,
      ]),
    ),
  );
}

// Which views and screens are shown, by the class `hidden`.
export async function shownParts(page) {
  return page.evaluate(() =>
    ['welcome-screen', 'main-app', 'home-view', 'detail-view', 'project-detail-view'].filter(
      (id) => !document.getElementById(id).classList.contains('hidden'),
    ),
  );
}

// Waits until the element shows this text. A media element's state flips at once, while
// the controls that show it follow on its events: wait for what the user sees.
export async function waitForText(locator, text) {
  await locator.page().waitForFunction(([element, wanted]) => element.textContent === wanted, [await locator.elementHandle(), text]);
}
