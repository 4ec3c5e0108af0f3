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

// --- Entries the page did not write ---------------------------------------------------------

// Puts entries (path -> value, made in the page by the function's source) into the page's
// database as another program would; the page's folder must have been opened once.
async function plantEntries(page, entries) {
  await page.evaluate(async (entries) => {
    const db = await new Promise((done, fail) => {
      const req = indexedDB.open('/play');
      req.onsuccess = () => done(req.result);
      req.onerror = () => fail(req.error);
    });
    const tx = db.transaction(['FILE_DATA'], 'readwrite');
    for (const [key, source] of Object.entries(entries)) tx.objectStore('FILE_DATA').put((0, eval)(source), key);
    await new Promise((done) => { tx.oncomplete = done; });
    db.close();
  }, entries);
}

// The stored value at key, with its bytes as hex, as the test compares it.
const storedEntry = (page, key) => page.evaluate((key) => new Promise((done, fail) => {
  const req = indexedDB.open('/play');
  req.onerror = () => fail(req.error);
  req.onsuccess = () => {
    const get = req.result.transaction(['FILE_DATA']).objectStore('FILE_DATA').get(key);
    get.onsuccess = () => {
      const value = get.result;
      req.result.close();
      if (!value || typeof value !== 'object') return done(value === undefined ? 'absent' : value);
      const bytes = value.contents instanceof Uint8Array ? Array.from(value.contents, (b) => b.toString(16).padStart(2, '0')).join('') : null;
      done({timestamp: String(value.timestamp), bytes});
    };
  };
}), key);

test('entries the page did not write are left out one by one and named; the table and every ' +
     'other entry go on being kept', async ({browser, which}) => {
  const server = await lib.serve();
  try {
    const page = await openGame(browser, server.url, which);
    await storeTable(page, emptyPlacesTable());
    await plantEntries(page, {
      '/play/zzz': '({timestamp: 42, mode: 0o100644, contents: new Uint8Array([1, 2, 3])})',
      '/play/back2.pic': 'null',
    });
    const zzz = await storedEntry(page, '/play/zzz');
    await page.reload();
    await waitForStart(page);
    await page.click('#overlay');
    await messageMatches(page, /^The browser's storage holds entries this page did not write; they are left out of the game's folder and kept as they are: back2\.pic \(it holds no file\), zzz \(its time stamp is not a date\)\.$/);
    await playAndName(page, 'Dee', {started: true});
    await press(page, ['KeyE'], 300);
    await gameOver(page);
    assert.ok((await tableAfterReload(page)).includes(Buffer.from('Dee')), 'the name is not in the table');
    assert.deepEqual(await storedEntry(page, '/play/zzz'), zzz, 'zzz was changed');
    assert.equal(await storedEntry(page, '/play/back2.pic'), null, 'back2.pic was changed');
    assert.deepEqual(page.jwErrors, []);
  } finally {
    server.close();
  }
}, BothBrowsers);

// The files the page offers as downloads, by name, as hex (the page's link clicks are caught).
async function catchDownloads(page) {
  await page.evaluateOnNewDocument(() => {
    window.jwSaved = {};
    HTMLAnchorElement.prototype.click = function () {
      if (this.href.startsWith('blob:')) {
        window.jwSaved[this.download] = fetch(this.href).then((r) => r.arrayBuffer()).then(
            (b) => Array.from(new Uint8Array(b), (x) => x.toString(16).padStart(2, '0')).join(''));
      }
    };
  });
}
const savedFile = (page, name) => page.evaluate((name) => window.jwSaved[name] || null, name);

// A table of 7 bytes is whole as an entry, but the game cannot read it: each game would end
// with a runtime error. One whose time stamp is text is not what the page writes: left out, it
// is never written over before it is saved.
const UnreadableTables = [
  {what: '7 bytes', stamp: 'new Date()', bytes: '01020304050607',
   why: /^Kel\.His cannot be used: the game cannot read it \(it ends inside a record\)\. Save it, and the game starts a new one\.$/},
  {what: 'a text time stamp', stamp: '"yesterday"', bytes: emptyPlacesTable(),
   why: /^Kel\.His cannot be used: its entry in the browser's storage is not one this page wrote \(its time stamp is not a date\)\. Save it, and the game starts a new one\.$/},
];

test('a table the game cannot read is offered to the player: one tap saves it as a download and ' +
     'starts a new table; nothing goes unsaved', async ({browser, which}) => {
  const server = await lib.serve();
  try {
    for (const {what, stamp, bytes, why} of UnreadableTables) {
      const page = await openGame(browser, server.url, which);
      await catchDownloads(page);
      await storeTable(page, emptyPlacesTable());
      const contents = JSON.stringify(Array.from(Buffer.from(bytes, 'hex')));
      await plantEntries(page, {'/play/Kel.His': `({timestamp: ${stamp}, mode: 0o100644, contents: new Uint8Array(${contents})})`});
      const planted = await storedEntry(page, '/play/Kel.His');
      await page.reload();
      await waitForStart(page);
      await page.click('#overlay');
      await messageMatches(page, why);
      if (stamp !== 'new Date()') {
        // A table the game writes meanwhile (a score entered) does not go over one left out.
        const written = await page.evaluate(() => {
          window.Module.FS.writeFile('/play/Kel.His', new Uint8Array(30));
          return window.Module.jwStorage.push().then((failures) => failures.get('Kel.His') || '');
        });
        assert.match(written, /^the browser's storage holds another Kel\.His, which this page did not write \(its time stamp is not a date\); it stays there until it is saved$/);
        assert.deepEqual(await storedEntry(page, '/play/Kel.His'), planted, `${what}: written over before it was saved`);
        await page.evaluate(() => window.Module.FS.unlink('/play/Kel.His'));
      }
      await page.click('#offer');
      await messageMatches(page, /^Kel\.His is saved among your downloads; the game starts a new one\.$/);
      assert.equal(await savedFile(page, 'Kel.His'), bytes, `${what}: the download`);
      assert.equal(await page.$('#offer'), null, `${what}: the button stays`);
      assert.equal(await storedEntry(page, '/play/Kel.His'), 'absent', `${what}: still in storage`);
      // The game ends as one with no table: no runtime error.
      await press(page, ['Escape'], 800);
      await press(page, ['KeyE'], 300);
      await gameOver(page);
      assert.match(await overlayOf(page), /^Game over\./);
      assert.deepEqual(page.jwErrors, []);
      await page.close();
    }
  } finally {
    server.close();
  }
}, BothBrowsers);

test('a newer version\'s open of the storage is let in, and the table goes on being kept',
     async ({browser, which}) => {
  const server = await lib.serve();
  try {
    const page = await openGame(browser, server.url, which);
    await storeTable(page, emptyPlacesTable());
    await page.click('#overlay');
    await page.waitForFunction(() => window.jewelwellRecording().includes('file Kel.His'));
    const other = await openPage(browser, server.url + 'nothing-here');
    const upgraded = await other.evaluate(() => new Promise((done) => {
      const req = indexedDB.open('/play', 22);
      req.onsuccess = () => {
        req.result.close();
        done('opened');
      };
      req.onblocked = () => setTimeout(() => done('blocked'), 3000);
      req.onerror = () => done(String(req.error));
    }));
    assert.equal(upgraded, 'opened');
    await other.close();
    await playAndName(page, 'Fay', {started: true});
    await press(page, ['KeyE'], 300);
    await gameOver(page);
    assert.equal(await messageOf(page), '');
    assert.ok((await tableAfterReload(page)).includes(Buffer.from('Fay')), 'the name is not in the table');
  } finally {
    server.close();
  }
}, BothBrowsers);

// --- The storage module's own guards, on a database that answers when the test says ---------

// A page of the site with storage.js alone, a folder of one changed file, and a database whose
// writes finish only when window.finishWrites() is called.
async function storageOnItsOwn(browser, server) {
  const page = await openPage(browser, server.url + 'nothing-here');
  await page.addScriptTag({url: server.url + 'storage.js'});
  await page.evaluate(() => {
    const FS = {
      readdir: () => ['Kel.His'], stat: () => ({mode: 0o100644, mtime: new Date(5000)}),
      isFile: () => true, isDir: () => false, readFile: () => new Uint8Array(30),
    };
    const open = [];
    window.finishWrites = () => open.splice(0).forEach((tx) => tx.oncomplete());
    const db = {
      transaction: () => {
        const tx = {
          objectStore: () => ({
            put: () => open.push(tx),
            openCursor: () => {
              const req = {result: null};
              setTimeout(() => req.onsuccess());
              return req;
            },
          }),
        };
        return tx;
      },
    };
    window.storage = new JewelwellStorage.PlayStorage(FS, '/play', () => {}, () => {}, {stepMs: 300});
    window.storage.db = db;
  });
  return page;
}

test('a write the browser does not finish is reported within the time limit', async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await storageOnItsOwn(browser, server);
    const answer = await page.evaluate(() => Promise.race([
      window.storage.push().then((failures) => Object.fromEntries(failures)),
      new Promise((done) => setTimeout(() => done('no answer in 3 s'), 3000))]));
    assert.deepEqual(answer, {'Kel.His': 'the browser did not finish writing Kel.His in 0.3 s'});
  } finally {
    server.close();
  }
});

test('the folder\'s lock is held until a write past its time limit has settled', async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await storageOnItsOwn(browser, server);
    const granted = await page.evaluate(async () => {
      const wait = (ms) => new Promise((done) => setTimeout(done, ms));
      await window.storage.lock('game', 1, 'waiting');
      await window.storage.push();  // past its time limit, still open
      window.storage.unlock('game');
      let had = false;
      navigator.locks.request('jewelwell-play-folder', () => { had = true; });
      await wait(500);
      const before = had;
      window.finishWrites();
      await wait(200);
      return {before, after: had};
    });
    assert.deepEqual(granted, {before: false, after: true});
  } finally {
    server.close();
  }
});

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
  // Chromium's estimate does not tell the quota set over CDP: the page is told it, as a browser
  // with that quota tells it, so that it keeps no offline copy there.
  await page.evaluateOnNewDocument((quota) => {
    navigator.storage.estimate = async () => ({quota, usage: 0});
  }, bytes);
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
});

// Parts of the site that do not come whole, each as a server would send it, and what the page
// says of it. The wasm's bytes come through the page's own loader, the program's through a script.
const BrokenParts = [
  {part: 'jewelwell.js', bytes: null, says: /jewelwell\.js: the server answered 404 /},
  {part: 'jewelwell.wasm', bytes: null, says: /jewelwell\.wasm: the server answered 404 /},
  {part: 'jewelwell.wasm', bytes: (whole) => whole.subarray(0, whole.length >> 1),
   says: /jewelwell\.wasm is not a whole program for this page \(.+\)/},
  {part: 'jewelwell.wasm', bytes: () => Buffer.from('<!doctype html><title>Not here</title>'),
   says: /jewelwell\.wasm is not a whole program for this page \(.+\)/},
  {part: 'jewelwell.js', bytes: () => Buffer.from('<!doctype html><title>Not here</title>'),
   says: /could not be loaded \(.*SyntaxError/},
];

test('a part of the site that does not come whole stops the page within seconds, with the ' +
     'reason and what to do', async ({browser, which}) => {
  for (const {part, bytes, says} of BrokenParts) {
    const broken = await lib.serve();
    try {
      const file = path.join(broken.dir, part), whole = fs.readFileSync(file);
      fs.rmSync(file);  // the served folder's link to the site, not the site's file
      if (bytes) fs.writeFileSync(file, bytes(whole));
      const page = await openPage(browser, broken.url);
      const started = Date.now();
      await page.waitForFunction(() => /cannot run/.test(document.getElementById('overlay').textContent),
                                 {timeout: 5000});
      const text = await overlayOf(page);
      assert.match(text, /^The game cannot run: a part (of the game )?(of it )?could not be loaded/, part);
      assert.match(text, says, part);
      assert.match(text, /\nReload the page/, part);
      console.log(`      ${which}: ${part} ${bytes ? 'spoilt' : 'missing'}: said in ${Date.now() - started} ms`);
      await page.close();
    } finally {
      broken.close();
    }
  }
}, BothBrowsers);

test('a part of the site that stops coming stops the page with the reason', async ({browser}) => {
  const server = await siteServer();
  try {
    server.stall('jewelwell.wasm');
    const page = await openPage(browser, server.url);
    await page.waitForFunction(() => /cannot run/.test(document.getElementById('overlay').textContent),
                               {timeout: 30000});
    assert.match(await overlayOf(page), /^The game cannot run: a part of the game could not be loaded \(jewelwell\.wasm: nothing came for 20 s\)\.\nReload the page/);
  } finally {
    await server.close();
  }
});

// --- The offline copy -------------------------------------------------------------------------

const sha256 = (bytes) => require('crypto').createHash('sha256').update(bytes).digest('hex');

// The site served from a folder of its own on one port that stays the same while the server is
// stopped and started again (offline and back); a file's bytes can be replaced. Answers as
// Python's server does (Last-Modified, If-Modified-Since, no Cache-Control), and counts the bytes
// of each body it sends.
async function siteServer() {
  const http = require('http');
  const dir = lib.tempDir('jewelwell-own-site-');
  for (const name of fs.readdirSync(lib.Site)) fs.copyFileSync(path.join(lib.Site, name), path.join(dir, name));
  const sent = {};
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                 '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json'};
  const answer = (req, res) => {
    const name = decodeURIComponent(new URL(req.url, 'http://x').pathname.slice(1)) || 'index.html';
    const file = path.join(dir, name);
    if (name.includes('..') || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      res.writeHead(404, {'Content-Type': 'text/plain'});
      return res.end('not here');
    }
    const stat = fs.statSync(file), modified = new Date(Math.floor(stat.mtimeMs / 1000) * 1000);
    const since = Date.parse(req.headers['if-modified-since'] || '');
    if (since >= modified.getTime()) {
      res.writeHead(304, {'Last-Modified': modified.toUTCString()});
      return res.end();
    }
    const bytes = fs.readFileSync(file);
    sent[name] = (sent[name] || 0) + bytes.length;
    res.writeHead(200, {'Content-Type': types[path.extname(name)] || 'application/octet-stream',
                        'Content-Length': bytes.length, 'Last-Modified': modified.toUTCString()});
    if (stalled.has(name)) return res.write(bytes.subarray(0, bytes.length >> 1));  // and no more
    res.end(bytes);
  };
  const stalled = new Set();
  let server = http.createServer(answer);
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  const port = server.address().port;
  const stop = () => new Promise((done) => {
    server.closeAllConnections();
    server.close(done);
  });
  return {
    url: `http://127.0.0.1:${port}/`, dir, sent,
    stop,
    async start() {
      server = http.createServer(answer);
      await new Promise((done) => server.listen(port, '127.0.0.1', done));
    },
    // Another file's bytes under name, dated a minute later so that no cache takes them for the old.
    replace(name, bytes) {
      const file = path.join(dir, name);
      fs.writeFileSync(file, bytes);
      const later = new Date(Date.now() + 60000);
      fs.utimesSync(file, later, later);
    },
    // From now on the file's first half is sent, and then nothing.
    stall(name) {
      stalled.add(name);
    },
    close: stop,
  };
}

// The offline copy as the page's origin holds it: each kept file's SHA-256, by name.
const offlineCopy = (page) => page.evaluate(async () => {
  const out = {};
  for (const name of (await caches.keys()).filter((n) => n.startsWith('jewelwell-'))) {
    const cache = await caches.open(name);
    for (const request of await cache.keys()) {
      const bytes = await (await cache.match(request)).arrayBuffer();
      const sum = Array.from(new Uint8Array(await crypto.subtle.digest('SHA-256', bytes)),
                             (b) => b.toString(16).padStart(2, '0')).join('');
      out[new URL(request.url).pathname.slice(1) || './'] = sum;
    }
  }
  return out;
});
const offlineReady = (page) => page.waitForFunction(async () => {
  const reg = await navigator.serviceWorker.getRegistration();
  return reg && reg.active && reg.active.state === 'activated' && navigator.serviceWorker.controller &&
         (await caches.keys()).some((n) => n.startsWith('jewelwell-'));
}, {timeout: 20000, polling: 200});
// The site's files as the offline copy should hold them, by name.
const siteSums = (dir) => {
  const source = fs.readFileSync(path.join(dir, 'sw.js'), 'utf8');
  // (minified: quotes of either kind, no spaces)
  return Object.fromEntries(Array.from(source.matchAll(/['"]([^'"]+)['"]: ?['"]([0-9a-f]{64})['"]/g), (m) => [m[1], m[2]]));
};

test('a first visit downloads each file of the site once, and the offline copy is made of them',
     async ({browser, which}) => {
  const server = await siteServer();
  try {
    const page = await openGame(browser, server.url, which);
    await waitForStart(page);
    await page.click('#overlay');
    await offlineReady(page);
    const sums = siteSums(server.dir);
    assert.deepEqual(await offlineCopy(page), sums, 'the offline copy is not the site');
    const site = Object.keys(sums).filter((n) => n !== './').concat('sw.js')
        .reduce((total, name) => total + fs.statSync(path.join(server.dir, name)).size, 0);
    const got = Object.values(server.sent).reduce((a, b) => a + b, 0);
    console.log(`      ${which}: first visit ${got} bytes sent, the site ${site} bytes`);
    for (const [name, bytes] of Object.entries(server.sent)) {
      assert.ok(bytes <= fs.statSync(path.join(server.dir, name)).size, `${name} was sent ${bytes} bytes`);
    }
    assert.deepEqual(page.jwErrors, []);
  } finally {
    await server.close();
  }
}, BothBrowsers);

test('the offline copy keeps only files whose bytes are the site\'s, and the next visit with a ' +
     'network mends a spoilt one', async ({browser, which}) => {
  const server = await siteServer();
  try {
    // A picture cut short on the server (a copy half done): the page plays, nothing is kept.
    const picture = fs.readFileSync(path.join(server.dir, 'back3.pic'));
    server.replace('back3.pic', picture.subarray(0, 1000));
    const page = await openGame(browser, server.url, which);
    await waitForStart(page);
    await page.click('#overlay');
    await sleep(3000);
    assert.deepEqual(await offlineCopy(page), {}, 'a copy was kept with a short picture');
    // Whole again: the next visit keeps the site.
    server.replace('back3.pic', picture);
    await page.reload();
    await waitForStart(page);
    await offlineReady(page);
    const sums = siteSums(server.dir);
    assert.deepEqual(await offlineCopy(page), sums);
    // The kept program spoilt, and no network: the page says which file and why, at once.
    await page.evaluate(async () => {
      const cache = await caches.open((await caches.keys()).find((n) => n.startsWith('jewelwell-')));
      const whole = await (await cache.match('jewelwell.wasm')).arrayBuffer();
      await cache.put('jewelwell.wasm', new Response(whole.slice(0, whole.byteLength >> 1),
                                                     {headers: {'Content-Type': 'application/wasm'}}));
    });
    await server.stop();
    await page.reload();
    await page.waitForFunction(() => /cannot run/.test(document.getElementById('overlay').textContent), {timeout: 5000});
    assert.match(await overlayOf(page), /^The game cannot run: a part of the game could not be loaded \(jewelwell\.wasm: the offline copy of jewelwell\.wasm is spoilt, and the server cannot be reached\)\.\nReload the page/);
    // With the network back, the next visit plays and the copy is whole again.
    await server.start();
    await page.reload();
    await waitForStart(page);
    assert.deepEqual(await offlineCopy(page), sums);
    await page.click('#overlay');
    await page.waitForFunction(() => window.jewelwellFrame());
  } finally {
    await server.close();
  }
}, BothBrowsers);

test('the offline copy is made where the browser tells nothing of its storage', async ({browser}) => {
  const server = await siteServer();
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(Navigator.prototype, 'storage', {get: () => undefined, configurable: true});
    });
    await page.goto(server.url);
    await waitForStart(page);
    assert.equal(await page.evaluate(() => navigator.storage), undefined);
    await offlineReady(page);
    assert.deepEqual(await offlineCopy(page), siteSums(server.dir));
  } finally {
    await server.close();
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
