// The page's figures for bench/run, as key=value lines: the first frame after loading, the idle
// CPU while the game waits, and the time from a key's keydown to the putImageData that shows
// it. Usage: node bench/web_page.js (with the site in build-web/site/)
'use strict';

const path = require('path');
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
