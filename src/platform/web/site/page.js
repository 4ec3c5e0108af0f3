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

  let ready = false, startWanted = false, started = false, stderr = '';
  const snaps = {};

  const say = (text) => { message.textContent = text; };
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
      makePicturesMeanwhile();
    },
    onExit: (code) => (replayName !== null ? replayDone(code) : gameOver(code)),
    onAbort: (what) => {
      say('The game stopped: ' + what);
      if (replayName !== null) replayDone(134);
    },
  };

  const startText = () => (document.body.classList.contains('touch') ? 'Tap to play' : 'Click or press a key to play');
  // The pictures are made by the game's own generator, one at a time while the start screen
  // shows, unless an earlier visit keeps them in the player's folder already; what is not made
  // by the start is made then.
  const PicturesKept = 'jewelwell.pictures';
  const makePicturesMeanwhile = (n = 1) => {
    try { if (localStorage.getItem(PicturesKept)) return; } catch (e) {}
    if (started || n > 5) return;
    Module._jw_web_make_background(n);
    setTimeout(() => makePicturesMeanwhile(n + 1), 20);
  };

  const start = () => {
    startWanted = true;
    if (!ready) return show(loadingText + '\nThe game starts when it has loaded.');
    if (started) return;
    started = true;
    overlay.hidden = true;
    canvas.focus();
    Module.callMain([]);
    try { localStorage.setItem(PicturesKept, '1'); } catch (e) {}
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
    if (replayName !== null) return;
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
  const installPicture = (bytes, slot) => {
    const FS = Module.FS, target = PlayFolder + '/back' + slot + '.pic';
    FS.writeFile(target + '.tmp', bytes);
    FS.rename(target + '.tmp', target);
    FS.syncfs(false, (err) => say(err ? 'back' + slot + '.pic is kept for this visit only: ' + err
                                      : 'back' + slot + '.pic replaced: it shows when a game picks it.'));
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
      const bytes = new Uint8Array(await file.arrayBuffer());
      const problem = withHeap(bytes, (ptr) => Module._jw_web_check_picture(ptr, bytes.length));
      if (problem) return say(file.name + ' cannot be used: ' + Module.UTF8ToString(problem) + '.');
      return installPicture(bytes, slot);
    }
    let bitmap;
    try {
      bitmap = await createImageBitmap(file);
    } catch (e) {
      return say(file.name + ' cannot be used: it is neither a picture the browser reads nor a .pic file.');
    }
    const c = document.createElement('canvas');
    c.width = bitmap.width;
    c.height = bitmap.height;
    const ctx = c.getContext('2d');
    ctx.drawImage(bitmap, 0, 0);
    const rgba = ctx.getImageData(0, 0, c.width, c.height).data;
    const picture = withHeap(rgba, (ptr) => {
      const out = Module._jw_web_picture_from_rgba(ptr, c.width, c.height);
      return Module.HEAPU8.slice(out, out + PictureBytes);
    });
    installPicture(picture, slot);
  };
  document.addEventListener('dragover', (event) => {
    event.preventDefault();
    document.body.classList.add('dragging');
  });
  document.addEventListener('dragleave', () => document.body.classList.remove('dragging'));
  document.addEventListener('drop', (event) => {
    event.preventDefault();
    document.body.classList.remove('dragging');
    for (const file of event.dataTransfer.files) dropPicture(file);
  });

  // --- Replay mode ----------------------------------------------------------------------------
  let replayText = null, replayFetched = false, replayStarted = 0;
  const runReplay = () => {
    if (!ready || !replayFetched) return;
    if (replayText !== null) {
      const path = '/replay/' + replayName;
      Module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
      Module.FS.writeFile(path, replayText);
    }
    replayStarted = performance.now();
    Module.callMain(['--replay', replayName, '--headless']);
  };
  const replayDone = (exitCode) => {
    const out = {};
    for (const [name, image] of Object.entries(snaps)) out[name] = base64Png(image);
    const ms = performance.now() - replayStarted;  // the program's run, for the benchmark
    window.jewelwellReplay = {exitCode, stderr, snaps: out, ms};
    say('Replay ended with exit code ' + exitCode + '.');
  };

  // The program's exit unwinds through the page's event loop as an exception; it has ended.
  window.addEventListener('error', (event) => {
    if (event.error && event.error.name === 'ExitStatus') event.preventDefault();
  });

  // --- Start-up -------------------------------------------------------------------------------
  if (replayName !== null) {
    overlay.hidden = true;
    fetch(replayName).then((r) => (r.ok ? r.text() : null)).catch(() => null).then((text) => {
      replayText = text;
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
  if (!overlay.hidden) show(loadingText);
  window.jewelwellLoad(Module, (got, total) => {
    loadingText = 'Loading ' + kb(got) + (total ? ' of ' + kb(total) : '');
    if (!ready && !overlay.hidden) show(loadingText + (startWanted ? '\nThe game starts when it has loaded.' : ''));
  }).catch((e) => show('The game could not be loaded: ' + (e && e.message || e)));
})();
