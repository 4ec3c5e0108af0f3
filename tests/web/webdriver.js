// A W3C WebDriver client over plain HTTP, for WebKit: its driver (WebKitWebDriver) speaks no
// WebDriver BiDi, so puppeteer cannot drive it. One driver on a free port, one session at a
// time in it, and the few calls the tests make: open a page, run a script in it, keys, reload,
// windows, screenshots.
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const net = require('net');
const path = require('path');

const Driver = process.env.JEWELWELL_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver';
const MiniBrowser = process.env.JEWELWELL_MINIBROWSER ||
                    '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser';
const StartMs = 15000;
const CallMs = 120000;

// The W3C key codes of the keys the tests press, by the names puppeteer gives them.
const Keys = {
  Enter: '\ue007', Escape: '\ue00c', Tab: '\ue004', Shift: '\ue008', Space: ' ',
  ArrowLeft: '\ue012', ArrowUp: '\ue013', ArrowRight: '\ue014', ArrowDown: '\ue015',
};
const keyValue = (key) => Keys[key] || (/^Key[A-Z]$/.test(key) ? key.slice(3).toLowerCase() : key);

const freePort = () => new Promise((resolve, reject) => {
  const server = net.createServer();
  server.on('error', reject);
  server.listen(0, '127.0.0.1', () => {
    const {port} = server.address();
    server.close(() => resolve(port));
  });
});

// One HTTP call; the answer's value, or an Error with the driver's error and message.
function call(port, method, route, body) {
  const data = body === undefined ? null : Buffer.from(JSON.stringify(body));
  return new Promise((resolve, reject) => {
    const request = http.request({
      host: '127.0.0.1', port, method, path: route, timeout: CallMs,
      headers: data ? {'Content-Type': 'application/json', 'Content-Length': data.length} : {},
    }, (response) => {
      const parts = [];
      response.on('data', (part) => parts.push(part));
      response.on('end', () => {
        let answer;
        try {
          answer = JSON.parse(Buffer.concat(parts).toString('utf8'));
        } catch (e) {
          return reject(new Error(`${method} ${route}: not JSON (HTTP ${response.statusCode})`));
        }
        const value = answer.value;
        if (response.statusCode >= 400 || (value && value.error)) {
          return reject(new Error(`${method} ${route}: ${value.error}: ${value.message}`));
        }
        resolve(value);
      });
    });
    request.on('timeout', () => request.destroy(new Error(`${method} ${route}: no answer in ${CallMs} ms`)));
    request.on('error', reject);
    request.end(data);
  });
}

// A script's source for execute: a function and its arguments, as puppeteer's evaluate takes.
const asBody = (fn) => `return (${fn}).apply(null, arguments);`;
const asAsyncBody = (fn) => `const done = arguments[arguments.length - 1];
  Promise.resolve((${fn}).apply(null, Array.from(arguments).slice(0, -1)))
    .then((value) => done({value}), (e) => done({error: String((e && e.stack) || e)}));`;

const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

// One session of the driver: the window or tab it talks to is the one last used.
class Session {
  constructor(port, id) {
    this.port = port;
    this.id = id;
    this.current = null;
  }
  send(method, route, body) {
    return call(this.port, method, `/session/${this.id}${route}`, body);
  }
  // The session's first tab, and new ones.
  async firstTab() {
    this.current = await this.send('GET', '/window');
    return new Tab(this, this.current);
  }
  // A tab of a window of its own: MiniBrowser keeps a tab in the background hidden
  // (document.hidden) even while the session talks to it, and a hidden page's clock stands still.
  async newTab() {
    const {handle} = await this.send('POST', '/window/new', {type: 'window'});
    const tab = new Tab(this, handle);
    await tab.bringToFront();
    return tab;
  }
  close() {
    return call(this.port, 'DELETE', `/session/${this.id}`).catch(() => {});
  }
}

// A tab, with the calls of puppeteer's Page that the tests use: goto, reload, evaluate,
// waitForFunction, click, keyboard.press and type, bringToFront, screenshot.
class Tab {
  constructor(session, handle) {
    this.session = session;
    this.handle = handle;
    this.keyboard = {
      press: (key) => this.keys([key]),
      type: async (text, {delay = 0} = {}) => {
        for (const c of text) {
          await this.keys([c]);
          if (delay) await sleep(delay);
        }
      },
    };
  }
  async send(method, route, body) {
    if (this.session.current !== this.handle) await this.bringToFront();
    return this.session.send(method, route, body);
  }
  async bringToFront() {
    await this.session.send('POST', '/window', {handle: this.handle});
    this.session.current = this.handle;
  }
  goto(url) {
    return this.send('POST', '/url', {url});
  }
  reload() {
    return this.send('POST', '/refresh', {});
  }
  // What fn(...args) answers in the page, awaited when it is a promise.
  async evaluate(fn, ...args) {
    const answer = await this.send('POST', '/execute/async', {script: asAsyncBody(fn), args});
    if (answer && answer.error !== undefined) throw new Error('in the page: ' + answer.error);
    return answer && answer.value;
  }
  // Waits until fn(...args) is true in the page, asking every 100 ms; fails after timeout ms.
  async waitForFunction(fn, {timeout = 30000} = {}, ...args) {
    const deadline = Date.now() + timeout;
    for (;;) {
      const value = await this.send('POST', '/execute/sync', {script: asBody(fn), args});
      if (value) return value;
      if (Date.now() > deadline) throw new Error(`not in ${timeout} ms: ${fn}`);
      await sleep(100);
    }
  }
  // Presses and lets go of each key in turn, with Shift held when shift is true.
  async keys(keys, {shift = false} = {}) {
    const held = shift ? [{type: 'keyDown', value: Keys.Shift}] : [];
    const letGo = shift ? [{type: 'keyUp', value: Keys.Shift}] : [];
    for (const key of keys) {
      const value = keyValue(key);
      await this.send('POST', '/actions', {actions: [{type: 'key', id: 'keyboard', actions: [
        ...held, {type: 'keyDown', value}, {type: 'keyUp', value}, ...letGo]}]});
    }
  }
  // A click in the middle of the element the CSS selector names.
  async click(selector) {
    const element = await this.send('POST', '/element', {using: 'css selector', value: selector});
    return this.send('POST', `/element/${Object.values(element)[0]}/click`, {});
  }
  async screenshot() {
    return Buffer.from(await this.send('GET', '/screenshot'), 'base64');
  }
  async close() {
    await this.send('DELETE', '/window');
    this.session.current = null;
  }
}

// WebKitWebDriver on a free port, its MiniBrowser's home and caches in home (the test's own
// folder). newSession(features) opens a session; features are MiniBrowser's --features list.
async function startWebKit(home) {
  const env = {...process.env, HOME: home, XDG_CONFIG_HOME: path.join(home, 'config'),
               XDG_CACHE_HOME: path.join(home, 'cache'), XDG_DATA_HOME: path.join(home, 'data'),
               XDG_RUNTIME_DIR: path.join(home, 'runtime'),
               // MiniBrowser's helper processes go on writing Mesa's shader cache after the
               // session has closed, so the folder could not be removed: no cache is kept.
               MESA_SHADER_CACHE_DISABLE: 'true'};
  fs.mkdirSync(env.XDG_RUNTIME_DIR, {recursive: true, mode: 0o700});
  const port = await freePort();
  const driver = childProcess.spawn(Driver, [`--port=${port}`], {env, stdio: ['ignore', 'ignore', 'pipe']});
  let log = '';
  driver.stderr.on('data', (part) => { log = (log + part).slice(-4000); });
  const ended = new Promise((resolve) => driver.on('exit', resolve));
  const deadline = Date.now() + StartMs;
  for (;;) {
    try {
      await call(port, 'GET', '/status');
      break;
    } catch (e) {
      if (driver.exitCode !== null || Date.now() > deadline) {
        driver.kill();
        throw new Error(`WebKitWebDriver did not start: ${e.message}\n${log}`);
      }
      await sleep(50);
    }
  }
  return {
    async newSession(features = []) {
      const args = ['--automation', ...(features.length ? [`--features=${features.join(',')}`] : [])];
      const capabilities = {alwaysMatch: {'webkitgtk:browserOptions': {binary: MiniBrowser, args}}};
      const {sessionId} = await call(port, 'POST', '/session', {capabilities});
      return new Session(port, sessionId);
    },
    async close() {
      driver.kill();
      await ended;
    },
    log: () => log,
  };
}

const webkitInstalled = () => fs.existsSync(Driver) && fs.existsSync(MiniBrowser);

module.exports = {startWebKit, webkitInstalled, Driver, MiniBrowser};
