// The page in WebKit (WebKitGTK's MiniBrowser, driven by WebKitWebDriver under the display
// ./check starts), the engine of every iPhone and iPad browser: replays give the native
// snapshots pixel for pixel, a game played with the keys keeps its name through a reload, two
// tabs both keep their names, the site plays offline after one visit, the screen reader's words
// are there, and the page throws no uncaught error from start to end. WebKit here has no
// navigator.storage: the page still plays and keeps its offline copy; with the storage API
// turned on, the room rule holds as elsewhere.
// Usage: node webkit_test.js NATIVE_BINARY
'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const lib = require('./lib.js');
const webdriver = require('./webdriver.js');
const {press, waitForStart, storeTable, emptyPlacesTable, binary} = require('./page_test.js');

const Replays = path.join(lib.Root, 'tests', 'replays');
const ReplayCases = ['cascade', 'pause', 'escagain', 'fullwell'];
const StorageFeatures = ['+StorageAPI', '+StorageAPIEstimate'];

// The site's index.html with a first script that keeps every uncaught error and unhandled
// rejection in window.jwErrors (the program's own end, ExitStatus, is not one).
function indexKeepingErrors(dir) {
  const file = path.join(dir, 'index.html');
  const keeper = '<script>window.jwErrors = [];' +
      'addEventListener("error", (e) => { if (!(e.error && e.error.name === "ExitStatus")) ' +
      'jwErrors.push(e.message + " (" + e.filename + ":" + e.lineno + ")"); });' +
      'addEventListener("unhandledrejection", (e) => jwErrors.push("unhandled: " + ' +
      '((e.reason && e.reason.stack) || e.reason)));</script>';
  const page = fs.readFileSync(path.join(lib.Site, 'index.html'), 'utf8');
  assert.ok(page.includes('<head>'), 'index.html has no <head>');
  fs.writeFileSync(file, page.replace('<head>', '<head>\n' + keeper));
  return file;
}

const noErrors = async (tab, what) => {
  assert.deepEqual(await tab.evaluate(() => window.jwErrors), [], `${what}: uncaught errors in the page`);
};
const gameOver = (tab) => tab.waitForFunction(
    () => /Game over/.test(document.getElementById('overlay').textContent), {timeout: 20000});

// A game that scores, ended with Esc, the name typed for the table, and E at the prompt.
async function playAndName(tab, name, {started = false} = {}) {
  await tab.bringToFront();
  if (!started) await tab.click('#overlay');
  await press(tab, ['KeyJ', 'KeyK', 'KeyL'], 150);
  await press(tab, ['Space'], 900);
  await press(tab, ['KeyL', 'KeyL', 'KeyK'], 100);
  await press(tab, ['Space'], 900);
  await press(tab, ['Escape'], 800);
  await tab.keyboard.type(name, {delay: 60});
  await press(tab, ['Enter'], 600);
  await press(tab, ['KeyE'], 300);
  await gameOver(tab);
}

// The table the game finds on the page's next start, as its recording shows it.
async function tableAfterReload(tab) {
  await tab.reload();
  await waitForStart(tab);
  await tab.click('#overlay');
  await tab.waitForFunction(() => /^file Kel\.His /m.test(window.jewelwellRecording()));
  const line = /^file Kel\.His (.*)$/m.exec(await tab.evaluate(() => window.jewelwellRecording()))[1];
  return line.startsWith('bytes ') ? Buffer.from(line.slice(6), 'hex') : Buffer.alloc(0);
}

const tests = [];
const test = (name, body, features = []) => tests.push({name, body, features});

test('replays give the native snapshots pixel for pixel', async ({tab, dir}) => {
  const extra = {'index.html': indexKeepingErrors(dir)};
  for (const name of ReplayCases) extra[`${name}/game.rec`] = path.join(Replays, name, 'game.rec');
  const server = await lib.serve(extra);
  try {
    for (const name of ReplayCases) {
      const native = lib.nativeReplay(binary, fs.readFileSync(extra[`${name}/game.rec`], 'utf8'),
                                      `${name}/game.rec`);
      await tab.goto(`${server.url}index.html?replay=${encodeURIComponent(name + '/game.rec')}`);
      await tab.waitForFunction(() => window.jewelwellReplay, {timeout: 60000});
      const result = await tab.evaluate(() => window.jewelwellReplay);
      assert.equal(result.exitCode, native.exitCode, `${name}: exit code`);
      assert.equal(result.stderr, native.stderr, `${name}: stderr`);
      const names = Object.keys(native.snaps).sort();
      assert.deepEqual(Object.keys(result.snaps).sort(), names, `${name}: snapshot names`);
      assert.ok(names.length > 0, `${name}: no snapshots to compare`);
      const mine = await lib.decodePngs(tab, names.map((n) => result.snaps[n]));
      const theirs = await lib.decodePngs(tab, names.map((n) => native.snaps[n]));
      names.forEach((snap, i) => {
        const difference = lib.firstDifference(mine[i], theirs[i]);
        assert.equal(difference, null, `${name}: ${snap}: ${difference}`);
      });
      await noErrors(tab, name);
    }
  } finally {
    server.close();
  }
});

test('a game played with the keys keeps its name through a reload, and replays natively',
     async ({tab, dir}) => {
  const server = await lib.serve({'index.html': indexKeepingErrors(dir)});
  try {
    await tab.goto(server.url);
    // What WebKit lacks here, the page does without.
    assert.equal(await tab.evaluate(() => typeof navigator.storage), 'undefined',
                 'this WebKit has navigator.storage: the case without it is not tried');
    await storeTable(tab, emptyPlacesTable());
    await playAndName(tab, 'Web');
    // The screen reader's words are there in WebKit too: the Top Ten's first place, the answers.
    const words = await tab.evaluate(() => Array.from(document.querySelectorAll('#words li'), (li) => li.textContent));
    assert.match(words[0] || '', /^Web, \d+ points$/, `the Top Ten in words: ${words}`);
    assert.deepEqual(words.slice(-3), ['A: again', 'E: enough', 'L: list high scores']);
    const recording = await tab.evaluate(() => window.jewelwellRecording());
    assert.match(recording, /^key W$/m, 'the name is not in the recording');
    const native = lib.nativeReplay(binary, recording);
    assert.equal(native.exitCode, 0, `native replay: ${native.stderr}`);
    await noErrors(tab, 'the game');
    assert.ok((await tableAfterReload(tab)).includes(Buffer.from('Web')), 'the name is not in the table');
    assert.equal(await tab.evaluate(() => document.getElementById('message').textContent), '',
                 'the page says something is wrong');
    await noErrors(tab, 'after the reload');
  } finally {
    server.close();
  }
});

// Each tab in a window of its own, as a player brings each to the front (the driver does not).
test('two tabs that each enter a name both keep it', async ({tab, session, dir}) => {
  const server = await lib.serve({'index.html': indexKeepingErrors(dir)});
  try {
    const ann = tab;
    await ann.goto(server.url);
    await storeTable(ann, emptyPlacesTable());
    // Bob's game starts, and reads the table, before Ann's game writes it.
    const bob = await session.newTab();
    await bob.goto(server.url);
    await waitForStart(bob);
    await bob.click('#overlay');
    await bob.waitForFunction(() => /^file Kel\.His/m.test(window.jewelwellRecording()));
    await playAndName(ann, 'Ann');
    await playAndName(bob, 'Bob', {started: true});
    await noErrors(ann, 'Ann\'s tab');
    await noErrors(bob, 'Bob\'s tab');
    await ann.bringToFront();
    const table = await tableAfterReload(ann);
    assert.ok(table.includes(Buffer.from('Ann')), 'Ann is not in the table');
    assert.ok(table.includes(Buffer.from('Bob')), 'Bob is not in the table');
  } finally {
    server.close();
  }
});

// After one visit the server goes away: the page comes from its offline copy, and plays.
const playsOffline = async ({tab}) => {
  const server = await lib.serve();
  let served = true;
  try {
    await tab.goto(server.url);
    await waitForStart(tab);
    const registered = await tab.evaluate(() => new Promise((done) => {
      if (!('serviceWorker' in navigator)) return done('no service worker in this browser');
      const asked = Date.now();
      const look = () => navigator.serviceWorker.getRegistration().then((r) => {
        if (r && r.active) return done('');
        if (Date.now() - asked > 15000) return done(r ? 'not active in 15 s' : 'the page registered none');
        setTimeout(look, 100);
      });
      look();
    }));
    assert.equal(registered, '', 'the offline copy');
    server.close();
    served = false;
    await tab.reload();
    await waitForStart(tab);
    await tab.click('#overlay');
    await tab.waitForFunction(() => window.jewelwellFrame() && /^file /m.test(window.jewelwellRecording()));
    const before = await tab.evaluate(() => window.jewelwellFrame());
    await press(tab, ['KeyJ', 'KeyK', 'Space'], 200);
    assert.notEqual(await tab.evaluate(() => window.jewelwellFrame()), before, 'the keys changed nothing offline');
  } finally {
    if (served) server.close();
  }
};
test('after one visit the site plays offline (no navigator.storage)', playsOffline);
test('after one visit the site plays offline (with the storage API and its estimate)', playsOffline,
     StorageFeatures);

// Each test in a session of its own, its browser's home and caches in the test's folder.
async function main() {
  if (!fs.existsSync(path.join(lib.Site, 'jewelwell.wasm'))) throw new Error('no site: run ./web build');
  if (!fs.existsSync(binary)) throw new Error(`no native game at ${binary}`);
  const only = process.env.JEWELWELL_WEB_TEST;
  let failed = 0;
  for (const {name, body, features} of tests) {
    if (only && !name.includes(only)) continue;
    const dir = lib.tempDir('jewelwell-webkit-');
    const started = Date.now();
    let webkit = null, session = null;
    try {
      webkit = await webdriver.startWebKit(dir);
      session = await webkit.newSession(features);
      await body({session, tab: await session.firstTab(), dir});
      console.log(`ok    ${name} [webkit] (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (error) {
      failed++;
      console.log(`FAIL  ${name} [webkit]\n      ${error.stack || error}`);
    } finally {
      if (session) await session.close();
      if (webkit) await webkit.close();
      lib.removeDir(dir);
    }
  }
  return failed;
}

main().then((failed) => process.exit(failed ? 1 : 0), (error) => {
  console.error(error);
  process.exit(1);
});
