// The page in headless Chromium (and Firefox ESR where a test names both) beside the native game:
// replays give the native snapshots pixel for pixel, scripts off the site or missing end as the
// native game says, a game played with keys in the page replays natively to the frames the page
// showed, the high-score table outlives a reload, a browser that refuses storage still plays,
// and a dropped picture becomes what jewelwell-pic import makes of it.
// Usage: node page_test.js NATIVE_BINARY
'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const lib = require('./lib.js');

const binary = path.resolve(process.argv[2] || path.join(lib.Root, 'build', 'jewelwell'));
const Replays = path.join(lib.Root, 'tests', 'replays');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const tests = [];
const test = (name, body, browsers) => tests.push({name, body, browsers});
const BothBrowsers = ['chromium', 'firefox'];

// The page's uncaught errors are kept in page.jwErrors.
async function openPage(browser, url) {
  const page = await browser.newPage();
  page.jwErrors = [];
  page.on('pageerror', (e) => {
    page.jwErrors.push(e.message);
    console.log('  page error:', e.message);
  });
  if (process.env.JEWELWELL_WEB_SHOTS) page.on('console', (m) => console.log('  console:', m.text()));
  await page.goto(url);
  return page;
}

async function pageReplay(browser, server, name) {
  const page = await openPage(browser, `${server.url}index.html?replay=${encodeURIComponent(name)}`);
  await page.waitForFunction(() => window.jewelwellReplay, {timeout: 60000});
  const result = await page.evaluate(() => window.jewelwellReplay);
  return {page, result};
}

// Every snapshot of one run equals the other's in every RGB pixel.
async function assertSameSnaps(page, mine, native, what) {
  assert.deepEqual(Object.keys(mine).sort(), Object.keys(native).sort(), `${what}: snapshot names`);
  const names = Object.keys(native).sort();
  assert.ok(names.length > 0, `${what}: no snapshots to compare`);
  const a = await lib.decodePngs(page, names.map((n) => mine[n]));
  const b = await lib.decodePngs(page, names.map((n) => native[n]));
  names.forEach((name, i) => {
    const difference = lib.firstDifference(a[i], b[i]);
    assert.equal(difference, null, `${what}: ${name}: ${difference}`);
  });
}

// --- Replays, side by side --------------------------------------------------------------------

const ReplayCases = ['cascade', 'pause', 'escagain', 'fullwell'];
const BrokenScripts = {
  'broken/bad.rec': 'clock 00:00:00.00\nwait 3\nkey nosuchkey\n',
  'broken/late.rec': 'wait 2\nsnap ../outside.png\n',
};

test('replays give the native snapshots pixel for pixel', async ({browser}) => {
  const extra = {};
  for (const name of ReplayCases) extra[`${name}/game.rec`] = path.join(Replays, name, 'game.rec');
  const server = await lib.serve(extra);
  try {
    for (const name of ReplayCases) {
      const script = fs.readFileSync(extra[`${name}/game.rec`], 'utf8');
      const native = lib.nativeReplay(binary, script, `${name}/game.rec`);
      const {page, result} = await pageReplay(browser, server, `${name}/game.rec`);
      assert.equal(result.exitCode, native.exitCode, `${name}: exit code`);
      assert.equal(result.stderr, native.stderr, `${name}: stderr`);
      await assertSameSnaps(page, result.snaps, native.snaps, name);
      await page.close();
    }
  } finally {
    server.close();
  }
}, BothBrowsers);

test('a missing or malformed script gives the native message and exit code', async ({browser}) => {
  const dir = lib.tempDir('jewelwell-broken-');
  const extra = {};
  for (const [name, text] of Object.entries(BrokenScripts)) {
    const file = path.join(dir, path.basename(name));
    fs.writeFileSync(file, text);
    extra[name] = file;
  }
  const server = await lib.serve(extra);
  try {
    const cases = {...BrokenScripts, 'broken/none.rec': null};
    for (const [name, text] of Object.entries(cases)) {
      const native = text === null ? lib.nativeReplay(binary, '', 'unused.rec') : lib.nativeReplay(binary, text, name);
      if (text === null) {
        // The native game asked for a file that is not there.
        const run = require('child_process').spawnSync(binary, ['--replay', name, '--headless'],
                                                       {cwd: dir, encoding: 'utf8'});
        native.exitCode = run.status;
        native.stderr = run.stderr;
      }
      const {page, result} = await pageReplay(browser, server, name);
      assert.notEqual(native.exitCode, 0, `${name}: the native game accepts it`);
      assert.equal(result.exitCode, native.exitCode, `${name}: exit code`);
      assert.equal(result.stderr, native.stderr, `${name}: stderr`);
      await page.close();
    }
  } finally {
    server.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
}, BothBrowsers);

test('a script named off the site or outside the replay folder is refused, and so is a ' +
     'redirect', async ({browser}) => {
  // Another origin, with a script that would play: the page must never fetch it.
  const other = await lib.serve({'x.rec': path.join(Replays, 'fullwell', 'game.rec')});
  const server = await lib.serve();
  try {
    const refused = 'cannot read it: the page replays only scripts of its own site, named by a ' +
                    'relative path with no scheme and no //';
    const otherHost = other.url.replace(/^http:/, '');
    for (const name of [`${other.url}x.rec`, `${otherHost}x.rec`, `\\\\${otherHost.slice(2)}x.rec`,
                        'javascript:alert(1)', `/${otherHost}x.rec`, 'data:text/plain,wait%201']) {
      const {page, result} = await pageReplay(browser, server, name);
      assert.equal(result.exitCode, 2, `${name}: exit code`);
      assert.equal(result.stderr, `jewelwell: ${name}: ${refused}\n`, `${name}: stderr`);
      assert.match(await page.evaluate(() => document.getElementById('message').textContent),
                   /exit code 2: jewelwell: .*cannot read it/);
      await page.close();
    }
    // Names that leave the replay folder, or that the site reads as another file than the
    // folder (the reviewers' index.html#/../../bundle/back1.pic fetched index.html and wrote it
    // over a bundled picture): refused before anything is fetched.
    const folder = 'cannot read it: the page replays only files in its replay folder, named with ' +
                   'no "..", "#", "?" or "%"';
    for (const name of ['index.html#/../../bundle/back1.pic', 'index.html?x=1', '../zed.rec',
                        'cascade/../../zed.rec', 'a%2F..%2Fb.rec', '%2E%2E/zed.rec', 'cascade%2Fgame.rec']) {
      const {page, result} = await pageReplay(browser, server, name);
      assert.equal(result.exitCode, 2, `${name}: exit code`);
      assert.equal(result.stderr, `jewelwell: ${name}: ${folder}\n`, `${name}: stderr`);
      const picture = await page.evaluate(() => {
        try {
          return window.Module.FS.readFile('/bundle/back1.pic').length;
        } catch (e) {
          return 'absent';
        }
      });
      assert.ok(picture === 'absent' || picture === 64000, `${name}: a bundled picture of ${picture} bytes`);
      await page.close();
    }
    // The program holds the same rule when such a name reaches it.
    const page = await openPage(browser, server.url);
    await waitForStart(page);
    await page.evaluate(() => window.Module.callMain(['--replay', 'a/../b#c.rec', '--headless']));
    await page.waitForFunction(() => /exit code 2/.test(document.getElementById('overlay').textContent));
    assert.match(await page.evaluate(() => document.getElementById('overlay').textContent),
                 new RegExp('^jewelwell: a/\\.\\./b#c\\.rec: ' + folder.replace(/[.?"]/g, '\\$&') + '\n'));
    await page.close();
    // A redirect (a folder's name without its slash) is said as one.
    const redirected = await lib.serve({'cascade/game.rec': path.join(Replays, 'cascade', 'game.rec')});
    try {
      const {page, result} = await pageReplay(browser, redirected, 'cascade');
      assert.equal(result.exitCode, 2);
      assert.equal(result.stderr, 'jewelwell: cascade: cannot read it: the server sends it on to ' +
                                  'another address, and the page replays only what it names\n');
      await page.close();
    } finally {
      redirected.close();
    }
  } finally {
    server.close();
    other.close();
  }
}, BothBrowsers);

test('a replay asking for more snapshots than the page keeps hands over the first and ends with a clear error',
     async ({browser}) => {
  const dir = lib.tempDir('jewelwell-snaps-');
  const file = path.join(dir, 'many.rec');
  let text = 'clock 00:00:00.00\n';
  for (let k = 0; k < 300; k++) text += `wait 1\nsnap s${k}.png\n`;
  fs.writeFileSync(file, text);
  const server = await lib.serve({'many.rec': file});
  try {
    const {result} = await pageReplay(browser, server, 'many.rec');
    assert.equal(result.exitCode, 2);
    assert.match(result.stderr, /^jewelwell: many\.rec: more than 256 snapshots; the page keeps at most that many/m);
    assert.equal(Object.keys(result.snaps).length, 256);
    assert.ok(result.snaps['s0.png'] && result.snaps['s255.png'] && !result.snaps['s256.png']);
  } finally {
    server.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

// --- Live play --------------------------------------------------------------------------------

const {allowDownloads, waitForPngs} = lib;

// Firefox's WebDriver BiDi names the space bar ' ' and has no PrintScreen, which the page then
// gets as the browser would send it.
async function press(page, keys, gapMs) {
  for (const key of keys) {
    if (key === 'PrintScreen' && page.jwFirefox) {
      await page.evaluate(() => document.dispatchEvent(new KeyboardEvent('keydown',
          {key: 'PrintScreen', code: 'PrintScreen', bubbles: true, cancelable: true})));
    } else {
      await page.keyboard.press(key === 'Space' && page.jwFirefox ? ' ' : key);
    }
    await sleep(gapMs);
  }
}

// A table of ten empty places (no points yet, as the recorded full-well game found it): any
// score at all enters it.
function emptyPlacesTable() {
  const script = fs.readFileSync(path.join(Replays, 'fullwell', 'game.rec'), 'utf8');
  return /^file Kel\.His bytes ([0-9a-f]+)$/m.exec(script)[1];
}

async function waitForStart(page) {
  await page.waitForFunction(() => /Click or press a key/.test(document.getElementById('overlay').textContent));
}

// Puts the table into the player's folder in the browser's storage, as an earlier visit left it:
// a first visit opens the folder, the table goes in, and the page is loaded again.
async function storeTable(page, hex) {
  await waitForStart(page);
  await page.click('#overlay');
  await page.waitForFunction(() => window.jewelwellRecording().includes('file Kel.His'));
  await page.evaluate((table) => {
    const bytes = new Uint8Array(table.match(/../g).map((h) => parseInt(h, 16)));
    Module.FS.writeFile('/play/Kel.His', bytes);
    return Module.jwStorage.push().then((failures) => failures.size);
  }, hex);
  await page.reload();
  await waitForStart(page);
}

// A game with the pause, the preview, moves, rotations and drops, ended with Esc; the name;
// E at the prompt. Screenshots on the way.
async function playAGame(page) {
  await page.click('#overlay');
  await press(page, ['KeyP', 'PrintScreen', 'KeyP', 'KeyN'], 250);
  await press(page, ['KeyJ', 'KeyJ', 'KeyK', 'KeyL', 'ArrowLeft', 'PrintScreen'], 150);
  await press(page, ['Space'], 900);
  await press(page, ['KeyL', 'KeyL', 'KeyK'], 100);
  await press(page, ['Space'], 900);
  await press(page, ['PrintScreen', 'Escape'], 800);
  await page.keyboard.type('Web', {delay: 60});
  await press(page, ['Enter'], 600);
  await press(page, ['PrintScreen', 'KeyE'], 300);
  if (process.env.JEWELWELL_WEB_SHOTS) {
    await page.screenshot({path: process.env.JEWELWELL_WEB_SHOTS});
    fs.writeFileSync(process.env.JEWELWELL_WEB_SHOTS + '.rec', await page.evaluate(() => window.jewelwellRecording()));
  }
  await page.waitForFunction(() => /Game over/.test(document.getElementById('overlay').textContent),
                             {timeout: 10000});
}

// The screenshots the page offers as downloads: as Chromium saves them, or as the page hands
// them to its download link (Firefox, which puppeteer does not let save them).
async function screenshotTaker(browser, which) {
  if (which === 'firefox') {
    return {
      async prepare(page) {
        await page.evaluateOnNewDocument(() => {
          window.jwShots = {};
          const click = HTMLAnchorElement.prototype.click;
          HTMLAnchorElement.prototype.click = function () {
            if (this.href.startsWith('data:image/png')) window.jwShots[this.download] = this.href.split(',')[1];
            else click.call(this);
          };
        });
      },
      async shots(page) {
        return page.evaluate(() => window.jwShots);
      },
      close() {},
    };
  }
  const downloads = lib.tempDir('jewelwell-downloads-');
  await allowDownloads(browser, downloads);
  return {
    async prepare() {},
    async shots(page, count = 4) {
      const files = await waitForPngs(downloads, count);
      const shots = {};
      for (const f of files) shots[f] = fs.readFileSync(path.join(downloads, f)).toString('base64');
      return shots;
    },
    close() {
      fs.rmSync(downloads, {recursive: true, force: true});
    },
  };
}

test('a game played with keys replays natively to the frames the page showed, and its table ' +
     'outlives a reload', async ({browser, which}) => {
  const taker = await screenshotTaker(browser, which);
  const server = await lib.serve();
  try {
    const page = await browser.newPage();
    page.jwErrors = [];
    page.jwFirefox = which === 'firefox';
    page.on('pageerror', (e) => page.jwErrors.push(e.message));
    await taker.prepare(page);
    await page.goto(server.url);
    await storeTable(page, emptyPlacesTable());
    await playAGame(page);
    assert.deepEqual(page.jwErrors, [], 'uncaught errors in the page');
    const recording = await page.evaluate(() => window.jewelwellRecording());
    assert.ok(recording.includes(`file Kel.His bytes ${emptyPlacesTable()}\n`),
              'the recording does not carry the table the page found in storage');
    if (process.env.JEWELWELL_WEB_SHOTS) fs.writeFileSync(process.env.JEWELWELL_WEB_SHOTS + '.rec', recording);
    assert.match(recording, /^key W$/m, 'the name is not in the recording');
    const shots = await taker.shots(page);
    assert.equal(Object.keys(shots).length, 4, 'screenshots');
    const native = lib.nativeReplay(binary, recording);
    assert.equal(native.exitCode, 0, `native replay: ${native.stderr}`);
    await assertSameSnaps(page, shots, native.snaps, 'live game');

    // The table was kept: after a reload the game finds it, with the name in it.
    await page.reload();
    await waitForStart(page);
    await page.keyboard.press('KeyJ');
    await page.waitForFunction(() => /file Kel\.His/.test(window.jewelwellRecording()));
    const again = await page.evaluate(() => window.jewelwellRecording());
    const table = /^file Kel\.His bytes ([0-9a-f]+)$/m.exec(again);
    assert.ok(table, 'the reloaded page found no table:\n' + again.split('\n').slice(0, 4).join('\n'));
    assert.ok(Buffer.from(table[1], 'hex').includes(Buffer.from('Web')), 'the name is not in the table');
    assert.equal(await page.evaluate(() => document.getElementById('message').textContent), '');
  } finally {
    server.close();
    taker.close();
  }
}, BothBrowsers);

test('a browser that refuses storage still plays, and the page says so', async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      Object.defineProperty(window, 'indexedDB', {get: () => undefined, configurable: true});
    });
    await page.goto(server.url);
    await page.waitForFunction(() => /Click or press a key/.test(document.getElementById('overlay').textContent));
    await page.click('#overlay');
    await page.waitForFunction(() => window.jewelwellFrame());
    await sleep(500);
    const before = await page.evaluate(() => window.jewelwellFrame());
    await press(page, ['KeyJ', 'KeyK', 'Space'], 150);
    await sleep(300);
    const after = await page.evaluate(() => window.jewelwellFrame());
    assert.notEqual(after, before, 'the keys changed nothing on the screen');
    const message = await page.evaluate(() => document.getElementById('message').textContent);
    assert.match(message, /^High scores cannot be kept in this browser \(.+\)/);
    assert.match(await page.evaluate(() => window.jewelwellRecording()), /^key k$/m);
    assert.ok(await page.evaluate(() => document.getElementById('overlay').hidden), 'the game stopped');
  } finally {
    server.close();
  }
});

// --- Pictures dropped onto the page ----------------------------------------------------------

// The native picture tool beside the native game's build.
const picTool = path.join(path.dirname(binary), 'tools', 'jewelwell-pic');

async function dropFile(page, name, base64, slot) {
  await page.evaluate((name, base64, slot) => {
    document.getElementById('slot').value = String(slot);
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const files = new DataTransfer();
    files.items.add(new File([bytes], name));
    document.dispatchEvent(new DragEvent('drop', {dataTransfer: files, bubbles: true, cancelable: true}));
  }, name, base64, slot);
}

const messageMatches = (page, pattern, timeout = 10000) => page.waitForFunction(
    (source) => new RegExp(source).test(document.getElementById('message').textContent),
    {timeout}, pattern.source);

test('a dropped PNG becomes the picture jewelwell-pic import makes of it; a .pic goes in as it ' +
     'is, and a short one is refused', async ({browser}) => {
  const server = await lib.serve();
  const dir = fs.mkdtempSync(path.join(require('os').tmpdir(), 'jewelwell-drop-'));
  try {
    const page = await openPage(browser, server.url);
    await waitForStart(page);
    await page.click('#overlay');
    await page.waitForFunction(() => window.jewelwellFrame());
    // A PNG the page draws itself: a gradient of another size than the screen, a corner clear.
    const png = await page.evaluate(async () => {
      const canvas = document.createElement('canvas');
      canvas.width = 97;
      canvas.height = 61;
      const ctx = canvas.getContext('2d');
      const gradient = ctx.createLinearGradient(0, 0, 97, 61);
      gradient.addColorStop(0, '#ff8000');
      gradient.addColorStop(1, '#2040c0');
      ctx.fillStyle = gradient;
      ctx.fillRect(0, 0, 97, 61);
      ctx.clearRect(0, 0, 20, 20);
      const blob = await new Promise((done) => canvas.toBlob(done, 'image/png'));
      const bytes = new Uint8Array(await blob.arrayBuffer());
      let text = '';
      for (const b of bytes) text += String.fromCharCode(b);
      return btoa(text);
    });
    await dropFile(page, 'gradient.png', png, 2);
    await messageMatches(page, /^back2\.pic replaced/);
    const mine = Buffer.from(await page.evaluate(() => Array.from(window.Module.FS.readFile('/play/back2.pic'))));
    fs.writeFileSync(path.join(dir, 'gradient.png'), Buffer.from(png, 'base64'));
    const run = require('child_process').spawnSync(picTool, ['import', 'gradient.png', 'native.pic'],
                                                   {cwd: dir, encoding: 'utf8'});
    assert.equal(run.status, 0, `jewelwell-pic import: ${run.stderr}`);
    assert.ok(mine.equals(fs.readFileSync(path.join(dir, 'native.pic'))),
              'the page made another picture of the PNG than jewelwell-pic import');

    const shade = Buffer.alloc(64000, 100).toString('base64');
    await dropFile(page, 'mine.pic', shade, 4);
    await messageMatches(page, /^back4\.pic replaced/);
    const kept = await page.evaluate(() => Array.from(window.Module.FS.readFile('/play/back4.pic')));
    assert.ok(kept.length === 64000 && kept.every((b) => b === 100), 'the .pic did not go in as it was');

    await dropFile(page, 'short.pic', Buffer.alloc(1000, 100).toString('base64'), 5);
    await messageMatches(page, /^short\.pic cannot be used: it is too short/);
    assert.equal(await page.evaluate(() => {
      try { return window.Module.FS.readFile('/play/back5.pic').length; } catch (e) { return -1; }
    }), 64000, 'the short file replaced the picture');
  } finally {
    server.close();
    fs.rmSync(dir, {recursive: true, force: true});
  }
});

// --- The keyboard alone, and a screen reader's words ------------------------------------------

// What has the focus: its id, or its accessible name.
const focused = (page) => page.evaluate(() => {
  const at = document.activeElement;
  return at === document.body ? 'body' : at.id || at.getAttribute('aria-label') || at.tagName;
});
// Every control a player can reach on the page as it shows now, in the page's order.
const reachable = (page) => page.evaluate(() => Array.from(
    document.querySelectorAll('button, a[href], input, select, [tabindex="0"]'),
    (e) => [e, e.getBoundingClientRect()])
    .filter(([e, r]) => r.width > 0 && r.height > 0 && !e.disabled && getComputedStyle(e).visibility !== 'hidden')
    .map(([e]) => e.id || e.getAttribute('aria-label') || e.tagName));
const keysTyped = async (page) => (await page.evaluate(() => window.jewelwellRecording()))
    .split('\n').filter((line) => line.startsWith('key ')).map((line) => line.slice(4));
// Tab, or Shift+Tab when back.
async function tab(page, back = false) {
  if (back) await page.keyboard.down('Shift');
  await page.keyboard.press('Tab');
  if (back) await page.keyboard.up('Shift');
}
// Tab (or Shift+Tab) until the focus is on the control called name; fails after a round.
async function tabTo(page, name, back = false) {
  for (let k = 0; k < 20; k++) {
    if (await focused(page) === name) return;
    await tab(page, back);
  }
  throw new Error(`${back ? 'Shift+' : ''}Tab never reached ${name}`);
}

test('a keyboard alone reaches every control with Tab and Shift+Tab, presses them with Enter ' +
     'and Space, and plays a game', async ({browser, which}) => {
  const taker = await screenshotTaker(browser, which);
  const server = await lib.serve();
  try {
    const page = await openPage(browser, 'about:blank');
    page.jwFirefox = which === 'firefox';
    await taker.prepare(page);
    await page.goto(server.url);
    await storeTable(page, emptyPlacesTable());
    const controls = await reachable(page);
    assert.ok(controls.length >= 7, `controls: ${controls}`);
    // Enter on the game's screen starts it (Tab does not); the game's keys reach it while it
    // has the focus.
    await tabTo(page, 'screen');
    assert.match(await page.evaluate(() => document.getElementById('overlay').textContent), /press a key/,
                 'Tab started the game');
    await press(page, ['Enter'], 300);
    await page.waitForFunction(() => window.jewelwellFrame());
    await press(page, ['KeyJ', 'KeyK'], 150);
    // Mid-game, Tab leaves the screen for the controls, which take their own keys.
    await tabTo(page, 'save-picture');
    await press(page, ['Enter'], 300);             // the button saves a picture
    await tabTo(page, 'arrows');
    await press(page, ['Space'], 200);             // the box turns on ...
    assert.equal(await page.evaluate(() => document.getElementById('arrows').checked), true, 'Space on the box');
    await press(page, ['Space'], 200);             // ... and off
    await tabTo(page, 'slot');
    await press(page, ['ArrowDown'], 200);         // the list picks the next picture
    assert.equal(await focused(page), 'slot', 'the list let go of the focus');
    assert.deepEqual(await keysTyped(page), ['j', 'k'], 'keys meant for the page\'s controls reached the game');
    const shots = await taker.shots(page, 1);
    assert.equal(Object.keys(shots).length, 1, 'Enter on "Save picture" saved no picture');
    // Shift+Tab comes back to the game, which plays on to its end with a name.
    await tabTo(page, 'screen', true);
    await press(page, ['KeyL', 'Escape'], 800);
    await page.keyboard.type('Kay', {delay: 60});
    await press(page, ['Enter'], 600);
    await press(page, ['KeyE'], 300);
    await page.waitForFunction(() => /Game over/.test(document.getElementById('overlay').textContent),
                               {timeout: 10000});
    assert.deepEqual(await keysTyped(page), ['j', 'k', 'l', 'esc', 'K', 'a', 'y', 'enter', 'e']);
    // Tab goes through every control in the page's order, and Shift+Tab back, one step at a
    // time: none keeps the focus. (Firefox's driver presses Space no more once Shift was held,
    // so this comes last.)
    for (const back of [false, true]) {
      const order = back ? [...controls].reverse() : controls;
      await tabTo(page, order[0]);
      const seen = [];
      for (let k = 1; k < order.length; k++) {
        await tab(page, back);
        seen.push(await focused(page));
      }
      assert.deepEqual(seen, order.slice(1), `${back ? 'Shift+' : ''}Tab from ${order[0]}`);
    }
    assert.match(await page.evaluate(() => document.getElementById('overlay').textContent), /Game over/,
                 'Tab started another game');
    assert.deepEqual(page.jwErrors, [], 'uncaught errors in the page');
  } finally {
    server.close();
    taker.close();
  }
}, BothBrowsers);

test('the touch buttons are reached with Tab, and Enter or Space on one does what it names',
     async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await openPage(browser, 'about:blank');
    await page.emulate(require('puppeteer-core').KnownDevices['iPhone 13']);
    await page.goto(server.url);
    await page.waitForFunction(() => /Tap to play/.test(document.getElementById('overlay').textContent));
    await page.tap('#overlay');
    await page.waitForFunction(() => window.jewelwellFrame());
    await tabTo(page, 'Turn');
    await press(page, ['Enter'], 200);
    await tabTo(page, 'Move left');
    await press(page, ['Space'], 200);
    assert.deepEqual(await keysTyped(page), ['k', 'j']);
  } finally {
    server.close();
  }
});

// The contrast of two CSS colours (rgb() or rgba() over black), as WCAG counts it.
function contrast(a, b) {
  const luminance = (css) => {
    const [r, g, b] = css.match(/[\d.]+/g).slice(0, 3).map(Number).map((v) => {
      const c = v / 255;
      return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b;
  };
  const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
  return (x + 0.05) / (y + 0.05);
}

test('the focus ring and the controls\' borders stand out at 3:1 from what is around them',
     async ({browser, which}) => {
  const server = await lib.serve();
  try {
    for (const device of [null, 'iPhone 13']) {
      const page = await openPage(browser, 'about:blank');
      if (device) await page.emulate(require('puppeteer-core').KnownDevices[device]);
      await page.goto(server.url);
      await page.waitForFunction(() => /to play/.test(document.getElementById('overlay').textContent));
      await tab(page);  // from now on the focus is shown
      const looks = [];
      for (const name of await reachable(page)) {
        await tabTo(page, name);
        looks.push(await page.evaluate(() => {
          const at = document.activeElement, style = getComputedStyle(at);
          // What lies around it: the first ancestor with a background of its own.
          let around = at.parentElement;
          while (around && /rgba\(0, 0, 0, 0\)|transparent/.test(getComputedStyle(around).backgroundColor)) {
            around = around.parentElement;
          }
          const behind = around ? getComputedStyle(around).backgroundColor : 'rgb(255, 255, 255)';
          const bordered = ['BUTTON', 'SELECT'].includes(at.tagName);
          return {name: at.id || at.getAttribute('aria-label') || at.tagName, behind,
                  ring: style.outlineStyle === 'none' ? null : style.outlineColor,
                  ringWidth: parseFloat(style.outlineWidth),
                  border: bordered ? style.borderTopColor : null, face: style.backgroundColor};
        }));
      }
      for (const look of looks) {
        const what = `${device || 'desktop'}: ${look.name}`;
        assert.ok(look.ring, `${what}: no focus ring`);
        assert.ok(look.ringWidth >= 2, `${what}: a focus ring of ${look.ringWidth} px`);
        assert.ok(contrast(look.ring, look.behind) >= 3, `${what}: the ring ${look.ring} on ${look.behind}`);
        if (look.border) {
          assert.ok(contrast(look.border, look.behind) >= 3, `${what}: the border ${look.border} on ${look.behind}`);
        }
      }
      if (process.env.JEWELWELL_WEB_SHOTS) await page.screenshot({path: `${process.env.JEWELWELL_WEB_SHOTS}-focus-${which}-${device || 'desktop'}.png`});
      await page.close();
    }
  } finally {
    server.close();
  }
}, BothBrowsers);

// The accessibility tree's text, every name and value in it, one per line.
async function accessibleText(page) {
  const lines = [];
  const walk = (node) => {
    if (node.name) lines.push(node.name);
    for (const child of node.children || []) walk(child);
  };
  walk(await page.accessibility.snapshot({interestingOnly: false}));
  return lines;
}

test('a screen reader finds, as text, the game\'s end, the Top Ten\'s names and scores and the ' +
     'prompt\'s three answers; the standing is written at most once a second', async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await openPage(browser, server.url);
    await storeTable(page, emptyPlacesTable());
    await page.click('#overlay');
    await page.waitForFunction(() => window.jewelwellFrame());
    const said = await page.evaluate(() => document.getElementById('words').getAttribute('aria-live'));
    assert.equal(said, 'polite');
    assert.match((await accessibleText(page)).join('\n'), /^A new game: Level 0\.$/m);
    await press(page, ['KeyP'], 300);
    assert.match((await accessibleText(page)).join('\n'), /^Paused\. Press any key to continue\.$/m);
    await press(page, ['KeyP', 'Space'], 900);
    await press(page, ['Escape'], 800);
    assert.match((await accessibleText(page)).join('\n'), /^You have a high score\. Enter your name/m);
    await page.keyboard.type('Dot', {delay: 60});
    await press(page, ['Enter'], 800);
    const text = (await accessibleText(page)).join('\n');
    const score = /^Game over: score (\d+), level 0, \d+ jewels cleared\.$/m.exec(text);
    assert.ok(score, 'the end of the game is not said:\n' + text);
    assert.match(text, new RegExp(`^Dot, ${score[1]} points$`, 'm'), 'the Top Ten\'s first place');
    assert.match(text, /^no name, -1 points$/m, 'the Top Ten\'s free places (-1 point each in this table)');
    for (const answer of ['A: again', 'E: enough', 'L: list high scores']) {
      assert.ok(text.split('\n').includes(answer), `the answer "${answer}" is not there:\n${text}`);
    }
    // The Top Ten is a list of ten, the answers one of three.
    const lists = await page.evaluate(() => Array.from(document.querySelectorAll('#words ol, #words ul'),
                                                       (l) => [l.tagName, l.children.length]));
    assert.deepEqual(lists, [['OL', 10], ['UL', 3]]);
    // The standing: never more than once a second, the last words always.
    const writes = await page.evaluate(async () => {
      let count = 0;
      new MutationObserver(() => count++).observe(document.getElementById('standing'),
                                                  {childList: true, characterData: true, subtree: true});
      for (let k = 0; k < 50; k++) {
        Module.jwSayStanding('standing ' + k);
        await new Promise((done) => setTimeout(done, 40));
      }
      await new Promise((done) => setTimeout(done, 1100));
      return {count, last: document.getElementById('standing').textContent};
    });
    assert.ok(writes.count >= 2 && writes.count <= 4, `the standing was written ${writes.count} times in 3 s`);
    assert.equal(writes.last, 'standing 49');
    assert.deepEqual(page.jwErrors, []);
  } finally {
    server.close();
  }
});

// What storage_test.js plays with.
module.exports = {openPage, pageReplay, press, waitForStart, storeTable, emptyPlacesTable, dropFile,
                  messageMatches, binary, BothBrowsers};

if (require.main === module) {
  (async () => {
    if (!fs.existsSync(path.join(lib.Site, 'jewelwell.wasm'))) throw new Error('no site: run ./web build');
    if (!fs.existsSync(binary)) throw new Error(`no native game at ${binary}`);
    process.exit((await lib.runTests(tests)) ? 1 : 0);
  })().catch((error) => {
    console.error(error);
    process.exit(1);
  });
}
