// The replay mode the tests and benchmarks use (index.html?replay=NAME): the program replays a
// script of the page's own site on the virtual clock, and the page answers in
// window.jewelwellReplay with its exit code, what it wrote to stderr, its snapshots as PNGs and
// the time it took. window.jewelwellFrame gives the screen as a PNG at any time, in any mode.
'use strict';

(() => {
  window.jewelwellFrame = () => {
    const image = JewelwellFrame.now(window.Module);
    return image ? JewelwellFrame.base64(image) : null;
  };

  // The script's name as the native game shows it: bytes outside printable ASCII as \xHH.
  const printable = (text) => Array.from(new TextEncoder().encode(text), (b) => (
    b >= 0x20 && b < 0x7f ? String.fromCharCode(b) : '\\x' + b.toString(16).padStart(2, '0'))).join('');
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
  // Only a file of the replay folder, which the site and the folder read as the same name: no
  // ".." part, which leaves the folder, and no "#", "?" or "%", which the site reads otherwise.
  // The program holds the same rule.
  const folderRefusal = (name) => (name.split('/').includes('..') || /[#?%]/.test(name)
    ? 'the page replays only files in its replay folder, named with no "..", "#", "?" or "%"' : null);
  // Where the program finds the script: the name taken from the replay folder, as it opens it.
  const replayPath = (name) => {
    const parts = [];
    for (const part of ('/replay/' + name).split('/')) {
      if (part === '..') parts.pop();
      else if (part !== '' && part !== '.') parts.push(part);
    }
    return '/' + parts.join('/');
  };

  // The replay of the script called name, fetched at once: run() starts it once the program is
  // ready (page.ready()) and the script has come, done() gives the answer. The page hands it the
  // program's snapshots (keep), its stderr (page.stderr()) and its words (page.say).
  const start = (name, Module, page) => {
    const snaps = {};
    const cannotRead = (why) => 'jewelwell: ' + printable(name) + ': cannot read it: ' + why;
    let text = null, fetched = false, failure = null, started = 0, answered = false;

    // A whole screen for each snapshot, kept until the replay ends: the program stops a replay
    // that asks for more than it keeps.
    const keep = (snapName, image) => {
      snaps[snapName] = image;
    };
    const done = (exitCode, line) => {
      if (answered) return;
      answered = true;
      if (line) Module.printErr(line);
      const stderr = page.stderr();
      const out = {};
      for (const [snapName, image] of Object.entries(snaps)) out[snapName] = JewelwellFrame.base64(image);
      const ms = performance.now() - started;  // the program's run, for the benchmark
      window.jewelwellReplay = {exitCode, stderr, snaps: out, ms};
      const last = stderr.trim().split('\n').pop();
      page.say('Replay ended with exit code ' + exitCode + (exitCode !== 0 && last ? ': ' + last : '.'));
    };
    const run = () => {
      if (failure !== null) return done(2, failure);
      if (!page.ready() || !fetched) return;
      try {
        if (text !== null) {
          const path = replayPath(name);
          Module.FS.mkdirTree(path.slice(0, path.lastIndexOf('/')) || '/');
          Module.FS.writeFile(path, text);
        }
      } catch (e) {
        return done(2, cannotRead('the page cannot keep it there (' + (e.message || e) + ')'));
      }
      JewelwellPictures.bring(Module).then(() => {
        started = performance.now();
        Module.callMain(['--replay', name, '--headless']);
      });
    };
    const fetchScript = async () => {
      const refusal = replayRefusal(name) || folderRefusal(name);
      if (refusal) throw refusal;
      let answer;
      try {
        answer = await fetch(name, {credentials: 'same-origin', redirect: 'manual'});
      } catch (e) {
        throw 'the server could not be reached (' + (e.message || e) + ')';
      }
      if (answer.type === 'opaqueredirect') {
        throw 'the server sends it on to another address, and the page replays only what it names';
      }
      if (answer.status === 404) return null;  // the program says what it says of a missing file
      if (!answer.ok) throw 'the server answered ' + answer.status + ' ' + answer.statusText;
      return answer.text();
    };

    fetchScript().then((got) => {
      text = got;
    }, (why) => {
      failure = cannotRead(why);
    }).then(() => {
      fetched = true;
      run();
    });
    return {keep, run, done};
  };

  globalThis.JewelwellReplayMode = {start};
})();
