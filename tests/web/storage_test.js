// The page's storage and its stops: two tabs that both enter a name keep both, a tab waiting for
// the other says so, storage refused, full at the start or filling during the visit never stops
// the game and is said in one line, a huge dropped picture leaves the game playing, and a page
// that cannot run says why and what to do.
// Usage: node storage_test.js NATIVE_BINARY
'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const lib = require('./lib.js');
const {openPage, press, waitForStart, storeTable, emptyPlacesTable, dropFile, messageMatches,
       BothBrowsers} = require('./page_test.js');

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const tests = [];
const test = (name, body, browsers) => tests.push({name, body, browsers});

const messageOf = (page) => page.evaluate(() => document.getElementById('message').textContent);
const overlayOf = (page) => page.evaluate(() => document.getElementById('overlay').textContent);
const gameOver = (page) => page.waitForFunction(
    () => /Game over/.test(document.getElementById('overlay').textContent), {timeout: 20000});

async function openGame(browser, url, which) {
  const page = await openPage(browser, url);
  page.jwFirefox = which === 'firefox';
  return page;
}

// A game that scores, ended with Esc, and the name typed for the table.
async function playAndName(page, name, {started = false} = {}) {
  await page.bringToFront();
  if (!started) await page.click('#overlay');
  await press(page, ['KeyJ', 'KeyK', 'KeyL'], 150);
  await press(page, ['Space'], 900);
  await press(page, ['KeyL', 'KeyL', 'KeyK'], 100);
  await press(page, ['Space'], 900);
  await press(page, ['Escape'], 800);
  await page.keyboard.type(name, {delay: 60});
  await press(page, ['Enter'], 600);
}

// The table the game finds on the page's next start, as its recording shows it.
async function tableAfterReload(page) {
  await page.bringToFront();
  await page.reload();
  await waitForStart(page);
  await page.click('#overlay');
  await page.waitForFunction(() => /^file Kel\.His /m.test(window.jewelwellRecording()));
  const line = /^file Kel\.His (.*)$/m.exec(await page.evaluate(() => window.jewelwellRecording()))[1];
  return line.startsWith('bytes ') ? Buffer.from(line.slice(6), 'hex') : Buffer.alloc(0);
}

// --- Two tabs ---------------------------------------------------------------------------------

test('two tabs that each enter a name both keep it', async ({browser, which}) => {
  const server = await lib.serve();
  try {
    const ann = await openGame(browser, server.url, which);
    await storeTable(ann, emptyPlacesTable());
    // Bob's game starts, and reads the table, before Ann's game writes it.
    const bob = await openGame(browser, server.url, which);
    await waitForStart(bob);
    await bob.click('#overlay');
    await bob.waitForFunction(() => /^file Kel\.His/m.test(window.jewelwellRecording()));
    await playAndName(ann, 'Ann');
    await press(ann, ['KeyE'], 300);
    await gameOver(ann);
    await playAndName(bob, 'Bob', {started: true});
    await press(bob, ['KeyE'], 300);
    await gameOver(bob);
    const table = await tableAfterReload(ann);
    assert.ok(table.includes(Buffer.from('Ann')), 'Ann is not in the table');
    assert.ok(table.includes(Buffer.from('Bob')), 'Bob is not in the table');
  } finally {
    server.close();
  }
}, BothBrowsers);

test('a tab waiting for another to finish writing says so, and its name goes in after',
     async ({browser}) => {
  const server = await lib.serve();
  try {
    const other = await openPage(browser, server.url);
    await storeTable(other, emptyPlacesTable());
    // The other tab holds the folder's lock, as while it writes.
    await other.evaluate(() => new Promise((held) => navigator.locks.request('jewelwell-play-folder',
        () => new Promise((release) => {
          window.releaseFolder = release;
          held();
        }))));
    const page = await openPage(browser, server.url);
    await waitForStart(page);
    await playAndName(page, 'Cy');
    await messageMatches(page, /^Another tab is writing the high scores; still waiting/);
    await other.evaluate(() => window.releaseFolder());
    await page.waitForFunction(() => document.getElementById('message').textContent === '');
    await press(page, ['KeyE'], 300);
    await gameOver(page);
    assert.ok((await tableAfterReload(page)).includes(Buffer.from('Cy')), 'the name is not in the table');
  } finally {
    server.close();
  }
});

// --- Quotas -----------------------------------------------------------------------------------

async function quotaPage(browser, server, bytes) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  page.jwErrors = [];
  page.on('pageerror', (e) => page.jwErrors.push(e.message));
  page.setQuota = async (size) => {
    const cdp = await page.target().createCDPSession();
    await cdp.send('Storage.overrideQuotaForOrigin', {origin: server.url.replace(/\/$/, ''), quotaSize: size});
  };
  await page.setQuota(bytes);
  await page.goto(server.url);
  return {context, page};
}

// Between 10 and 200 KB the site's own pictures once did not fit: they need no room now, and the
// table does while there is any room at all.
const StartQuotas = [
  {bytes: 10000, message: /^High scores cannot be kept in this browser \(the browser's storage for this page is full\); they last until the page is closed\.$/, kept: false},
  {bytes: 200000, message: /^$/, kept: true},
];

test('storage full at the start: the game plays to the end, and the page says what is not kept',
     async ({browser}) => {
  const server = await lib.serve();
  try {
    for (const {bytes, message, kept} of StartQuotas) {
      const {context, page} = await quotaPage(browser, server, bytes);
      await waitForStart(page);
      await page.click('#overlay');
      await page.waitForFunction(() => window.jewelwellFrame());
      await sleep(300);
      assert.match(await messageOf(page), message, `quota ${bytes}`);
      await press(page, ['Escape'], 800);
      await press(page, ['KeyE'], 300);
      await gameOver(page);
      const table = await tableAfterReload(page);
      assert.equal(table.length > 0, kept, `quota ${bytes}: the table kept`);
      assert.deepEqual(page.jwErrors, []);
      await context.close();
    }
  } finally {
    server.close();
  }
});

test('storage that fills during the visit: a dropped picture and the table are said to be kept ' +
     'for the visit only, and the game goes on to its end', async ({browser}) => {
  const server = await lib.serve();
  try {
    // Room for the table, not for a picture.
    const {context, page} = await quotaPage(browser, server, 100000);
    await waitForStart(page);
    await page.click('#overlay');
    await page.waitForFunction(() => window.jewelwellFrame());
    await dropFile(page, 'mine.pic', Buffer.alloc(64000, 100).toString('base64'), 3);
    await messageMatches(page, /^back3\.pic replaced for this visit only: the browser's storage for this page is full\.$/);
    const shown = await page.evaluate(() => window.Module.FS.readFile('/play/back3.pic')[0]);
    assert.equal(shown, 100, 'the picture is not there for the visit');
    // Now not even the table fits.
    await page.setQuota(1);
    await press(page, ['Escape'], 800);
    await messageMatches(page, /^High scores can no longer be kept in this browser \(the browser's storage for this page is full\); they last until the page is closed\.$/);
    await press(page, ['KeyE'], 300);
    await gameOver(page);
    // Nothing was said to be kept that was not.
    await page.setQuota(10 << 20);
    assert.equal((await tableAfterReload(page)).length, 0, 'a table was kept');
    const picture = await page.evaluate(() => window.Module.FS.readFile('/play/back3.pic')[0]);
    assert.notEqual(picture, 100, 'the picture was kept');
    assert.deepEqual(page.jwErrors, []);
    await context.close();
  } finally {
    server.close();
  }
});

// --- Pages that cannot run --------------------------------------------------------------------

test('a page that cannot run says why and what to do', async ({browser}) => {
  const overlaySays = async (page, pattern) => {
    await page.waitForFunction((source) => new RegExp(source).test(
        document.getElementById('overlay').textContent), {timeout: 10000}, pattern.source);
    await page.keyboard.press('KeyJ');  // and takes no more keys
    await sleep(300);
    assert.match(await overlayOf(page), pattern);
  };
  // Opened as a file.
  const page = await browser.newPage();
  await page.goto('file://' + path.join(lib.Site, 'index.html'));
  await overlaySays(page, /^The game cannot run: the browser does not load its program from a file\.\nOpen it through a web server: \.\/web serves it/);
  await page.close();
  // A browser without WebAssembly.
  const server = await lib.serve();
  try {
    const bare = await browser.newPage();
    await bare.evaluateOnNewDocument(() => delete window.WebAssembly);
    await bare.goto(server.url);
    await overlaySays(bare, /^The game cannot run: this browser has no WebAssembly/);
    await bare.close();
  } finally {
    server.close();
  }
  // A download that failed: each part of the site in turn.
  for (const part of ['jewelwell.js', 'jewelwell.wasm', 'jewelwell.data']) {
    const broken = await lib.serve();
    try {
      fs.rmSync(path.join(broken.dir, part));
      const page = await browser.newPage();
      await page.goto(broken.url);
      await overlaySays(page, /^The game cannot run: .*(could not be|download)/s);
      await page.close();
    } finally {
      broken.close();
    }
  }
});

if (require.main === module) {
  (async () => {
    process.exit((await lib.runTests(tests)) ? 1 : 0);
  })().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
