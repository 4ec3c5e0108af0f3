// What the page tests and the page benchmarks share: a private copy of the site served over
// http on a free port, headless Chromium, and reading PNG pictures in the browser.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const Root = path.resolve(__dirname, '..', '..');
// The site and the pictures of the build under test (tests/web/run sets them), else those of
// ./web build and the native build in the source tree.
const Site = process.env.JEWELWELL_WEB_SITE || path.join(Root, 'build-web', 'site');
const Pictures = process.env.JEWELWELL_PICTURES || path.join(Root, 'build', 'pictures');
const Chromium = process.env.JEWELWELL_CHROMIUM || '/usr/bin/chromium';

// Removes a folder and all in it. A browser's helper processes may still be writing there (a
// shader cache) for a moment after the browser has closed: a folder that is not empty yet is
// tried again.
function removeDir(dir) {
  fs.rmSync(dir, {recursive: true, force: true, maxRetries: 20, retryDelay: 100});
}

// The temporary folders of this run, each removed when the process ends, also after a failure
// or a signal to stop.
const tempDirs = [];
process.on('exit', () => {
  for (const dir of tempDirs) removeDir(dir);
});
for (const [signal, number] of [['SIGHUP', 1], ['SIGINT', 2], ['SIGTERM', 15]]) {
  process.on(signal, () => process.exit(128 + number));
}

function tempDir(prefix) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), prefix));
  tempDirs.push(dir);
  return dir;
}

// A browser whose folder goes as soon as it has closed, not only when the run ends.
function removedOnClose(browser, dir) {
  const close = browser.close.bind(browser);
  browser.close = async () => {
    try {
      await close();
    } finally {
      removeDir(dir);
    }
  };
  return browser;
}

// An environment whose home, config and cache folders lie in dir, so that what a browser keeps
// there (crash reports, dconf's cache, Firefox's own folders) goes with the test's folder.
function browserHome(dir) {
  fs.mkdirSync(dir);
  return {...process.env, HOME: dir, XDG_CONFIG_HOME: path.join(dir, '.config'),
          XDG_CACHE_HOME: path.join(dir, '.cache')};
}

// Serves the site's files and the extra ones (name -> path on disk) from a temporary folder.
async function serve(extra = {}) {
  const dir = tempDir('jewelwell-site-');
  for (const name of fs.readdirSync(Site)) fs.symlinkSync(path.join(Site, name), path.join(dir, name));
  for (const [name, file] of Object.entries(extra)) {
    const target = path.join(dir, name);
    fs.mkdirSync(path.dirname(target), {recursive: true});
    fs.rmSync(target, {force: true});  // a file of the site it takes the place of: not through its link
    fs.copyFileSync(file, target);
  }
  const server = childProcess.spawn(
      'python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
      {stdio: ['ignore', 'pipe', 'ignore']});
  const port = await new Promise((resolve, reject) => {
    let out = '';
    server.stdout.on('data', (chunk) => {
      out += chunk;
      const m = /port (\d+)/.exec(out);
      if (m) resolve(Number(m[1]));
    });
    server.on('exit', (code) => reject(new Error('the web server ended with ' + code)));
  });
  return {
    url: `http://127.0.0.1:${port}/`,
    dir,
    close() {
      server.kill();
      fs.rmSync(dir, {recursive: true, force: true});
    },
  };
}

const Firefox = process.env.JEWELWELL_FIREFOX || '/usr/bin/firefox-esr';

// Chromium, or Firefox ESR (over WebDriver BiDi) with which === 'firefox', with firefoxPrefs.
async function launch(userDataDir, which = 'chromium', firefoxPrefs = {}) {
  if (which === 'firefox') {
    // Its profile and its home in a folder of the test's own.
    const own = tempDir('jewelwell-firefox-');
    fs.mkdirSync(path.join(own, 'profile'));
    return removedOnClose(await puppeteer.launch({
      browser: 'firefox', executablePath: Firefox, headless: true, userDataDir: path.join(own, 'profile'),
      env: browserHome(path.join(own, 'home')), extraPrefsFirefox: firefoxPrefs}), own);
  }
  const args = ['--disable-gpu', '--no-first-run', '--no-default-browser-check'];
  // Chromium's sandbox cannot start as root (CI runs as root).
  if (process.getuid?.() === 0) args.push('--no-sandbox');
  const own = tempDir('jewelwell-chromium-');
  return removedOnClose(await puppeteer.launch({
    executablePath: Chromium,
    headless: true,
    args,
    userDataDir: userDataDir || path.join(own, 'profile'),
    env: browserHome(path.join(own, 'home')),
  }), own);
}

// Decodes PNG files (base64) in a page and returns their RGB pixels as arrays of numbers.
async function decodePngs(page, pngs) {
  return page.evaluate(async (list) => {
    const out = [];
    for (const b64 of list) {
      const bytes = Uint8Array.from(atob(b64), (c) => c.charCodeAt(0));
      const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}),
                                             {colorSpaceConversion: 'none', premultiplyAlpha: 'none'});
      const c = new OffscreenCanvas(bitmap.width, bitmap.height);
      const ctx = c.getContext('2d');
      ctx.drawImage(bitmap, 0, 0);
      const rgba = ctx.getImageData(0, 0, bitmap.width, bitmap.height).data;
      const rgb = [];
      for (let i = 0; i < rgba.length; i += 4) rgb.push(rgba[i], rgba[i + 1], rgba[i + 2]);
      out.push({width: bitmap.width, height: bitmap.height, rgb});
    }
    return out;
  }, pngs);
}

// The first differing pixel of two decoded pictures, or null when every RGB pixel is equal.
function firstDifference(a, b) {
  if (a.width !== b.width || a.height !== b.height) {
    return `size ${a.width}x${a.height} against ${b.width}x${b.height}`;
  }
  for (let i = 0; i < a.rgb.length; i++) {
    if (a.rgb[i] !== b.rgb[i]) {
      const p = Math.floor(i / 3);
      return `pixel (${p % a.width}, ${Math.floor(p / a.width)}) differs`;
    }
  }
  return null;
}

// Runs the native game headless on a script in a fresh folder holding the bundled pictures;
// returns its exit code, stderr and snapshots (base64 PNG by file name).
function nativeReplay(binary, scriptText, name = 'game.rec') {
  const dir = tempDir('jewelwell-native-');
  try {
    const pictures = Pictures;
    for (let n = 1; n <= 5; n++) {
      const file = path.join(pictures, `back${n}.pic`);
      if (fs.existsSync(file)) fs.copyFileSync(file, path.join(dir, `back${n}.pic`));
    }
    fs.mkdirSync(path.dirname(path.join(dir, name)), {recursive: true});
    fs.writeFileSync(path.join(dir, name), scriptText);
    const run = childProcess.spawnSync(binary, ['--replay', name, '--headless'],
                                       {cwd: dir, encoding: 'utf8', env: {...process.env, TMPDIR: dir}});
    const snaps = {};
    for (const file of fs.readdirSync(dir)) {
      if (file.endsWith('.png')) snaps[file] = fs.readFileSync(path.join(dir, file)).toString('base64');
    }
    return {exitCode: run.status, stderr: run.stderr, snaps};
  } finally {
    fs.rmSync(dir, {recursive: true, force: true});
  }
}

// Runs each test in a browser of its own: in Chromium, and in Firefox too where the test names
// it in its browsers. JEWELWELL_WEB_TEST picks tests by a part of their names,
// JEWELWELL_WEB_BROWSER one browser. Exits 1 when one failed.
async function runTests(tests) {
  let failed = 0;
  const only = process.env.JEWELWELL_WEB_TEST, onlyBrowser = process.env.JEWELWELL_WEB_BROWSER;
  for (const {name, body, browsers = ['chromium']} of tests) {
    if (only && !name.includes(only)) continue;
    for (const which of browsers) {
      if (onlyBrowser && which !== onlyBrowser) continue;
      const browser = await launch(undefined, which);
      const started = Date.now();
      try {
        await body({browser, which});
        console.log(`ok    ${name} [${which}] (${((Date.now() - started) / 1000).toFixed(1)} s)`);
      } catch (error) {
        failed++;
        console.log(`FAIL  ${name} [${which}]\n      ${error.stack || error}`);
      } finally {
        await browser.close();
      }
    }
  }
  return failed;
}

// Lets the browser save downloads (the page's screenshots) into dir.
async function allowDownloads(browser, dir) {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', {behavior: 'allow', downloadPath: dir});
}

// The names of the PNG files in dir once there are count of them; fails after timeoutMs.
async function waitForPngs(dir, count, timeoutMs = 10000) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const files = fs.readdirSync(dir).filter((f) => f.endsWith('.png'));
    if (files.length >= count) return files;
    if (Date.now() > deadline) throw new Error(`${files.length} of ${count} screenshots came`);
    await new Promise((done) => setTimeout(done, 100));
  }
}

module.exports = {Root, Site, tempDir, removeDir, serve, launch, decodePngs, firstDifference, nativeReplay,
                  runTests, allowDownloads, waitForPngs};
