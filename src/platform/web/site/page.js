// The page around the game: starting it on the player's first click or key, the buttons, the
// pictures dropped onto the page, the downloads, and the replay mode the tests use
// (index.html?replay=NAME). The game itself, its keys, clock and screen are in jewelwell.js.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const replayName = params.get('replay');
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), overlay = $('overlay'), message = $('message');
  const AgainKey = 'jewelwell-play-again';
  const RecordingPath = '/tmp/visit.rec', PlayFolder = '/play';
  const PictureBytes = 64000;

  let ready = false, startWanted = false, started = false, cannot = false, stderr = '';
  const snaps = {};

  const say = (text) => {
    message.textContent = text;
    document.body.classList.toggle('has-message', text !== '');
  };
  const unsay = (text) => { if (message.textContent === text) say(''); };
  const show = (text) => { overlay.textContent = text; overlay.hidden = false; };

  // --- The frame as a PNG --------------------------------------------------------------------
  const frameImage = () => {
    const v = Module.jwVideo;
    return v ? Module.jwImage(v.frame, v.palette) : null;
  };
  const pngDataUrl = (image) => {
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    c.getContext('2d').putImageData(image, 0, 0);
    return c.toDataURL('image/png');
  };
  const base64Png = (image) => pngDataUrl(image).split(',')[1];
  const download = (name, url) => {
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
  };

  window.jewelwellFrame = () => {
    const image = frameImage();
    return image ? base64Png(image) : null;
  };
  window.jewelwellRecording = () => {
    try {
      return Module.FS.readFile(RecordingPath, {encoding: 'utf8'});
    } catch (e) {
      return '';
    }
  };

  // --- The game -------------------------------------------------------------------------------
  var Module = window.Module = {
    canvas,
    print: (text) => console.log(text),
    printErr: (text) => {
      stderr += text + '\n';
      console.error(text);
    },
    jwSay: say,
    jwUnsay: unsay,
    jwToggleFullscreen: () => toggleFullscreen(),
    // A snapshot: kept for the replay's answer, or offered as a download (PrintScreen).
    jwOnFrame: (name, image) => {
      if (replayName !== null) {
        snaps[name] = image;
      } else {
        download(name, pngDataUrl(image));
      }
    },
    onRuntimeInitialized: () => {
      ready = true;
      window.jewelwellKeepOffline();
      if (replayName !== null) return runReplay();
      if (startWanted) return start();
      show(startText());
      bringPictures();
    },
    onExit: (code) => {
      if (Module.jwStorage) Module.jwStorage.abandon('game');
      return replayName !== null ? replayDone(code) : gameOver(code);
    },
    // The program cannot go on (it ran out of memory, the download failed): say why; its
    // lock goes, and the table in storage is the one it last wrote whole.
    onAbort: (what) => {
      if (Module.jwStorage) Module.jwStorage.abandon('game');
      const why = abortReason(what);
      if (!ready) return cannotRun(why, 'Reload the page; if that does not help, build the site again (./web build).');
      if (replayName !== null) return replayDone(134, 'jewelwell: ' + why);
      say('The game stopped: ' + why);
      show('The game stopped: ' + why + '\nClick or press a key to start again.');
      overlay.dataset.again = '1';
    },
  };

  const abortReason = (what) => {
    const text = String((what && (what.message || what)) || '').replace(/^abort\((.*)\)/s, '$1');
    if (/out of memory|Cannot enlarge memory|OOM/i.test(text)) return 'the browser gave it no more memory';
    if (/both async and sync fetching of the wasm failed|failed to (fetch|load)|NetworkError/i.test(text)) {
      return 'a part of the game could not be downloaded (' + text.split('\n')[0] + ')';
    }
    return text.split('\n')[0] || 'no reason was given';
  };

  const startText = () => (document.body.classList.contains('touch') ? 'Tap to play' : 'Click or press a key to play');
  // The pictures that come with the game are fetched from the site once the start screen shows
  // (a game or a replay waits for them); they are kept out of the browser's storage, where they
  // would take the table's room. One that cannot be fetched is made by the game's own generator
  // when the game starts.
  let picturesBrought = null;
  const bringPictures = () => {
    if (picturesBrought) return picturesBrought;
    const bring = (n) => fetch('back' + n + '.pic')
        .then((response) => (response.ok ? response.arrayBuffer() : null))
        .then((bytes) => {
          if (!bytes) return;
          const at = Module._malloc(bytes.byteLength);
          Module.HEAPU8.set(new Uint8Array(bytes), at);
          Module._jw_web_keep_picture(n, at, bytes.byteLength);
          Module._free(at);
        })
        .catch(() => {});
    picturesBrought = Promise.all([1, 2, 3, 4, 5].map(bring));
    return picturesBrought;
  };

  const start = () => {
    if (cannot) return;
    startWanted = true;
    if (!ready) return show(loadingText + '\nThe game starts when it has loaded.');
    if (started) return;
    started = true;
    overlay.hidden = true;
    canvas.focus();
    bringPictures().then(() => Module.callMain([]));
  };

  const gameOver = (code) => {
    const last = stderr.trim().split('\n').pop();
    if (code === 0) {
      show('Game over.\n' + startText() + ' again.');
    } else {
      show((last || 'The game stopped') + '\n(exit code ' + code + ')\n' + startText() + ' again.');
    }
    overlay.dataset.again = '1';
  };

  const playAgain = () => {
    sessionStorage.setItem(AgainKey, '1');
    location.reload();
  };

  const onStartInput = (event) => {
    if (replayName !== null || cannot) return;
    if (overlay.dataset.again) {
      event.preventDefault();
      return playAgain();
    }
    if (started) return;
    if (event.type === 'keydown' && ['Shift', 'Control', 'Alt', 'Meta'].includes(event.key)) return;
    event.preventDefault();
    start();
  };
  overlay.addEventListener('click', onStartInput);
  canvas.addEventListener('click', onStartInput);
  document.addEventListener('keydown', onStartInput, true);

  // --- Buttons ------------------------------------------------------------------------------
  const toggleFullscreen = () => {
    if (document.fullscreenElement) {
      document.exitFullscreen().catch(() => {});
    } else if (!$('stage').requestFullscreen) {
      say('This browser has no fullscreen for a page; added to the home screen, the game fills it.');
    } else {
      $('stage').requestFullscreen().catch((e) => say('No fullscreen: ' + e.message));
    }
  };
  const noFocus = (button, action) => button.addEventListener('click', (event) => {
    button.blur();  // the game's keys must not press the button again
    canvas.focus();
    action(event);
  });
  noFocus($('fullscreen'), toggleFullscreen);
  noFocus($('save-picture'), () => {
    const image = frameImage();
    if (image) download('jewelwell-frame.png', pngDataUrl(image));
  });
  $('save-recording').addEventListener('click', (event) => {
    const text = window.jewelwellRecording();
    if (!text) {
      event.preventDefault();
      say('Nothing recorded yet: the recording starts with the game.');
      return;
    }
    const link = event.currentTarget;
    if (link.href.startsWith('blob:')) URL.revokeObjectURL(link.href);
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    setTimeout(() => canvas.focus());
  });
  $('slot').addEventListener('change', () => canvas.focus());
  // The arrows as the game's letters, kept for the next visit where the browser lets us.
  const arrowsBox = $('arrows');
  try { arrowsBox.checked = localStorage.getItem('jewelwell.arrows') === '1'; } catch (e) {}
  Module.jwArrowsAsLetters = arrowsBox.checked;
  arrowsBox.addEventListener('change', () => {
    Module.jwArrowsAsLetters = arrowsBox.checked;
    try { localStorage.setItem('jewelwell.arrows', arrowsBox.checked ? '1' : '0'); } catch (e) {}
    canvas.focus();
  });

  // --- Pictures dropped onto the page -------------------------------------------------------
  // The picture takes its place under the lock every tab shares, and is said to be kept only
  // once the browser's storage has it.
  const installPicture = async (bytes, slot) => {
    const FS = Module.FS, storage = Module.jwStorage, name = 'back' + slot + '.pic';
    const target = PlayFolder + '/' + name, kept = storage && storage.kept;
    const waiting = 'Another tab is writing the player\'s folder; ' + name + ' goes in when it is done.';
    if (kept) while (!(await storage.lock('page', 5, waiting)));
    let failures = new Map();
    try {
      FS.writeFile(target + '.tmp', bytes);
      FS.rename(target + '.tmp', target);
      if (kept) failures = await storage.push();
    } finally {
      if (kept) storage.unlock('page');
    }
    if (!kept) {
      say(name + ' replaced for this visit only: this browser keeps no files for the page.');
    } else if (failures.has(name)) {
      say(name + ' replaced for this visit only: ' + failures.get(name) + '.');
    } else {
      say(name + ' replaced: it shows when a game picks it.');
    }
    const next = $('slot');
    next.value = String(slot % 5 + 1);
  };
  const withHeap = (bytes, use) => {
    const ptr = Module._malloc(bytes.length);
    try {
      Module.HEAPU8.set(bytes, ptr);
      return use(ptr);
    } finally {
      Module._free(ptr);
    }
  };
  const dropPicture = async (file) => {
    if (!started) return say('Start the game first: the picture goes into its folder.');
    const slot = Number($('slot').value);
    if (/\.pic$/i.test(file.name)) {
      const bytes = new Uint8Array(await file.slice(0, PictureBytes).arrayBuffer());
      const problem = withHeap(bytes, (ptr) => Module._jw_web_check_picture(ptr, bytes.length));
      if (problem) return say(file.name + ' cannot be used: ' + Module.UTF8ToString(problem) + '.');
      return installPicture(bytes, slot);
    }
    let picture;
    try {
      picture = await JewelwellPng.pictureFromPng(Module, file);
    } catch (e) {
      const why = e.message.startsWith(file.name + ': ') ? e.message.slice(file.name.length + 2) : e.message;
      return say(file.name + ' cannot be used: ' + why + '.');
    }
    return installPicture(picture, slot);
  };
  // One drop after the other: whatever a file holds, it never ends the game.
  let drops = Promise.resolve();
  const dropInTurn = (file) => {
    drops = drops.then(() => dropPicture(file)).catch((e) => {
      say(file.name + ' cannot be used: ' + ((e && e.message) || e) + '.');
    });
  };
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    for (const file of event.dataTransfer.files) dropInTurn(file);
  });

  // --- Replay mode ----------------------------------------------------------------------------
  // The script's name as the native game shows it: bytes outside printable ASCII as \xHH.
  const printable = (text) => Array.from(new TextEncoder().encode(text), (b) => (
    b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '\\x' + b.toString(16).padStart(2, '0'))).join('');
  const cannotRead = (why) => 'jewelwell: ' + printable(replayName) + ': cannot read it: ' + why;
  // Only a script of the page's own site: a relative name, with no scheme, no // and nothing
  // the browser would read as either (a backslash, a control character).
  const replayRefusal = (name) => {
    const own = 'the page replays only scripts of its own site, named by a relative path ' +
                'with no scheme and no //';
    if (name === '' || /^[a-z][a-z0-9+.-]*:/i.test(name) || name.startsWith('/') ||
        /[\\\x00-\x1f\x7f]/.test(name)) {
      return own;
    }
    try {
      if (new URL(name, location.href).origin !== location.origin) return own;
    } catch (e) {
      return own;
    }
    return null;
  };
  // Where the program finds the script: the name taken from the replay folder, as it opens it.
  const replayPath = (name) => {
    const parts = [];
    for (const part of ('/replay/' + name).split('/')) {
      if (part === '..') parts.pop();
      else if (part !== '' && part !== '.') parts.push(part);
    }
    return '/' + parts.join('/');
  };
  let replayText = null, replayFetched = false, replayFailure = null, replayStarted = 0;
  const runReplay = () => {
    if (replayFailure !== null) return replayDone(2, replayFailure);
    if (!ready || !replayFetched) return;
    try {
      if (replayText !== null) {
        const path = replayPath(replayName);
        Module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')) || '/');
        Module.FS.writeFile(path, replayText);
      }
    } catch (e) {
      return replayDone(2, cannotRead('the page cannot keep it there (' + (e.message || e) + ')'));
    }
    bringPictures().then(() => {
      replayStarted = performance.now();
      Module.callMain(['--replay', replayName, '--headless']);
    });
  };
  // A whole screen for each snapshot, kept until the replay ends: the program stops a replay
  // that asks for more than it keeps.
  const replayDone = (exitCode, line) => {
    if (window.jewelwellReplay) return;
    if (line) {
      stderr += line + '\n';
      console.error(line);
    }
    const out = {};
    for (const [name, image] of Object.entries(snaps)) out[name] = base64Png(image);
    const ms = performance.now() - replayStarted;  // the program's run, for the benchmark
    window.jewelwellReplay = {exitCode, stderr, snaps: out, ms};
    const last = stderr.trim().split('\n').pop();
    say('Replay ended with exit code ' + exitCode + (exitCode !== 0 && last ? ': ' + last : '.'));
  };
  const fetchReplay = async () => {
    const refusal = replayRefusal(replayName);
    if (refusal) throw refusal;
    let answer;
    try {
      answer = await fetch(replayName, {credentials: 'same-origin', redirect: 'error'});
    } catch (e) {
      throw 'the server could not be reached (' + (e.message || e) + ')';
    }
    if (answer.status === 404) return null;  // the program says what it says of a missing file
    if (!answer.ok) throw 'the server answered ' + answer.status + ' ' + answer.statusText;
    return answer.text();
  };

  // The program's exit unwinds through the page's event loop as an exception; it has ended.
  window.addEventListener('error', (event) => {
    if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
  });

  // --- Start-up -------------------------------------------------------------------------------
  // A page that cannot run says why and what to do, and takes no more clicks.
  const cannotRun = (why, todo) => {
    if (cannot || started) return;
    cannot = true;
    show('The game cannot run: ' + why + '.\n' + todo);
    say('The game cannot run: ' + why + '.');
    if (replayName !== null) replayDone(1, 'jewelwell: the game cannot run: ' + why);
  };
  const serverAdvice = 'Open it through a web server: ./web serves it at http://127.0.0.1:8000/.';
  // Before the program runs, an uncaught error is a part of the site that did not come.
  window.addEventListener('error', (event) => {
    if (ready) return;
    event.preventDefault();
    cannotRun('a part of it could not be loaded (' + (event.message || 'no reason given') + ')',
              'Reload the page; if that does not help, build the site again (./web build).');
  });
  if (replayName !== null) {
    overlay.hidden = true;
    fetchReplay().then((text) => {
      replayText = text;
    }, (why) => {
      replayFailure = cannotRead(why);
    }).then(() => {
      replayFetched = true;
      runReplay();
    });
  } else if (sessionStorage.getItem(AgainKey)) {
    sessionStorage.removeItem(AgainKey);
    overlay.hidden = true;
    startWanted = true;
  }
  let loadingText = 'Loading\u2026';
  const kb = (bytes) => Math.round(bytes / 1024) + ' KB';
  if (location.protocol === 'file:') {
    cannotRun('the browser does not load its program from a file', serverAdvice);
  } else if (typeof WebAssembly !== 'object') {
    cannotRun('this browser has no WebAssembly, or it is turned off',
              'Open it in a browser that runs WebAssembly (Chromium or Firefox).');
  } else {
    if (!overlay.hidden) show(loadingText);
    window.jewelwellLoad(Module, (got, total) => {
      loadingText = 'Loading ' + kb(got) + (total ? ' of ' + kb(total) : '');
      if (!ready && !cannot && !overlay.hidden) {
        show(loadingText + (startWanted ? '\nThe game starts when it has loaded.' : ''));
      }
    }).catch((e) => cannotRun('a part of the game could not be downloaded (' + ((e && e.message) || e) + ')',
                              'Reload the page; ' + serverAdvice[0].toLowerCase() + serverAdvice.slice(1)));
  }
})();
