// The page's figures for bench/run, as key=value lines: the first frame after loading, the idle
// CPU while the game waits, the time from a key's keydown (and a touch button's tap, on a
// phone's emulation) to the putImageData that shows it, and the bytes and time before the start
// screen. Usage: node bench/web_page.js (with the site in build-web/site/)
'use strict';

const fs = require('fs');
const path = require('path');
const zlib = require('zlib');
const {KnownDevices} = require(path.join(__dirname, '..', 'tests', 'web', 'node_modules', 'puppeteer-core'));
const lib = require(path.join(__dirname, '..', 'tests', 'web', 'lib.js'));

const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));
const Loads = 5, IdleSeconds = 5, Keys = 200, KeyGapMs = 120, FrameMs = 1000 / 60;

// Starts the game as soon as the page can, and notes when each frame reached the canvas.
function instrument() {
  window.benchPresents = [];
  window.benchKeys = [];
  window.benchDelays = [];  // [start, end] of each of the game's own pauses (a landing's steps)
  document.addEventListener('DOMContentLoaded', () => {
    document.getElementById('overlay').click();
  });
  window.addEventListener('keydown', (e) => window.benchKeys.push(e.timeStamp), true);
  const hook = () => {
    if (window.Module) {
      window.Module.jwOnPresent = () => window.benchPresents.push(performance.now());
      window.Module.jwOnDelay = (starts, at) => {
        if (starts) {
          window.benchDelays.push([at, Infinity]);
        } else if (window.benchDelays.length) {
          window.benchDelays[window.benchDelays.length - 1][1] = at;
        }
      };
    } else {
      setTimeout(hook, 0);
    }
  };
  hook();
}

async function taskSeconds(session) {
  const {metrics} = await session.send('Performance.getMetrics');
  return metrics.find((m) => m.name === 'TaskDuration').value;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};

// Notes when the start screen shows ("... to play" on the overlay, the game ready).
function watchStartScreen() {
  const seen = () => {
    const overlay = document.getElementById('overlay');
    if (overlay && /to play/.test(overlay.textContent) && !window.benchStartScreen) {
      window.benchStartScreen = performance.now();
    }
  };
  new MutationObserver(seen).observe(document, {subtree: true, childList: true, characterData: true});
}

// The gzipped bytes of what the page fetched before the start screen showed, and the time to it,
// on localhost (best of a few) and on a slow phone link (1.44 Mbit/s, 562 ms latency).
async function startScreen(browser, server) {
  const once = async (slow) => {
    // A fresh context: a first visit, with nothing kept by the browser or the service worker.
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.setCacheEnabled(false);
    const session = await page.createCDPSession();
    if (slow) {
      await session.send('Network.emulateNetworkConditions',
                         {offline: false, latency: 562, downloadThroughput: 180000, uploadThroughput: 90000});
    }
    await page.evaluateOnNewDocument(watchStartScreen);
    await page.goto(server.url);
    await page.waitForFunction(() => window.benchStartScreen, {timeout: 60000});
    const result = await page.evaluate(() => ({
      at: window.benchStartScreen,
      files: [location.pathname, ...performance.getEntriesByType('resource')
                  .filter((e) => e.responseEnd <= window.benchStartScreen).map((e) => new URL(e.name).pathname)],
    }));
    await context.close();
    return result;
  };
  let fast = Infinity, files = [];
  for (let i = 0; i < Loads; i++) {
    const r = await once(false);
    fast = Math.min(fast, r.at);
    files = r.files;
  }
  const slow = (await once(true)).at;
  const names = [...new Set(files.map((f) => (f.endsWith('/') ? 'index.html' : path.basename(f))))];
  const bytes = names.reduce((sum, name) => sum +
      zlib.gzipSync(fs.readFileSync(path.join(lib.Site, name)), {level: 9}).length, 0);
  return {fast, slow, bytes, files: names};
}

// Move left and Move right tapped in turn on a phone's emulation: from the pointerdown to the
// putImageData that shows the move.
async function tapLatencies(browser, server) {
  const page = await browser.newPage();
  await page.emulate(KnownDevices['iPhone 13']);
  await page.evaluateOnNewDocument(instrument);
  await page.evaluateOnNewDocument(() => {
    window.benchTaps = [];
    window.benchHandled = [];
    window.addEventListener('pointerdown', (e) => {
      window.benchTaps.push(e.timeStamp);
      window.benchHandled.push(performance.now() - e.timeStamp);  // the browser's own routing
    }, true);
  });
  await page.goto(server.url);
  await page.waitForFunction(() => window.benchPresents.length > 0);
  await sleep(500);
  const centre = async (label) => page.$eval(`button[aria-label="${label}"]`, (b) => {
    const r = b.getBoundingClientRect();
    return [r.left + r.width / 2, r.top + r.height / 2];
  });
  const left = await centre('Move left'), right = await centre('Move right');
  await page.evaluate(() => {
    window.benchTaps = [];
    window.benchHandled = [];
    window.benchPresents = [];
    window.benchDelays = [];
  });
  for (let i = 0; i < Keys; i++) {
    const [x, y] = i % 2 ? right : left;
    await page.touchscreen.tap(x, y);
    await sleep(KeyGapMs);
  }
  const {taps, presents, delays, handled} = await page.evaluate(() => ({
    taps: window.benchTaps, presents: window.benchPresents, delays: window.benchDelays,
    handled: window.benchHandled}));
  await page.close();
  const latencies = [];
  let lost = 0;
  for (const t of taps) {
    const shown = presents.find((p) => p >= t);
    const inLanding = delays.some(([start, end]) => t >= start && t <= end);
    if (inLanding || shown === undefined || shown - t > KeyGapMs / 2) {
      lost++;
    } else {
      latencies.push(shown - t);
    }
  }
  latencies.sort((a, b) => a - b);
  return {latencies, lost, routing: median(handled)};
}

(async () => {
  const server = await lib.serve();
  const browser = await lib.launch();
  try {
    // Load to the first frame, from the navigation's start, best of a few (a fresh profile
    // each time would measure the disk cache instead).
    const firsts = [];
    for (let i = 0; i < Loads; i++) {
      const page = await browser.newPage();
      await page.evaluateOnNewDocument(instrument);
      await page.goto(server.url);
      await page.waitForFunction(() => window.benchPresents.length > 0, {timeout: 10000});
      firsts.push(await page.evaluate(() => window.benchPresents[0]));
      await page.close();
    }

    const page = await browser.newPage();
    await page.evaluateOnNewDocument(instrument);
    await page.goto(server.url);
    await page.waitForFunction(() => window.benchPresents.length > 0);
    await sleep(500);

    // Idle: the game waits in its command loop (paused, so that nothing falls meanwhile).
    await page.keyboard.press('KeyP');
    await sleep(300);
    const session = await page.createCDPSession();
    await session.send('Performance.enable');
    const t0 = await taskSeconds(session), w0 = Date.now();
    await sleep(IdleSeconds * 1000);
    const idlePct = (100 * (await taskSeconds(session) - t0)) / ((Date.now() - w0) / 1000);
    await page.keyboard.press('KeyP');

    // Keys: left and right in turn, so that each moves the stick and changes the frame.
    await page.evaluate(() => {
      window.benchKeys = [];
      window.benchPresents = [];
      window.benchDelays = [];
    });
    for (let i = 0; i < Keys; i++) {
      await page.keyboard.press(i % 2 ? 'KeyL' : 'KeyJ');
      await sleep(KeyGapMs);
    }
    const {keys, presents, delays} = await page.evaluate(() => ({
      keys: window.benchKeys, presents: window.benchPresents, delays: window.benchDelays}));
    const latencies = [];
    let lost = 0;
    for (const k of keys) {
      const shown = presents.find((p) => p >= k);
      // A key that came in during a landing's pauses is dropped by the game: the next frame is
      // the landing's next step, not its answer.
      const inLanding = delays.some(([start, end]) => k >= start && k <= end);
      if (inLanding || shown === undefined || shown - k > KeyGapMs / 2) {
        lost++;
      } else {
        latencies.push(shown - k);
      }
    }
    latencies.sort((a, b) => a - b);
    const start = await startScreen(browser, server);
    const taps = await tapLatencies(browser, server);
    console.log(`before_start_bytes=${start.bytes}`);
    console.log(`before_start_files=${start.files.join(',')}`);
    console.log(`start_screen_ms=${start.fast.toFixed(1)}`);
    console.log(`start_screen_slow_ms=${start.slow.toFixed(0)}`);
    console.log(`taps_measured=${taps.latencies.length}`);
    console.log(`taps_lost=${taps.lost}`);
    console.log(`tap_latency_median_ms=${median(taps.latencies).toFixed(2)}`);
    console.log(`tap_latency_p99_ms=${taps.latencies[Math.floor(taps.latencies.length * 0.99)].toFixed(2)}`);
    console.log(`tap_routing_median_ms=${taps.routing.toFixed(2)}`);
    console.log(`first_frame_ms=${Math.min(...firsts).toFixed(1)}`);
    console.log(`first_frame_median_ms=${median(firsts).toFixed(1)}`);
    console.log(`idle_pct=${idlePct.toFixed(2)}`);
    console.log(`keys_measured=${latencies.length}`);
    console.log(`keys_lost=${lost}`);
    console.log(`latency_median_ms=${median(latencies).toFixed(2)}`);
    console.log(`latency_p99_ms=${latencies[Math.floor(latencies.length * 0.99)].toFixed(2)}`);
    console.log(`latency_max_ms=${latencies[latencies.length - 1].toFixed(2)}`);
    console.log(`frame_ms=${FrameMs.toFixed(1)}`);
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error(error);
  process.exit(1);
});
