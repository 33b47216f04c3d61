// Steps of a browser test on Vozmira's pages: a user's page, the waits for the server (a page
// usable again, a navigation the server makes, a round of an event the page waits for), and the
// login.

import { check, show } from './testrun.mjs';
import { countUnlocks } from './unlocks.mjs';

export const STEP_MS = 20000; // any single wait in a page

// The page is loaded, its socket open, the loader hidden and its grids idle.
export async function waitInteractive(page) {
  await page.waitForFunction(() => {
    const loader = document.getElementById('duo-loader');
    const grids = [...document.querySelectorAll('table.ui-jqgrid-btable')].every((t) => !t.grid || !t.grid.hDiv.loading);
    return window.vpageloadcomplete === true && window.facetws?.readyState === WebSocket.OPEN && loader !== null &&
      getComputedStyle(loader).display === 'none' && grids;
  }, null, { timeout: STEP_MS });
}

// Runs `action`, which makes the server show another page, and waits for it to be usable.
export async function navigating(page, action) {
  const loaded = page.waitForEvent('load', { timeout: STEP_MS });
  await action();
  await loaded;
  await waitInteractive(page);
}

// Runs `action`, which sends an event the page waits for, and waits for the server's unlock
// (counted by unlocks.mjs) and, unless `settle` is false, for the page to be usable again, its
// grids with the rows the event made them load.
export async function serverRound(page, action, { settle = true } = {}) {
  const before = await page.evaluate(() => window.vozmiraUnlocks);
  await action();
  await page.waitForFunction((count) => window.vozmiraUnlocks > count && getComputedStyle(document.getElementById('duo-loader')).display === 'none',
    before, { timeout: STEP_MS });
  if (settle) await waitInteractive(page);
}

// A browser context of its own (a user) in Portuguese with its page: the server's unlocks are
// counted, and page errors and native dialogs are noted in `problems` (anything with a `push`)
// under `label`.
export async function userPage(browser, problems, label, contextOptions = {}) {
  const context = await browser.newContext({ locale: 'pt-BR', ...contextOptions });
  await context.addInitScript(countUnlocks);
  const page = await context.newPage();
  page.setDefaultTimeout(STEP_MS);
  page.on('pageerror', (error) => problems.push(`${label}: page error: ${error.message}`));
  page.on('dialog', (dialog) => {
    problems.push(`${label}: native dialog (${dialog.type()}): ${dialog.message()}`);
    dialog.dismiss().catch(() => {});
  });
  return { context, page, label };
}

// The login page at `url`, usable.
export async function openLogin(page, url) {
  await page.goto(url);
  await waitInteractive(page);
  check((await page.locator('#EDTLOGIN').count()) === 1, 'the first page must be the login page');
}

// A working page of `user`: the office's template naming the user, and the page's own control.
export async function expectWorkingPage(page, user, which) {
  const marker = { dashboard: '#qtNovas', list: '#DBGTAREFAS', form: '#DBEDESCRICAO' }[which];
  check((await page.locator(marker).count()) === 1, `the ${which} page must be shown (${marker} missing) at ${page.url()}`);
  const name = (await page.locator('#userName').textContent()).trim();
  check(name === user, `the page must name the user ${show(user)}, it names ${show(name)}`);
}

// Logs in at the login page of `url` as the user would, who then sees the dashboard.
export async function logIn(page, url, user, password) {
  await openLogin(page, url);
  await enterLogin(page, user, password);
}

// Logs in at the login page shown as the user would, who then sees the dashboard.
export async function enterLogin(page, user, password) {
  await page.locator('#EDTLOGIN').fill(user);
  await page.locator('#EDTSENHA').fill(password);
  await navigating(page, () => page.locator('#BTNENTRAR').click());
  await expectWorkingPage(page, user, 'dashboard');
}
