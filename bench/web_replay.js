// The page's replay speed for bench/run, as key=value lines: each script given replayed with
// index.html?replay=NAME, timed in the page from the program's start to its exit (the script's
// text already fetched), median of a few fresh pages.
// Usage: node bench/web_replay.js [--browser=chromium|firefox|webkit] [--profile=FILE]
//        KEY=SCRIPT... (with the site in build-web/site/)
// WebKit runs as MiniBrowser under WebKitWebDriver (on the display in DISPLAY). --profile (Chromium
// only) takes Chromium's sampling profile of each script's first replay, writes it to
// FILE-KEY.cpuprofile (DevTools opens it) and prints the functions where the replay's own time
// went to stderr.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');
const lib = require(path.join(__dirname, '..', 'tests', 'web', 'lib.js'));

const Runs = 5;
const ReplayTimeoutMs = 120000;
const MiniBrowser = '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const ProfileIntervalUs = 100;  // Chromium's default is 1000: too few samples in a replay
const ProfileTop = 25;

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
};
const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// --- Chromium and Firefox, through puppeteer ---------------------------------------------------

async function puppeteerBrowser(which, profile) {
  const browser = await lib.launch(undefined, which);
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

// --- WebKit, through WebKitWebDriver's plain HTTP ----------------------------------------------

const freePort = () => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.listen(0, '127.0.0.1', () => {
    const {port} = server.address();
    server.close(() => resolve(port));
  });
  server.on('error', reject);
});

function request(port, method, route, body) {
  return new Promise((resolve, reject) => {
    const data = body === undefined ? '' : JSON.stringify(body);
    const req = http.request({host: '127.0.0.1', port, method, path: route,
                              headers: {'Content-Type': 'application/json',
                                        'Content-Length': Buffer.byteLength(data)}}, (res) => {
      let text = '';
      res.on('data', (chunk) => text += chunk);
      res.on('end', () => {
        const answer = text ? JSON.parse(text) : {};
        if (res.statusCode >= 400) reject(new Error(`WebDriver ${route}: ${text}`));
        else resolve(answer.value);
      });
    });
    req.on('error', reject);
    req.end(data);
  });
}

async function webkitBrowser() {
  if (!fs.existsSync(MiniBrowser)) throw new Error(`no ${MiniBrowser}`);
  const port = await freePort();
  const driver = childProcess.spawn('WebKitWebDriver', [`--port=${port}`], {stdio: 'ignore'});
  const ended = new Promise((resolve) => driver.on('exit', resolve));
  driver.on('error', () => {});
  try {
    for (let tries = 0; ; tries++) {
      try {
        await request(port, 'GET', '/status');
        break;
      } catch (error) {
        if (tries > 100) throw new Error('WebKitWebDriver did not answer');
        await sleep(50);
      }
    }
  } catch (error) {
    driver.kill();
    throw error;
  }
  const capabilities = {capabilities: {alwaysMatch: {'webkitgtk:browserOptions':
      {binary: MiniBrowser, args: ['--automation']}}}};
  return {
    async replay(url) {
      const {sessionId} = await request(port, 'POST', '/session', capabilities);
      const session = `/session/${sessionId}`;
      try {
        await request(port, 'POST', `${session}/url`, {url});
        const until = Date.now() + ReplayTimeoutMs;
        for (;;) {
          const result = await request(port, 'POST', `${session}/execute/sync`,
                                       {script: 'return window.jewelwellReplay || null;', args: []});
          if (result) return result;
          if (Date.now() > until) throw new Error('the replay did not end');
          await sleep(20);
        }
      } finally {
        await request(port, 'DELETE', session).catch(() => {});
      }
    },
    async close() {
      driver.kill();
      await ended;
    },
  };
}

// --- The runs ---------------------------------------------------------------------------------

(async () => {
  const options = {browser: 'chromium', profile: null};
  const scripts = [];
  for (const arg of process.argv.slice(2)) {
    const option = /^--(browser|profile)=(.*)$/.exec(arg);
    if (option) {
      options[option[1]] = option[2];
      continue;
    }
    const at = arg.indexOf('=');
    scripts.push({key: arg.slice(0, at), file: arg.slice(at + 1), name: arg.slice(0, at) + '.rec'});
  }
  if (!['chromium', 'firefox', 'webkit'].includes(options.browser)) {
    throw new Error(`no browser '${options.browser}' (chromium, firefox or webkit)`);
  }
  if (options.profile && options.browser !== 'chromium') throw new Error('--profile is Chromium\'s');
  const extra = {};
  for (const s of scripts) extra[s.name] = s.file;
  const server = await lib.serve(extra);
  let browser = null;
  try {
    browser = options.browser === 'webkit' ? await webkitBrowser()
                                           : await puppeteerBrowser(options.browser, options.profile);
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
