// The page around the game: starting it on the player's first click or key, its buttons and
// the downloads, and its messages. The game itself, its keys, clock and screen are in
// jewelwell.js; the pictures handed to it in pictures.js; the replay mode the tests use
// (index.html?replay=NAME) in replay_mode.js.
'use strict';

(() => {
  const params = new URLSearchParams(location.search);
  const replayName = params.get('replay');
  const $ = (id) => document.getElementById(id);
  const canvas = $('screen'), overlay = $('overlay'), message = $('message');
  const AgainKey = 'jewelwell-play-again';
  const RecordingPath = '/tmp/visit.rec';

  let ready = false, startWanted = false, started = false, cannot = false, stderr = '';
  let replay = null;

  const say = (text) => {
    message.textContent = text;
    document.body.classList.toggle('has-message', text !== '');
  };
  const unsay = (text) => { if (message.textContent === text) say(''); };
  const show = (text) => { overlay.textContent = text; overlay.hidden = false; };
  // A line with a button beside it that does action once (a file the game cannot use, saved).
  const offer = (line, label, action) => {
    let button = $('offer');
    if (!button) {
      button = document.createElement('button');
      button.id = 'offer';
      button.type = 'button';
      message.before(button);
    }
    button.textContent = label;
    button.onclick = () => {
      button.remove();
      canvas.focus();
      action();
    };
    say(line);
  };

  // --- The focus ------------------------------------------------------------------------------
  // The game's keys reach it while its screen (or the start screen over it, or nothing else)
  // has the focus; a control of the page with the focus takes its own keys, and Tab and
  // Shift+Tab move between them.
  const focusOnGame = () => {
    const at = document.activeElement;
    return !at || at === document.body || at === canvas || at === overlay || at === $('stage');
  };
  // A control pressed with the pointer gives the focus back to the game's screen, so that the
  // game's keys do not press it again; one pressed from the keyboard keeps it.
  let pointerLast = false;
  document.addEventListener('pointerdown', () => { pointerLast = true; }, true);
  document.addEventListener('keydown', () => { pointerLast = false; }, true);
  const backToGame = () => {
    if (pointerLast) canvas.focus();
  };

  // --- Downloads ------------------------------------------------------------------------------
  const download = (name, url) => {
    const a = document.createElement('a');
    a.href = url;
    a.download = name;
    document.body.appendChild(a);
    a.click();
    a.remove();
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
    jwOffer: offer,
    jwToggleFullscreen: () => toggleFullscreen(),
    jwFocusOnGame: focusOnGame,
    // A snapshot: kept for the replay's answer, or offered as a download (PrintScreen).
    jwOnFrame: (name, image) => {
      if (replay) {
        replay.keep(name, image);
      } else {
        download(name, JewelwellFrame.dataUrl(image));
      }
    },
    onRuntimeInitialized: () => {
      ready = true;
      window.jewelwellKeepOffline();
      if (replay) return replay.run();
      if (startWanted) return start();
      show(startText());
      JewelwellPictures.bring(Module);
    },
    onExit: (code) => {
      if (Module.jwStorage) Module.jwStorage.abandon('game');
      return replay ? replay.done(code) : gameOver(code);
    },
    // The program cannot go on (it ran out of memory, the download failed): say why; its
    // lock goes, and the table in storage is the one it last wrote whole.
    onAbort: (what) => {
      if (Module.jwStorage) Module.jwStorage.abandon('game');
      const why = abortReason(what);
      if (!ready) return cannotRun(why, 'Reload the page; if that does not help, build the site again (./web build).');
      if (replay) return replay.done(134, 'jewelwell: ' + why);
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
  const start = () => {
    if (cannot) return;
    startWanted = true;
    if (!ready) return show(loadingText + '\nThe game starts when it has loaded.');
    if (started) return;
    started = true;
    overlay.hidden = true;
    canvas.focus();
    JewelwellPictures.bring(Module).then(() => Module.callMain([]));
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

  const NotStartKeys = ['Tab', 'Shift', 'Control', 'Alt', 'Meta'];
  const onStartInput = (event) => {
    if (replayName !== null || cannot) return;
    if (event.type === 'keydown' && (!focusOnGame() || NotStartKeys.includes(event.key))) return;
    if (overlay.dataset.again) {
      event.preventDefault();
      return playAgain();
    }
    if (started) return;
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
  const press = (button, action) => button.addEventListener('click', (event) => {
    backToGame();
    action(event);
  });
  press($('fullscreen'), toggleFullscreen);
  press($('save-picture'), () => {
    const image = JewelwellFrame.now(Module);
    if (image) download('jewelwell-frame.png', JewelwellFrame.dataUrl(image));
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
    setTimeout(backToGame);
  });
  $('slot').addEventListener('change', backToGame);
  // The arrows as the game's letters, kept for the next visit where the browser lets us.
  const arrowsBox = $('arrows');
  try { arrowsBox.checked = localStorage.getItem('jewelwell.arrows') === '1'; } catch (e) {}
  Module.jwArrowsAsLetters = arrowsBox.checked;
  arrowsBox.addEventListener('change', () => {
    Module.jwArrowsAsLetters = arrowsBox.checked;
    try { localStorage.setItem('jewelwell.arrows', arrowsBox.checked ? '1' : '0'); } catch (e) {}
    backToGame();
  });

  // --- Pictures dropped onto the page -------------------------------------------------------
  // A picture dropped while the game starts goes in once the program has opened its folder.
  let folderOpened = null;
  const folderOpen = new Promise((resolve) => { folderOpened = resolve; });
  Module.jwFolderOpen = () => folderOpened();
  JewelwellPictures.takeDrops(Module, {say, started: () => started, folderOpen});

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
    if (replay) replay.done(1, 'jewelwell: the game cannot run: ' + why);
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
    replay = JewelwellReplayMode.start(replayName, Module, {say, ready: () => ready, stderr: () => stderr});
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
    }).catch((e) => cannotRun('a part of the game could not be loaded (' + ((e && e.message) || e) + ')',
                              'Reload the page; if that does not help, build the site again (./web build).'));
  }
})();
