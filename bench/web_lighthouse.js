// Lighthouse's mobile scores of the page for bench/run, as key=value lines: the site served
// from build-web/site/ compressed (gzip, as a real server sends it), then audited by
// Lighthouse 12.2.3 (bench/lighthouse, npm ci there) in headless Chromium.
// Usage: node bench/web_lighthouse.js (with the site in build-web/site/)
'use strict';

const childProcess = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const zlib = require('zlib');

const Root = path.resolve(__dirname, '..');
const Site = process.env.JEWELWELL_WEB_SITE || path.join(Root, 'build-web', 'site');
const Chromium = process.env.JEWELWELL_CHROMIUM || '/usr/bin/chromium';
const Lighthouse = path.join(__dirname, 'lighthouse', 'node_modules', '.bin', 'lighthouse');
const Categories = ['performance', 'accessibility', 'best-practices', 'seo'];
const Types = {
  '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.webmanifest': 'application/manifest+json',
  '.pic': 'application/octet-stream',
};

// The site's files, each gzipped once, served with their types; the rest is 404.
function serveCompressed() {
  const files = new Map();
  for (const name of fs.readdirSync(Site)) {
    files.set('/' + name, {type: Types[path.extname(name)] || 'application/octet-stream',
                           body: zlib.gzipSync(fs.readFileSync(path.join(Site, name)), {level: 9})});
  }
  const server = http.createServer((request, response) => {
    const file = files.get(new URL(request.url, 'http://here').pathname.replace(/^\/$/, '/index.html'));
    if (!file) {
      response.writeHead(404, {'Content-Type': 'text/plain'});
      return response.end('not found');
    }
    response.writeHead(200, {'Content-Type': file.type, 'Content-Encoding': 'gzip',
                             'Content-Length': file.body.length, 'Cache-Control': 'no-cache'});
    response.end(file.body);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

(async () => {
  if (!fs.existsSync(Lighthouse)) throw new Error('no Lighthouse: run npm ci in bench/lighthouse');
  const server = await serveCompressed();
  // Chromium's home and profile stay in a folder of this run's own.
  const home = fs.mkdtempSync(path.join(os.tmpdir(), 'jewelwell-lighthouse-'));
  try {
    const url = `http://127.0.0.1:${server.address().port}/`;
    const flags = ['--headless=new', '--disable-gpu', '--no-first-run', `--user-data-dir=${path.join(home, 'profile')}`];
    if (process.getuid?.() === 0) flags.push('--no-sandbox');
    const report = path.join(home, 'report.json');
    // Not spawnSync: this process serves the site meanwhile.
    const run = childProcess.spawn(Lighthouse, [
      url, '--quiet', '--output=json', `--output-path=${report}`, `--only-categories=${Categories.join(',')}`,
      `--chrome-flags=${flags.join(' ')}`,
    ], {env: {...process.env, CHROME_PATH: Chromium, HOME: home, TMPDIR: home,
              XDG_CONFIG_HOME: path.join(home, 'config'), XDG_CACHE_HOME: path.join(home, 'cache')},
        stdio: ['ignore', 'ignore', 'pipe']});
    let stderr = '';
    run.stderr.on('data', (part) => { stderr = (stderr + part).slice(-2000); });
    const status = await new Promise((resolve) => run.on('exit', resolve));
    if (status !== 0) throw new Error(`lighthouse ended with ${status}: ${stderr}`);
    const result = JSON.parse(fs.readFileSync(report, 'utf8'));
    for (const name of Categories) {
      console.log(`${name.replace('-', '_')}=${Math.round(result.categories[name].score * 100)}`);
    }
    const audit = (id) => result.audits[id] && result.audits[id].numericValue;
    console.log(`lcp_ms=${audit('largest-contentful-paint').toFixed(0)}`);
    console.log(`fcp_ms=${audit('first-contentful-paint').toFixed(0)}`);
    console.log(`tbt_ms=${audit('total-blocking-time').toFixed(0)}`);
    const failed = Object.values(result.categories).flatMap((c) => c.auditRefs)
        .map((ref) => result.audits[ref.id])
        .filter((a) => a && a.score !== null && a.score < 1 && a.scoreDisplayMode === 'binary')
        .map((a) => a.id);
    console.log(`failed_audits=${failed.join(',') || 'none'}`);
    console.log(`version=${result.lighthouseVersion}`);
  } finally {
    server.close();
    fs.rmSync(home, {recursive: true, force: true, maxRetries: 5});
  }
})().catch((error) => {
  console.error('bench/web_lighthouse.js:', error.message);
  process.exit(1);
});
