// Loads the game's program, jewelwell.js and jewelwell.wasm, both at once, telling how many of
// their bytes have come; and keeps the site for visits without a network (sw.js).
'use strict';

window.jewelwellLoad = (Module, progress) => {
  const parts = [{got: 0, total: 0}, {got: 0, total: 0}];
  const report = () => {
    const got = parts.reduce((sum, part) => sum + part.got, 0);
    const total = parts.reduce((sum, part) => sum + Math.max(part.total, part.got), 0);
    progress(got, parts.every((part) => part.total > 0) ? total : 0);
  };
  const fetchCounting = async (url, part) => {
    const response = await fetch(url);
    if (!response.ok) throw new Error(url + ': ' + response.status + ' ' + response.statusText);
    // A server that compresses gives the compressed length: the count then only grows past it.
    part.total = Number(response.headers.get('Content-Length')) || 1;
    report();
    const reader = response.body.getReader(), chunks = [];
    for (;;) {
      const {done, value} = await reader.read();
      if (done) break;
      chunks.push(value);
      part.got += value.length;
      report();
    }
    part.total = part.got;
    report();
    return new Blob(chunks, {type: response.headers.get('Content-Type') || ''});
  };
  const wasm = fetchCounting('jewelwell.wasm', parts[1]).then((blob) => blob.arrayBuffer());
  const program = fetchCounting('jewelwell.js', parts[0]);
  return new Promise((loaded, failed) => {
    Module.instantiateWasm = (imports, done) => {
      wasm.then((bytes) => WebAssembly.instantiate(bytes, imports))
          .then((result) => done(result.instance, result.module), failed);
      return {};
    };
    wasm.catch(failed);
    program.then((blob) => {
      const script = document.createElement('script');
      script.src = URL.createObjectURL(blob);
      script.onload = loaded;
      script.onerror = () => failed(new Error('jewelwell.js does not run'));
      document.body.appendChild(script);
    }, failed);
  });
};

// The offline copy takes room in the same storage as the high scores: it is kept only where the
// storage has room for it beside them, so that a small quota keeps the table rather than the site.
const OfflineRoomBytes = 2 << 20;

window.jewelwellKeepOffline = async () => {
  if (!('serviceWorker' in navigator)) return;
  try {
    const {quota, usage} = await navigator.storage.estimate();
    if (quota !== undefined && quota - (usage || 0) < OfflineRoomBytes) return;
  } catch (e) {
    return;  // no estimate: no room can be known to be there
  }
  navigator.serviceWorker.register('sw.js', {updateViaCache: 'none'}).catch(() => {});
};
