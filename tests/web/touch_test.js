// The page on phones (Chromium emulating an iPhone 13 and a Pixel 5, which have touch): a whole
// portrait game played by touch, a move held while another finger turns, replays natively to the
// frames the page showed; every finger is let go (lifted, cancelled, its capture lost, never
// lifted at all); hidden, the game pauses and stays paused; the layout fits from 320x568 to
// 2560x1440 in both orientations, with a big sharp well in portrait; the site plays offline after
// one visit; the manifest and its icons load; the pictures the page makes are the installed
// ones; a tap while loading starts the game when it is ready; "Arrows move" is remembered.
// Usage: node touch_test.js NATIVE_BINARY
'use strict';

const assert = require('assert/strict');
const fs = require('fs');
const path = require('path');
const {KnownDevices} = require('puppeteer-core');
const lib = require('./lib.js');

const binary = path.resolve(process.argv[2] || path.join(lib.Root, 'build', 'jewelwell'));
const Replays = path.join(lib.Root, 'tests', 'replays');
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

const tests = [];
const test = (name, body) => tests.push({name, body});

async function openPage(browser, url, device) {
  const page = await browser.newPage();
  page.on('pageerror', (e) => e.message !== 'ExitStatus' && console.log('  page error:', e.message));
  if (process.env.DBG) page.on('console', (m) => console.log('  console:', m.text()));
  if (device) await page.emulate(device);
  if (url) await page.goto(url);
  return page;
}

const overlayText = (page) => page.evaluate(() => document.getElementById('overlay').textContent);
const waitForOverlay = (page, pattern, timeout = 30000) => page.waitForFunction(
    (source) => new RegExp(source).test(document.getElementById('overlay').textContent),
    {timeout}, pattern.source);
const button = (page, label) => page.$(`button[aria-label="${label}"]`);

async function tap(page, label, gapMs = 150) {
  const handle = await button(page, label);
  assert.ok(handle, `no button "${label}"`);
  await handle.tap();
  await sleep(gapMs);
}

// Holds a button for ms with one finger; returns when the finger is lifted.
async function hold(page, label, ms) {
  const touch = await (await button(page, label)).touchStart();
  await sleep(ms);
  await touch.end();
  await sleep(100);
}

// A table of ten empty places, as the recorded full-well game found it: any score enters it.
function emptyPlacesTable() {
  const script = fs.readFileSync(path.join(Replays, 'fullwell', 'game.rec'), 'utf8');
  return /^file Kel\.His bytes ([0-9a-f]+)$/m.exec(script)[1];
}

async function startGame(page) {
  await waitForOverlay(page, /Tap to play/);
  await (await page.$('#overlay')).tap();
  await page.waitForFunction(() => /file Kel\.His/.test(window.jewelwellRecording()), {timeout: 30000});
}

const {allowDownloads, waitForPngs} = lib;

// Fingers put on and lifted one by one through the browser's own touch input, several at once.
async function fingers(page) {
  const session = await page.createCDPSession();
  const down = new Map();
  const points = () => [...down.entries()].map(([id, at]) => ({x: at[0], y: at[1], id}));
  const centre = (label) => page.$eval(`button[aria-label="${label}"]`, (b) => {
    const r = b.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  return {
    async put(id, label) {
      down.set(id, await centre(label));
      await session.send('Input.dispatchTouchEvent', {type: 'touchStart', touchPoints: points()});
    },
    async lift(id) {  // a touchEnd names the points lifted
      const [x, y] = down.get(id);
      down.delete(id);
      await session.send('Input.dispatchTouchEvent', {type: 'touchEnd', touchPoints: [{x, y, id}]});
    },
  };
}

const recordedKeys = async (page) => (await page.evaluate(() => window.jewelwellRecording()))
    .split('\n').filter((line) => line.startsWith('key ')).map((line) => line.slice(4));
const count = (keys, key) => keys.filter((k) => k === key).length;
// The most keys a control held for ms can type: the press, and a repeat 400 ms on and every
// 50 ms after, with a frame's lateness either way.
const mostTyped = (ms) => 2 + Math.max(0, Math.floor((ms + 100 - 400) / 50) + 1);

// The screenshot key is the test's camera: it adds a snapshot to the recording and nothing to
// the game, so the native replay can show the same frames.
const snap = async (page) => {
  await page.keyboard.press('PrintScreen');
  await sleep(200);
};

test('a whole game played by touch replays natively to the frames the page showed',
     async ({browser}) => {
  const downloads = lib.tempDir('jewelwell-touch-downloads-');
  const server = await lib.serve();
  try {
    await allowDownloads(browser, downloads);
    const page = await openPage(browser, server.url, KnownDevices['iPhone 13']);
    // An earlier visit left a table with room in it, so the game asks for a name.
    await startGame(page);
    await page.evaluate((table) => {
      Module.FS.writeFile('/play/Kel.His', new Uint8Array(table.match(/../g).map((h) => parseInt(h, 16))));
      return Module.jwStorage.push().then((failures) => failures.size);
    }, emptyPlacesTable());
    await page.reload();
    await startGame(page);

    await tap(page, 'Pause', 250);
    await snap(page);
    await tap(page, 'Continue');
    await tap(page, 'Next');
    const heldMs = 700;
    await hold(page, 'Move left', heldMs);  // the first move, then repeats from 400 ms on
    await tap(page, 'Turn');
    await tap(page, 'Move right');
    await snap(page);
    await hold(page, 'Down', 500);
    // Two fingers: one holds Move right while another taps Turn; the move goes on repeating.
    const hand = await fingers(page);
    const before = (await recordedKeys(page)).length;
    await hand.put(1, 'Move right');
    await sleep(550);
    await hand.put(2, 'Turn');
    await sleep(80);
    await hand.lift(2);
    await sleep(450);
    await hand.lift(1);
    await sleep(150);
    const twoFingers = (await recordedKeys(page)).slice(before).join(' ');
    assert.match(twoFingers, /^l( l)+ k( l){4,}$/, 'the held move stopped at the turn: ' + twoFingers);
    await tap(page, 'Faster');
    await snap(page);
    await tap(page, 'End', 800);

    // The name: typed into the field, which has the focus; a letter taken back; an input
    // method's change (a whole word replaced) counts as the letters it leaves.
    await page.waitForFunction(() => document.activeElement &&
                               document.activeElement.getAttribute('aria-label') === 'Your name');
    await page.keyboard.type('Tax', {delay: 60});
    await page.keyboard.press('Backspace');
    await page.evaluate(() => {
      const field = document.activeElement;
      field.value = 'Tap';
      field.dispatchEvent(new InputEvent('input', {inputType: 'insertReplacementText', bubbles: true}));
    });
    await sleep(100);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => document.querySelector('button[aria-label="Enough"]').offsetParent !== null);
    // The Top Ten opens from the prompt.
    await tap(page, 'High scores', 300);
    await snap(page);
    if (process.env.JEWELWELL_WEB_SHOTS) await page.screenshot({path: process.env.JEWELWELL_WEB_SHOTS + '-top-ten.png', captureBeyondViewport: false});
    await tap(page, 'Enough');
    const recording = await page.evaluate(() => window.jewelwellRecording());
    await waitForOverlay(page, /Game over/, 10000);
    if (process.env.JEWELWELL_WEB_SHOTS) {
      fs.writeFileSync(process.env.JEWELWELL_WEB_SHOTS + '.rec', recording);
      await page.screenshot({path: process.env.JEWELWELL_WEB_SHOTS + '-enough.png', captureBeyondViewport: false});
    }
    // The game is over: no button of it is left on the screen.
    const shown = await page.$$eval('#touch button', (all) => all.filter((b) => b.offsetParent !== null)
        .map((b) => b.getAttribute('aria-label')));
    assert.deepEqual(shown, [], 'buttons that do nothing after the game');

    const lefts = (recording.match(/^key j$/mg) || []).length;
    assert.ok(lefts >= 4 && lefts <= mostTyped(heldMs),
              `a held Move left typed j ${lefts} times, not the press and its repeats`);
    assert.match(recording, /^key space$/m);
    const keys = recording.split('\n').filter((line) => line.startsWith('key ')).map((line) => line.slice(4));
    assert.match(keys.join(' '), / esc T a x backspace p enter l e$/, 'the name as typed, then the list and Enough');
    assert.match(recording, /^key e$/m, 'Enough typed no E');
    const files = await waitForPngs(downloads, 4);
    const shots = {};
    for (const f of files) shots[f] = fs.readFileSync(path.join(downloads, f)).toString('base64');
    const native = lib.nativeReplay(binary, recording);
    assert.equal(native.exitCode, 0, `native replay: ${native.stderr}`);
    assert.deepEqual(Object.keys(native.snaps).sort(), Object.keys(shots).sort(), 'snapshot names');
    const names = Object.keys(shots).sort();
    const a = await lib.decodePngs(page, names.map((n) => shots[n]));
    const b = await lib.decodePngs(page, names.map((n) => native.snaps[n]));
    names.forEach((name, i) => assert.equal(lib.firstDifference(a[i], b[i]), null, name));

    // The name is kept: the reloaded page's game finds it in the table.
    await page.reload();
    await startGame(page);
    const table = /^file Kel\.His bytes ([0-9a-f]+)$/m.exec(await page.evaluate(() => window.jewelwellRecording()));
    assert.ok(table && Buffer.from(table[1], 'hex').includes(Buffer.from('Tap')), 'the name is not in the table');
  } finally {
    server.close();
    fs.rmSync(downloads, {recursive: true, force: true});
  }
});

// Every visible element inside the viewport, the screen (the whole 4:3 one, or in portrait play
// the well's view) clear of every button, the buttons at least 44 CSS px, the message line on the
// screen; on a touch screen nothing that needs a keyboard.
async function checkLayout(page, what) {
  const report = await page.evaluate(() => {
    const rect = (e) => e.getBoundingClientRect();
    const visible = (e) => {
      const r = rect(e), style = getComputedStyle(e);
      return r.width > 0 && r.height > 0 && style.visibility !== 'hidden';
    };
    const outside = [...document.querySelectorAll('body *')].filter(visible).filter((e) => {
      const r = rect(e);
      return r.left < -0.5 || r.top < -0.5 || r.right > innerWidth + 0.5 || r.bottom > innerHeight + 0.5;
    }).map((e) => `${e.tagName.toLowerCase()}#${e.id} ${JSON.stringify(rect(e))}`);
    const whole = document.getElementById('screen'), well = document.getElementById('well-view');
    const screen = rect(visible(whole) ? whole : well);
    const dpr = devicePixelRatio;
    const wellView = visible(well) ? {width: rect(well).width, height: rect(well).height, left: rect(well).left,
                                      top: rect(well).top, dpr} : null;
    const touch = document.body.classList.contains('touch');
    const targets = touch ? '#touch button, #bar button, #bar-items a' : '#touch button';
    const buttons = [...document.querySelectorAll(targets)].filter(visible).map((e) => {
      const r = rect(e);
      const overlaps = r.left < screen.right && r.right > screen.left && r.top < screen.bottom && r.bottom > screen.top;
      const onTop = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2) === e;
      return {label: e.getAttribute('aria-label') || e.id, width: r.width, height: r.height, overlaps, onTop,
              touch: e.closest('#touch') !== null};
    });
    const keyboardOnly = touch && visible(document.getElementById('arrows-box'));
    Module.jwSay('A message for the player');
    const message = rect(document.getElementById('message'));
    return {outside, screen: {width: screen.width, height: screen.height}, buttons, wellView, keyboardOnly,
            whole: visible(whole),
            message: {top: message.top, bottom: message.bottom, width: message.width}, viewport: [innerWidth, innerHeight],
            scrolls: document.scrollingElement.scrollHeight > innerHeight + 0.5 || document.scrollingElement.scrollWidth > innerWidth + 0.5};
  });
  assert.deepEqual(report.outside, [], `${what}: elements past the viewport`);
  assert.ok(!report.scrolls, `${what}: the page scrolls`);
  if (report.whole) {
    assert.ok(Math.abs(report.screen.width / report.screen.height - 4 / 3) < 0.01,
              `${what}: the screen is ${report.screen.width}x${report.screen.height}, not 4:3`);
  } else {
    // The well's view: each pixel of the frame a block of whole device pixels, in its place.
    const v = report.wellView;
    assert.ok(v, `${what}: neither the screen nor the well shows`);
    for (const [css, pixels] of [[v.width, 117], [v.height, 192]]) {
      const device = css * v.dpr;
      // (a layout unit is 1/64 CSS px, so a position at a device pixel is off by up to 1/128)
      assert.ok(Math.abs(device - Math.round(device)) < 0.05 && Math.round(device) % pixels === 0,
                `${what}: the well's view is ${v.width}x${v.height} CSS px at ${v.dpr}, not whole pixels`);
    }
    assert.ok(Math.abs(v.left * v.dpr - Math.round(v.left * v.dpr)) < 0.05, `${what}: the well's view between pixels`);
  }
  assert.ok(!report.keyboardOnly, `${what}: "Arrows move" on a touch screen`);
  for (const b of report.buttons) {
    assert.ok(b.width >= 44 && b.height >= 44, `${what}: "${b.label}" is ${b.width}x${b.height}`);
    assert.ok(!b.overlaps, `${what}: "${b.label}" covers the screen`);
    assert.ok(b.onTop, `${what}: "${b.label}" is covered`);
  }
  assert.ok(report.message.width > 0 && report.message.bottom <= report.viewport[1] && report.message.top >= 0,
            `${what}: the message line is not on the screen: ${JSON.stringify(report.message)}`);
  return report;
}

test('swipes on the screen move and drop the stick, and a tap on it turns it', async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await openPage(browser, server.url, KnownDevices['Pixel 5']);
    await startGame(page);
    await sleep(300);
    const [x, y] = await page.$eval('#stage', (c) => {
      const r = c.getBoundingClientRect();
      return [r.left + r.width / 2, r.top + r.height / 2];
    });
    const keysNow = async () => (await page.evaluate(() => window.jewelwellRecording()))
        .split('\n').filter((line) => line.startsWith('key ')).map((line) => line.slice(4)).join(' ');
    const swipe = async (points) => {
      const finger = await page.touchscreen.touchStart(x, y);
      for (const [dx, dy] of points) await finger.move(x + dx, y + dy);
      await finger.end();
      await sleep(200);
    };
    await swipe([[-30, 0], [-60, 2], [-90, 4]]);  // three steps to the left
    await swipe([[40, 0]]);                        // one to the right
    await swipe([[0, 30], [0, 60]]);               // two rows down
    await page.touchscreen.tap(x, y);
    await sleep(200);
    assert.equal(await keysNow(), 'j j j l space space k');
  } finally {
    server.close();
  }
});

// A finger that holds Move right ends its repeat however it goes: lifted, cancelled by the
// browser, its capture lost, or never lifted at all (a thousand presses without a release) once
// no finger is left on the screen; another finger held meanwhile on Next keeps the page from
// letting everything go at once, so each way is tried on its own.
test('every finger is let go: lifted, cancelled, its capture lost, or when no finger is left',
     async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await openPage(browser, server.url, KnownDevices['iPhone 13']);
    await startGame(page);
    const hand = await fingers(page);
    const lastPointer = () => page.evaluate(() => window.lastPointer);
    await page.evaluate(() => document.addEventListener('pointerdown', (e) => { window.lastPointer = e.pointerId; }, true));
    const onButton = (label, code, ...args) => page.$eval(`button[aria-label="${label}"]`, code, ...args);
    const ways = [
      ['lifted', async () => hand.lift(2)],
      ['cancelled', async () => {
        const id = await lastPointer();
        await onButton('Move right', (b, id) => b.dispatchEvent(new PointerEvent('pointercancel', {pointerId: id, pointerType: 'touch', bubbles: true})), id);
      }],
      ['capture lost', async () => {
        const id = await lastPointer();
        await onButton('Move right', (b, id) => b.dispatchEvent(new PointerEvent('lostpointercapture', {pointerId: id, pointerType: 'touch', bubbles: true})), id);
      }],
    ];
    for (const [way, letGo] of ways) {
      await hand.put(1, 'Next');
      await hand.put(2, 'Move right');
      await sleep(500);
      await letGo();
      await sleep(150);
      const after = count(await recordedKeys(page), 'l');
      await sleep(600);
      assert.equal(count(await recordedKeys(page), 'l'), after, `${way}: Move right still repeats`);
      if (way !== 'lifted') await hand.lift(2);
      await hand.lift(1);
      await sleep(100);
    }
    // A thousand presses that never end, then the last finger on the screen lifted.
    await page.evaluate(() => {
      const right = document.querySelector('button[aria-label="Move right"]');
      for (let id = 1000; id < 2000; id++) {
        right.dispatchEvent(new PointerEvent('pointerdown', {pointerId: id, pointerType: 'touch', bubbles: true, cancelable: true}));
      }
    });
    await hand.put(3, 'Next');
    await sleep(500);
    await hand.lift(3);
    await sleep(150);
    const after = count(await recordedKeys(page), 'l');
    await sleep(600);
    assert.equal(count(await recordedKeys(page), 'l'), after, 'a thousand presses left Move right held');
  } finally {
    server.close();
  }
});

test('hidden mid-game, the game pauses with a recorded P and stays paused when shown again',
     async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await openPage(browser, server.url, KnownDevices['iPhone 13']);
    await startGame(page);
    await sleep(600);
    const awake = await page.evaluate(() => window.jewelwellAwake());
    if (process.env.JEWELWELL_WEB_SHOTS) await page.screenshot({path: process.env.JEWELWELL_WEB_SHOTS + '-hidden-before.png', captureBeyondViewport: false});
    const other = await browser.newPage();
    await other.bringToFront();
    await page.waitForFunction(() => document.hidden);
    await sleep(500);
    await page.bringToFront();
    await page.waitForFunction(() => !document.hidden);
    await sleep(800);
    const frame = await page.evaluate(() => window.jewelwellFrame());
    await sleep(1000);
    assert.equal(await page.evaluate(() => window.jewelwellFrame()), frame, 'the game went on after the page showed again');
    assert.deepEqual(await recordedKeys(page), ['p'], 'the pause is not the recorded Pause key');
    assert.equal(await page.evaluate(() => document.getElementById('touch').dataset.asking), 'resume');
    if (process.env.JEWELWELL_WEB_SHOTS) await page.screenshot({path: process.env.JEWELWELL_WEB_SHOTS + '-hidden-after.png', captureBeyondViewport: false});
    // The screen was kept awake in play and is let go at the pause.
    assert.ok(awake, 'no wake lock in play');
    assert.equal(await page.evaluate(() => window.jewelwellAwake()), false, 'the wake lock held at the pause');
    // Continue ends the pause: the stick falls again.
    await tap(page, 'Continue', 1500);
    assert.notEqual(await page.evaluate(() => window.jewelwellFrame()), frame, 'Continue did not end the pause');
    await other.close();
  } finally {
    server.close();
  }
});

// Hidden during a landing, whose keys the game throws away, the page owes the pause: the next
// stick gets another P, so the game still pauses. The page is hidden (as the browser would say
// it) at the landing's first pause, from the watcher of the game's pauses.
test('hidden during a landing, the game pauses with the next stick', async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await openPage(browser, server.url, KnownDevices['iPhone 13']);
    await startGame(page);
    await page.evaluate(() => {
      const seen = (hidden) => {
        for (const [name, value] of [['hidden', hidden], ['visibilityState', hidden ? 'hidden' : 'visible']]) {
          Object.defineProperty(document, name, {get: () => value, configurable: true});
        }
        document.dispatchEvent(new Event('visibilitychange'));
      };
      window.Module.jwOnDelay = (starts) => {
        if (!starts || window.hiddenInLanding) return;
        window.hiddenInLanding = true;
        setTimeout(() => {
          seen(true);
          setTimeout(() => seen(false), 300);
        }, 0);
      };
    });
    await hold(page, 'Down', 2000);  // the stick falls to the floor and lands
    await page.waitForFunction(() => window.hiddenInLanding, {timeout: 5000});
    await page.waitForFunction(() => document.getElementById('touch').dataset.asking === 'resume', {timeout: 5000});
    assert.equal(count(await recordedKeys(page), 'p'), 2, 'the pause given in the landing was not given again');
  } finally {
    server.close();
  }
});

test('the layout fits phones in both orientations, and desktops up to 2560x1440',
     async ({browser}) => {
  const server = await lib.serve();
  try {
    const phone = KnownDevices['iPhone 13'];
    const small = {viewport: {width: 320, height: 568, deviceScaleFactor: 2, isMobile: true, hasTouch: true},
                   userAgent: phone.userAgent};
    const cases = [['iPhone 13, 390x844', phone, 8], ['iPhone 13 landscape, 844x390', KnownDevices['iPhone 13 landscape'], 8],
                   ['320x568', small, 8], ['Pixel 5, 393x851', KnownDevices['Pixel 5'], 8],
                   ['desktop 1280x800', {viewport: {width: 1280, height: 800}}, 0],
                   ['desktop 2560x1440', {viewport: {width: 2560, height: 1440}}, 0]];
    for (const [what, device, buttons] of cases) {
      const page = await openPage(browser, null, device);
      await page.goto(server.url);
      await waitForOverlay(page, /to play/);
      await (await page.$('#overlay')).click();
      await page.waitForFunction(() => window.jewelwellFrame());
      const report = await checkLayout(page, what);
      const touchButtons = report.buttons.filter((b) => b.touch);
      assert.equal(touchButtons.length, buttons, `${what}: ${touchButtons.length} touch buttons shown`);
      if (what.startsWith('iPhone 13, 390x844')) {
        // Portrait: the well's jewels at least 32 CSS px either way (nine cells across, sixteen down).
        const v = report.wellView;
        assert.ok(v && v.width / 9 >= 32 && v.height / 16 >= 32, `${what}: the well's cell is ${v && v.width / 9}x${v && v.height / 16}`);
      }
      // At the name and at the again prompt the field and the two answers fit as well.
      if (buttons) {
        await page.keyboard.press('Escape');
        await page.waitForFunction(() => document.getElementById('touch').dataset.asking === 'answer', {timeout: 10000});
        const answers = await checkLayout(page, what + ', again prompt');
        assert.ok(answers.whole, `${what}: the prompt without the whole screen`);
        assert.deepEqual(answers.buttons.filter((b) => b.touch).map((b) => b.label), ['Again', 'Enough', 'High scores']);
      }
      if (process.env.JEWELWELL_WEB_SHOTS) await page.screenshot({path: `${process.env.JEWELWELL_WEB_SHOTS}-${what.replace(/\W+/g, '_')}.png`});
      await page.close();
    }
  } finally {
    server.close();
  }
});

test('after one visit the site plays offline, with its table', async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await openPage(browser, null, KnownDevices['Pixel 5']);
    await page.setCacheEnabled(false);  // what comes offline comes from the service worker
    await page.goto(server.url);
    await startGame(page);
    // The service worker has kept the site once it controls the page.
    await page.waitForFunction(async () => {
      const reg = await navigator.serviceWorker.ready;
      const names = await caches.keys();
      return reg.active && names.some((n) => n.startsWith('jewelwell-'));
    }, {timeout: 20000});
    await tap(page, 'End', 800);
    // Offline: the browser says so, and the server is gone as well (the worker's own fetches
    // would not see the page's offline mode).
    await page.setOfflineMode(true);
    server.close();
    await page.reload();
    await startGame(page);
    await sleep(500);  // the game's first frame
    const before = await page.evaluate(() => window.jewelwellFrame());
    await tap(page, 'Move left');
    await tap(page, 'Turn', 300);
    assert.notEqual(await page.evaluate(() => window.jewelwellFrame()), before, 'the buttons changed nothing offline');
    const recording = await page.evaluate(() => window.jewelwellRecording());
    assert.match(recording, /^file Kel\.His bytes [0-9a-f]+$/m, 'offline, the game found no table');
    assert.match(recording, /^key k$/m);
    await page.setOfflineMode(false);
  } finally {
    server.close();
  }
});

test('the manifest parses, with its id, a portrait display and maskable icons; its icons and the favicon load',
     async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await openPage(browser, server.url);
    const found = await page.evaluate(async () => {
      const link = document.querySelector('link[rel="manifest"]');
      const manifest = await (await fetch(link.href)).json();
      // A maskable icon's pixels: whether all are opaque, and whether every one outside the safe
      // circle (80% of the size, in the middle) is the background's.
      const look = (image) => {
        const c = new OffscreenCanvas(image.naturalWidth, image.naturalHeight);
        const g = c.getContext('2d');
        g.drawImage(image, 0, 0);
        const size = c.width, rgba = g.getImageData(0, 0, size, size).data;
        let opaque = true, artOutside = 0;
        for (let y = 0; y < size; y++) {
          for (let x = 0; x < size; x++) {
            const i = 4 * (y * size + x);
            if (rgba[i + 3] !== 255) opaque = false;
            const outside = Math.hypot(x + 0.5 - size / 2, y + 0.5 - size / 2) > 0.4 * size;
            if (outside && [0, 1, 2].some((k) => rgba[i + k] !== rgba[k])) artOutside++;
          }
        }
        return {opaque, artOutside};
      };
      const load = (src) => new Promise((done) => {
        const image = new Image();
        image.onload = () => done({size: [image.naturalWidth, image.naturalHeight], ...look(image)});
        image.onerror = () => done(null);
        image.src = new URL(src, link.href).href;
      });
      const icons = [];
      for (const icon of manifest.icons) icons.push({sizes: icon.sizes, purpose: icon.purpose, loaded: await load(icon.src)});
      return {manifest, icons, favicon: await load(document.querySelector('link[rel="icon"]').href)};
    });
    assert.equal(found.manifest.name, 'jewelwell');
    assert.ok(found.manifest.short_name);
    assert.ok(found.manifest.id, 'no id: an installed copy would be known by its start address only');
    assert.ok(['fullscreen', 'standalone'].includes(found.manifest.display));
    assert.match(found.manifest.orientation, /^portrait/);
    assert.match(found.manifest.theme_color, /^#[0-9a-f]{6}$/i);
    const kinds = found.icons.map((i) => `${i.purpose} ${i.sizes}`).sort();
    assert.deepEqual(kinds, ['any 192x192', 'any 512x512', 'maskable 192x192', 'maskable 512x512']);
    for (const icon of found.icons) {
      const what = `${icon.purpose} ${icon.sizes}`;
      assert.ok(icon.loaded, `${what} does not load`);
      assert.deepEqual(icon.loaded.size, icon.sizes.split('x').map(Number), what);
      if (icon.purpose === 'maskable') {
        assert.ok(icon.loaded.opaque, `${what} is not opaque`);
        assert.equal(icon.loaded.artOutside, 0, `${what}: the art leaves the safe zone`);
      }
    }
    assert.ok(found.favicon, 'the favicon does not load');
  } finally {
    server.close();
  }
});

test('the pictures the page makes are the installed ones, byte for byte', async ({browser}) => {
  const server = await lib.serve();
  try {
    // A site whose pictures cannot be fetched: the page makes them with the game's generator.
    for (let n = 1; n <= 5; n++) fs.rmSync(path.join(server.dir, `back${n}.pic`));
    const page = await openPage(browser, server.url);
    await waitForOverlay(page, /to play/);
    await page.click('#overlay');
    await page.waitForFunction(() => /file Kel\.His/.test(window.jewelwellRecording()));
    const installed = path.join(path.dirname(binary), 'pictures');
    for (let n = 1; n <= 5; n++) {
      const mine = Buffer.from(await page.evaluate((n) => Array.from(Module.FS.readFile(`/play/back${n}.pic`)), n));
      assert.ok(mine.equals(fs.readFileSync(path.join(installed, `back${n}.pic`))), `back${n}.pic differs`);
    }
  } finally {
    server.close();
  }
});

test('a tap while the game loads starts it when it is ready; "Arrows move" is remembered on a desktop',
     async ({browser}) => {
  const server = await lib.serve();
  try {
    const page = await openPage(browser, null, KnownDevices['iPhone 13']);
    const session = await page.createCDPSession();
    // A slow phone link: 1.44 Mbit/s with 562 ms of latency.
    await session.send('Network.emulateNetworkConditions',
                       {offline: false, latency: 562, downloadThroughput: 180000, uploadThroughput: 90000});
    await page.goto(server.url, {waitUntil: 'domcontentloaded'});
    await waitForOverlay(page, /^Loading \d+ KB of \d+ KB$/, 20000);
    await (await page.$('#overlay')).tap();
    assert.match(await overlayText(page), /The game starts when it has loaded/);
    await page.waitForFunction(() => document.getElementById('overlay').hidden && window.jewelwellFrame(),
                               {timeout: 60000});
    await session.send('Network.emulateNetworkConditions',
                       {offline: false, latency: 0, downloadThroughput: -1, uploadThroughput: -1});

    // "Arrows move" is for a keyboard: a touch screen does not show it, a desktop keeps it.
    assert.equal(await page.$eval('#arrows-box', (e) => e.offsetParent), null, '"Arrows move" on a phone');
    const desktop = await openPage(browser, server.url);
    await waitForOverlay(desktop, /to play/);
    await desktop.click('#arrows');
    await desktop.reload();
    await waitForOverlay(desktop, /to play/);
    assert.ok(await desktop.evaluate(() => document.getElementById('arrows').checked), '"Arrows move" was forgotten');
  } finally {
    server.close();
  }
});

(async () => {
  if (!fs.existsSync(path.join(lib.Site, 'jewelwell.wasm'))) throw new Error('no site: run ./web build');
  if (!fs.existsSync(binary)) throw new Error(`no native game at ${binary}`);
  let failed = 0;
  const only = process.env.JEWELWELL_WEB_TEST;
  for (const {name, body} of tests) {
    if (only && !name.includes(only)) continue;
    const browser = await lib.launch();
    const started = Date.now();
    try {
      await body({browser});
      console.log(`ok    ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
    } catch (error) {
      failed++;
      console.log(`FAIL  ${name}\n      ${error.stack || error}`);
    } finally {
      await browser.close();
    }
  }
  process.exit(failed ? 1 : 0);
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
