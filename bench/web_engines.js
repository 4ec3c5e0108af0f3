// The page's replay in the three browser engines for bench/run, as key=value lines: each script
// given replayed with index.html?replay=NAME in headless Chromium, Firefox ESR and WebKit
// (MiniBrowser through WebKitWebDriver, on the display), timed in the page from the program's
// start to its exit, median of a few runs; and how long a WebKit session takes to start.
// Usage: node bench/web_engines.js KEY=SCRIPT... (with the site in build-web/site/)
'use strict';

const fs = require('fs');
const path = require('path');
const lib = require(path.join(__dirname, '..', 'tests', 'web', 'lib.js'));
const webdriver = require(path.join(__dirname, '..', 'tests', 'web', 'webdriver.js'));

const Runs = 5;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

// Replays name Runs times in a page of the engine opened by open(), which answers a tab with
// goto, waitForFunction and evaluate (a puppeteer page or a WebDriver tab).
async function replayTimes(open, url, name) {
  const times = [];
  for (let i = 0; i < Runs; i++) {
    const tab = await open();
    await tab.goto(`${url}index.html?replay=${encodeURIComponent(name)}`);
    await tab.waitForFunction(() => window.jewelwellReplay, {timeout: 120000});
    const result = await tab.evaluate(() => window.jewelwellReplay);
    if (result.exitCode !== 0) throw new Error(`${name}: exit code ${result.exitCode}: ${result.stderr}`);
    times.push(result.ms);
  }
  return times;
}

(async () => {
  const scripts = process.argv.slice(2).map((arg) => {
    const at = arg.indexOf('=');
    return {key: arg.slice(0, at), file: arg.slice(at + 1), name: arg.slice(0, at) + '.rec'};
  });
  const extra = {};
  for (const s of scripts) extra[s.name] = s.file;
  const server = await lib.serve(extra);
  const report = (engine, key, times) => {
    console.log(`${engine}_${key}_ms=${median(times).toFixed(2)}`);
    console.log(`${engine}_${key}_best_ms=${Math.min(...times).toFixed(2)}`);
  };
  try {
    for (const engine of ['chromium', 'firefox']) {
      const browser = await lib.launch(undefined, engine);
      try {
        let page = null;
        const open = async () => {
          if (page) await page.close();
          return (page = await browser.newPage());
        };
        for (const s of scripts) report(engine, s.key, await replayTimes(open, server.url, s.name));
      } finally {
        await browser.close();
      }
    }
    const home = lib.tempDir('jewelwell-webkit-bench-');
    const webkit = await webdriver.startWebKit(home);
    try {
      const started = Date.now();
      const session = await webkit.newSession();
      console.log(`webkit_session_ms=${Date.now() - started}`);
      const tab = await session.firstTab();
      try {
        for (const s of scripts) report('webkit', s.key, await replayTimes(async () => tab, server.url, s.name));
      } finally {
        await session.close();
      }
    } finally {
      await webkit.close();
      fs.rmSync(home, {recursive: true, force: true, maxRetries: 5});
    }
  } finally {
    server.close();
  }
})().catch((error) => {
  console.error('bench/web_engines.js:', error.message);
  process.exit(1);
});
