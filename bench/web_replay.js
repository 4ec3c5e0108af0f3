// The page's replay speed for bench/run, as key=value lines: each script given replayed with
// index.html?replay=NAME in headless Chromium, timed in the page from the program's start to its
// exit (the script's text already fetched), median of a few runs.
// Usage: node bench/web_replay.js KEY=SCRIPT... (with the site in build-web/site/)
'use strict';

const path = require('path');
const lib = require(path.join(__dirname, '..', 'tests', 'web', 'lib.js'));

const Runs = 5;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

(async () => {
  const scripts = process.argv.slice(2).map((arg) => {
    const at = arg.indexOf('=');
    return {key: arg.slice(0, at), file: arg.slice(at + 1), name: arg.slice(0, at) + '.rec'};
  });
  const extra = {};
  for (const s of scripts) extra[s.name] = s.file;
  const server = await lib.serve(extra);
  const browser = await lib.launch();
  try {
    for (const s of scripts) {
      const times = [];
      for (let i = 0; i < Runs; i++) {
        const page = await browser.newPage();
        await page.goto(`${server.url}index.html?replay=${encodeURIComponent(s.name)}`);
        await page.waitForFunction(() => window.jewelwellReplay, {timeout: 120000});
        const result = await page.evaluate(() => window.jewelwellReplay);
        await page.close();
        if (result.exitCode !== 0) throw new Error(`${s.name}: exit code ${result.exitCode}: ${result.stderr}`);
        times.push(result.ms);
      }
      console.log(`${s.key}_ms=${median(times).toFixed(2)}`);
      console.log(`${s.key}_best_ms=${Math.min(...times).toFixed(2)}`);
    }
  } finally {
    await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error('bench/web_replay.js:', error.message);
  process.exit(1);
});
