// Loads the game's program, jewelwell.js and jewelwell.wasm, both at once, telling how many of
// their bytes have come; and keeps the site for visits without a network (sw.js). Loading is
// done once the program runs on its compiled code: a part that does not come, stops coming or
// does not compile fails it with the reason, so that the page never waits for ever.
'use strict';

// The longest a download may go without a byte before it counts as failed.
const StallMs = 20000;
// The header of the offline copy's own answers.
const OfflineAnswer = 'X-Jewelwell-Offline-Copy';

window.jewelwellLoad = (Module, progress) => {
  const parts = [{got: 0, total: 0}, {got: 0, total: 0}];
  const report = () => {
    const got = parts.reduce((sum, part) => sum + part.got, 0);
    const total = parts.reduce((sum, part) => sum + Math.max(part.total, part.got), 0);
    progress(got, parts.every((part) => part.total > 0) ? total : 0);
  };
  const fetchCounting = async (url, part) => {
    // Every answer and every piece of the body must come within StallMs of the one before.
    const stop = new AbortController();
    let timer = 0;
    const alive = () => {
      clearTimeout(timer);
      timer = setTimeout(() => stop.abort(), StallMs);
    };
    const stalled = (err) => (stop.signal.aborted ? new Error(`${url}: nothing came for ${StallMs / 1000} s`)
                                                  : new Error(`${url}: ${(err && err.message) || err}`));
    try {
      alive();
      const response = await fetch(url, {signal: stop.signal});
      // The offline copy answers for itself when it cannot serve a file (sw.js).
      if (!response.ok && response.headers.get(OfflineAnswer)) throw new Error(response.statusText);
      if (!response.ok) throw new Error(`the server answered ${response.status} ${response.statusText}`);
      // A server that compresses gives the compressed length: the count then only grows past it.
      part.total = Number(response.headers.get('Content-Length')) || 1;
      report();
      const reader = response.body.getReader(), chunks = [];
      for (;;) {
        alive();
        const {done, value} = await reader.read();
        if (done) break;
        chunks.push(value);
        part.got += value.length;
        report();
      }
      part.total = part.got;
      report();
      return new Blob(chunks, {type: response.headers.get('Content-Type') || ''});
    } catch (err) {
      throw stalled(err);
    } finally {
      clearTimeout(timer);
    }
  };
  const wasm = fetchCounting('jewelwell.wasm', parts[1]).then((blob) => blob.arrayBuffer());
  const program = fetchCounting('jewelwell.js', parts[0]);
  return new Promise((loaded, failed) => {
    let compiled = false, ran = false, asked = false;
    const both = () => {
      if (compiled && ran) loaded();
    };
    Module.instantiateWasm = (imports, done) => {
      asked = true;
      wasm.then((bytes) => WebAssembly.instantiate(bytes, imports).catch((err) => {
        throw new Error(`jewelwell.wasm is not a whole program for this page (${(err && err.message) || err})`);
      })).then((result) => {
        done(result.instance, result.module);
        compiled = true;
        both();
      }).catch(failed);
      return {};
    };
    wasm.catch(failed);
    program.then((blob) => {
      const script = document.createElement('script');
      script.src = URL.createObjectURL(blob);
      script.onload = () => {
        // The program asks for its compiled code as it starts; one that did not is not the game's.
        if (!asked) return failed(new Error('jewelwell.js is not the game\'s program'));
        ran = true;
        both();
      };
      script.onerror = () => failed(new Error('jewelwell.js does not run'));
      document.body.appendChild(script);
    }, failed);
  });
};

// The offline copy takes room in the same storage as the high scores: it is kept only where the
// storage has room for it beside them, so that a small quota keeps the table rather than the site.
// Where the browser tells nothing of its storage (WebKit by default), it is kept.
const OfflineRoomBytes = 2 << 20;

window.jewelwellKeepOffline = async () => {
  if (!('serviceWorker' in navigator)) return;
  if (navigator.storage && navigator.storage.estimate) {
    try {
      const {quota, usage} = await navigator.storage.estimate();
      if (quota !== undefined && quota - (usage || 0) < OfflineRoomBytes) return;
    } catch (e) {
      return;  // an estimate that fails: no room can be known to be there
    }
  }
  navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).catch(() => {});
};
