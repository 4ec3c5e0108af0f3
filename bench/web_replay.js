// The page's replay speed for bench/run, as key=value lines: each script given replayed with
// index.html?replay=NAME in headless Chromium, timed in the page from the program's start to its
// exit (the script's text already fetched), median of a few fresh pages. (bench/web_engines.js
// times Firefox and WebKit.)
// Usage: node bench/web_replay.js [--profile=FILE] KEY=SCRIPT... (with the site in
// build-web/site/). --profile takes Chromium's sampling profile of one more replay of each
// script, writes it to FILE-KEY.cpuprofile (DevTools opens it) and prints to stderr the functions
// where the replay's own time went (names with a site linked with --profiling-funcs).
'use strict';

const fs = require('fs');
const path = require('path');
const lib = require(path.join(__dirname, '..', 'tests', 'web', 'lib.js'));

const Runs = 5;
const ReplayTimeoutMs = 120000;
const ProfileIntervalUs = 100;  // Chromium's default is 1000: too few samples in a replay
const ProfileTop = 25;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};

// --- Chromium, through puppeteer ---------------------------------------------------------------

async function chromium(profile) {
  const browser = await lib.launch();
  return {
    async replay(url, key, profiled) {
      const page = await browser.newPage();
      const cdp = profiled ? await page.target().createCDPSession() : null;
      if (cdp) {
        await cdp.send('Profiler.enable');
        await cdp.send('Profiler.setSamplingInterval', {interval: ProfileIntervalUs});
        await cdp.send('Profiler.start');
      }
      await page.goto(url);
      await page.waitForFunction(() => window.jewelwellReplay, {timeout: ReplayTimeoutMs});
      const result = await page.evaluate(() => window.jewelwellReplay);
      if (cdp) {
        const {profile: taken} = await cdp.send('Profiler.stop');
        fs.writeFileSync(`${profile}-${key}.cpuprofile`, JSON.stringify(taken));
        printProfile(key, taken);
      }
      await page.close();
      return result;
    },
    close: () => browser.close(),
  };
}

// The functions where the replay's own samples (those under callMain) went, by their own time.
function printProfile(key, profile) {
  const byId = new Map(profile.nodes.map((node) => [node.id, node]));
  const parent = new Map();
  for (const node of profile.nodes) for (const child of node.children || []) parent.set(child, node.id);
  const underMain = (id) => {
    for (let at = id; at !== undefined; at = parent.get(at)) {
      if (byId.get(at).callFrame.functionName === 'callMain') return true;
    }
    return false;
  };
  const own = new Map();
  let total = 0;
  profile.samples.forEach((id, n) => {
    if (!underMain(id)) return;
    const name = byId.get(id).callFrame.functionName || '(anonymous)';
    own.set(name, (own.get(name) || 0) + profile.timeDeltas[n]);
    total += profile.timeDeltas[n];
  });
  console.error(`${key}: ${(total / 1000).toFixed(1)} ms sampled under callMain, by own time:`);
  for (const [name, us] of [...own].sort((a, b) => b[1] - a[1]).slice(0, ProfileTop)) {
    console.error(`${(us / 1000).toFixed(1).padStart(8)} ms ${(100 * us / total).toFixed(1).padStart(5)} %  ${name}`);
  }
}

// --- The runs ---------------------------------------------------------------------------------

(async () => {
  const options = {profile: null};
  const scripts = [];
  for (const arg of process.argv.slice(2)) {
    const option = /^--(profile)=(.*)$/.exec(arg);
    if (option) {
      options[option[1]] = option[2];
      continue;
    }
    const at = arg.indexOf('=');
    scripts.push({key: arg.slice(0, at), file: arg.slice(at + 1), name: arg.slice(0, at) + '.rec'});
  }
  const extra = {};
  for (const s of scripts) extra[s.name] = s.file;
  const server = await lib.serve(extra);
  let browser = null;
  try {
    browser = await chromium(options.profile);
    for (const s of scripts) {
      const url = `${server.url}index.html?replay=${encodeURIComponent(s.name)}`;
      if (options.profile) await browser.replay(url, s.key, true);  // a run of its own, not timed
      const times = [];
      for (let i = 0; i < Runs; i++) {
        const result = await browser.replay(url, s.key, false);
        if (result.exitCode !== 0) throw new Error(`${s.name}: exit code ${result.exitCode}: ${result.stderr}`);
        times.push(result.ms);
      }
      console.log(`${s.key}_ms=${median(times).toFixed(2)}`);
      console.log(`${s.key}_best_ms=${Math.min(...times).toFixed(2)}`);
    }
  } finally {
    if (browser) await browser.close();
    server.close();
  }
})().catch((error) => {
  console.error('bench/web_replay.js:', error.message);
  process.exit(1);
});
