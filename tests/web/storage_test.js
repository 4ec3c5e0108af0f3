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
const {crc32} = require('./crc32.js');
const {openPage, press, waitForStart, storeTable, emptyPlacesTable, dropFile, messageMatches,
       binary, BothBrowsers} = require("./page_test.js");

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
     async ({browser, which}) => {
  const server = await lib.serve();
  try {
    const other = await openGame(browser, server.url, which);
    await storeTable(other, emptyPlacesTable());
    // The other tab holds the folder's lock, as while it writes.
    await other.evaluate(() => new Promise((held) => navigator.locks.request('jewelwell-play-folder',
        () => new Promise((release) => {
          window.releaseFolder = release;
          held();
        }))));
    const page = await openGame(browser, server.url, which);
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
}, BothBrowsers);

// --- Quotas -----------------------------------------------------------------------------------

// A page whose site may keep at most bytes: in Chromium a fresh context with its quota set over
// CDP (setQuota changes it later), in Firefox a browser of its own with its storage limit set.
async function quotaPage(browser, server, bytes, which = 'chromium') {
  if (which === 'firefox') {
    const own = await lib.launch(undefined, 'firefox',
                                 {'dom.quotaManager.temporaryStorage.fixedLimit': Math.ceil(bytes / 1000)});
    const page = await own.newPage();
    page.jwFirefox = true;
    page.jwErrors = [];
    page.on('pageerror', (e) => page.jwErrors.push(e.message));
    await page.goto(server.url);
    return {context: own, page};
  }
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
     async ({browser, which}) => {
  const server = await lib.serve();
  try {
    for (const {bytes, message, kept} of StartQuotas) {
      const {context, page} = await quotaPage(browser, server, bytes, which);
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
}, BothBrowsers);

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

// --- Huge pictures ----------------------------------------------------------------------------

// A grey PNG of width x height: a ramp across, the same in every row, so the file stays small
// (a 20000x20000 one is about 400 KB) while a reader has every row to go through.
function rampPng(width, height) {
  const zlib = require('zlib');
  const chunk = (type, data) => {
    const head = Buffer.alloc(8);
    head.writeUInt32BE(data.length, 0);
    head.write(type, 4, 'latin1');
    const crc = Buffer.alloc(4);
    crc.writeUInt32BE(crc32(Buffer.concat([head.subarray(4), data])) >>> 0, 0);
    return Buffer.concat([head, data, crc]);
  };
  const ihdr = Buffer.alloc(13);
  ihdr.writeUInt32BE(width, 0);
  ihdr.writeUInt32BE(height, 4);
  ihdr[8] = 8;  // bits, grey, no interlacing
  const first = Buffer.alloc(width + 1, 1);  // filtered by Sub: each pixel one up from the left
  first[1] = 0;
  const up = Buffer.alloc(width + 1, 0);  // filtered by Up: the row above again
  up[0] = 2;
  const deflate = new zlib.Deflate({level: 9});
  const parts = [];
  deflate.on('data', (d) => parts.push(d));
  const done = new Promise((resolve) => deflate.on('end', resolve));
  deflate.write(first);
  const block = Buffer.concat(Array(100).fill(up));
  for (let y = 1; y < height; y += 100) deflate.write(y + 100 <= height ? block : Buffer.concat(Array(height - y).fill(up)));
  deflate.end();
  return done.then(() => Buffer.concat([
    Buffer.from([137, 80, 78, 71, 13, 10, 26, 10]), chunk('IHDR', ihdr),
    chunk('IDAT', Buffer.concat(parts)), chunk('IEND', Buffer.alloc(0))]));
}

test('a 20000x20000 PNG becomes what jewelwell-pic import makes of it while the game plays on, ' +
     'in bounded memory; one past the limit is refused with its size', async ({browser, which}) => {
  const dir = lib.tempDir('jewelwell-huge-');
  const server = await lib.serve();
  try {
    const png = await rampPng(20000, 20000);
    fs.writeFileSync(path.join(dir, 'huge.png'), png);
    const page = await openGame(browser, server.url, which);
    await waitForStart(page);
    await page.click('#overlay');
    await page.waitForFunction(() => window.jewelwellFrame());
    const started = Date.now();
    await dropFile(page, 'huge.png', png.toString('base64'), 2);
    await messageMatches(page, /^back2\.pic replaced/, 120000);
    const seconds = (Date.now() - started) / 1000;
    const memory = await page.evaluate(() => window.Module.HEAPU8.length);
    console.log(`      ${which}: 20000x20000 PNG (${png.length} bytes) in ${seconds.toFixed(1)} s; ` +
                `wasm memory after it ${(memory / 1048576).toFixed(1)} MB`);
    assert.ok(memory <= 32 << 20, `the wasm memory grew to ${memory} bytes`);
    const run = require('child_process').spawnSync(
        path.join(path.dirname(binary), 'tools', 'jewelwell-pic'), ['import', 'huge.png', 'native.pic'],
        {cwd: dir, encoding: 'utf8'});
    assert.equal(run.status, 0, run.stderr);
    const mine = Buffer.from(await page.evaluate(() => Array.from(window.Module.FS.readFile('/play/back2.pic'))));
    assert.ok(mine.equals(fs.readFileSync(path.join(dir, 'native.pic'))), 'not the picture jewelwell-pic makes');
    // Still playing and drawing.
    const before = await page.evaluate(() => window.Module.jwPresents);
    await press(page, ['KeyJ', 'KeyK', 'Space'], 200);
    assert.ok(await page.evaluate(() => window.Module.jwPresents) > before, 'the game stopped drawing');
    assert.ok(await page.evaluate(() => document.getElementById('overlay').hidden), 'the game stopped');
    // A side past the tool's limit: refused by its header, nothing read.
    const wide = Buffer.from(png);
    wide.writeUInt32BE(1000001, 16);
    wide.writeUInt32BE(crc32(wide.subarray(12, 29)) >>> 0, 29);
    await dropFile(page, 'wide.png', wide.toString('base64'), 3);
    await messageMatches(page, /^wide\.png cannot be used: 1000001x20000 pixels is larger than jewelwell-pic reads \(1000000 pixels a side\)\.$/);
    await dropFile(page, 'notes.txt', Buffer.from('hello').toString('base64'), 3);
    await messageMatches(page, /^notes\.txt cannot be used: not a PNG file\.$/);
    assert.ok(await page.evaluate(() => document.getElementById('overlay').hidden), 'the game stopped');
  } finally {
    server.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
}, BothBrowsers);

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
  for (const part of ['jewelwell.js', 'jewelwell.wasm']) {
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
