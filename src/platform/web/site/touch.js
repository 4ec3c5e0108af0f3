// The game's controls on a touch screen: a button for each command beside or below the game's
// screen, a text field for the name (it opens the phone's keyboard), the again prompt's three
// answers and the pause's Continue. The buttons name their commands; the program types the keys
// the game's table gives them, and repeats a held one on the game's clock, so a touch game
// records and replays like a keyboard one. A hardware keyboard works as before. Only what the
// game asks for now is shown; while the page's own message covers the screen (loading, the
// start, the game's end) no button is.
'use strict';

(() => {
  const Module = window.Module;
  // Each button: its command, its accessible name, what it shows, and the group it sits in.
  const Buttons = [
    ['MoveLeft', 'Move left', '\u25c0', 'moves'],
    ['MoveRight', 'Move right', '\u25b6', 'moves'],
    ['Down', 'Down', '\u25bc', 'moves'],
    ['Turn', 'Turn', '\u21bb', 'turns'],
    ['Next', 'Next', 'Next', 'options'],
    ['Faster', 'Faster', '+', 'options'],
    ['Pause', 'Pause', 'Pause', 'options'],
    ['End', 'End', 'End', 'options'],
    ['Again', 'Again', 'Again', 'answers'],
    ['Enough', 'Enough', 'Enough', 'answers'],
    ['List', 'High scores', 'High scores', 'answers'],
    ['Pause', 'Continue', 'Continue', 'resume'],  // any key ends the pause; its own key does
  ];

  const touchScreen = () => navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;
  const $ = (id) => document.getElementById(id);
  const panel = document.createElement('div');
  panel.id = 'touch';
  const groups = {};
  for (const name of ['moves', 'turns', 'options', 'answers', 'resume']) {
    groups[name] = document.createElement('div');
    groups[name].className = 'touch-' + name;
    panel.appendChild(groups[name]);
  }

  const send = (command, down, finger, ms) => {
    if (Module.jwControl) Module.jwControl(command, down, finger, ms);
  };
  // Every button a finger holds now, so that all can be let go at once.
  const holding = new Set();
  // When a finger last pressed or left a button: the tap's click must not land on what the
  // button's answer put in its place (Enough ends the game, and the page's "play again" takes
  // its spot, before the finger is up).
  const ClickAfterMs = 600;
  let lastTouched = -Infinity;
  for (const [command, label, face, group] of Buttons) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = face;
    button.setAttribute('aria-label', label);
    button.dataset.command = command;
    // Each finger holds its own button, so several work at once; a held one repeats. A press
    // and its release go to the program for the same finger.
    const fingers = new Set();
    button.jwFingers = fingers;
    const letGo = (event) => {
      if (!fingers.delete(event.pointerId)) return;
      lastTouched = event.timeStamp;
      send(command, false, event.pointerId, event.timeStamp);
      if (!fingers.size) {
        button.classList.remove('held');
        holding.delete(button);
      }
    };
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();  // no focus, no emulated mouse, no text selection
      lastTouched = event.timeStamp;
      if (fingers.has(event.pointerId)) return;
      fingers.add(event.pointerId);
      holding.add(button);
      button.classList.add('held');
      try { button.setPointerCapture(event.pointerId); } catch (e) {}
      send(command, true, event.pointerId, event.timeStamp);
    });
    // A finger lifted, taken by the browser (a scroll, a system gesture) or lost to the page.
    button.addEventListener('pointerup', letGo);
    button.addEventListener('pointercancel', letGo);
    button.addEventListener('lostpointercapture', letGo);
    // A press from the keyboard or a screen reader (a click with no pointer behind it).
    button.addEventListener('click', (event) => {
      if (event.detail !== 0) return;
      send(command, true, -1, event.timeStamp);
      send(command, false, -1, event.timeStamp);
    });
    groups[group].appendChild(button);
  }

  // Nothing is held once no finger is on the screen, the page is hidden or the buttons change:
  // a release the browser never sent cannot leave a button repeating.
  const letAllGo = (ms) => {
    for (const button of holding) {
      button.jwFingers.clear();
      button.classList.remove('held');
    }
    holding.clear();
    if (Module.jwAllUp) Module.jwAllUp(ms);
  };
  window.addEventListener('click', (event) => {
    if (event.detail === 0 || panel.contains(event.target)) return;
    if (event.timeStamp - lastTouched < ClickAfterMs) {
      event.stopPropagation();
      event.preventDefault();
    }
  }, true);
  const lastFingerUp = (event) => {
    if (event.touches.length === 0) letAllGo(event.timeStamp);
  };
  window.addEventListener('touchend', lastFingerUp, {capture: true, passive: true});
  window.addEventListener('touchcancel', lastFingerUp, {capture: true, passive: true});
  window.addEventListener('blur', () => letAllGo(performance.now()));

  // The name: what is typed into the field goes to the game as keys, a deletion as Backspace,
  // and Enter (the keyboard's Done or Go) ends it. The field is compared with what was sent
  // after every change, so word suggestions and input methods count as the letters they leave.
  const form = document.createElement('form');
  form.className = 'touch-name';
  const field = document.createElement('input');
  Object.assign(field, {type: 'text', autocomplete: 'off', spellcheck: false, enterKeyHint: 'done'});
  field.setAttribute('aria-label', 'Your name');
  field.setAttribute('autocapitalize', 'words');
  field.setAttribute('autocorrect', 'off');
  form.appendChild(field);
  panel.appendChild(form);
  let sent = '';
  const typeKey = (key, ms) => Module.jwTypeKey && Module.jwTypeKey(key, ms);
  field.addEventListener('input', (event) => {
    const now = field.value;
    let same = 0;
    while (same < sent.length && same < now.length && sent[same] === now[same]) same++;
    for (let i = sent.length; i > same; i--) typeKey('Backspace', event.timeStamp);
    for (const ch of now.slice(same)) typeKey(ch, event.timeStamp);
    sent = now;
  });
  form.addEventListener('submit', (event) => {
    event.preventDefault();
    typeKey('Enter', event.timeStamp);
    sent = field.value = '';
    field.blur();
    programAsks = 'none';
    showAsked();
  });
  // Keys typed into the field reach the game through the field alone.
  window.addEventListener('keydown', (event) => {
    if (event.target === field) event.stopPropagation();
  }, true);

  // --- The screen kept awake while a game runs --------------------------------------------
  // Held in play, let go at the pause, the dialogs and the end; the browser lets it go itself
  // while the page is hidden. Where there is none, nothing changes.
  let wakeLock = null, wakeWanted = false, wakeAsked = false;
  const keepAwake = async (want) => {
    wakeWanted = want;
    if (!navigator.wakeLock) return;
    if (!want && wakeLock) {
      const lock = wakeLock;
      wakeLock = null;
      lock.release().catch(() => {});
    }
    if (!want || wakeLock || wakeAsked || document.visibilityState !== 'visible') return;
    wakeAsked = true;
    try {
      const lock = await navigator.wakeLock.request('screen');
      lock.addEventListener('release', () => { if (wakeLock === lock) wakeLock = null; });
      wakeLock = lock;
      if (!wakeWanted) keepAwake(false);
    } catch (e) {
      // refused (battery saving, no permission): the game plays on all the same
    } finally {
      wakeAsked = false;
    }
  };
  window.jewelwellAwake = () => wakeLock !== null;

  // --- What the game asks for decides what the panel shows ------------------------------------
  const overlay = $('overlay');
  let programAsks = 'commands', shown = '';
  const showAsked = () => {
    const now = overlay.hidden ? programAsks : 'none';
    keepAwake(now === 'commands');
    if (now === shown) return;
    if (shown !== '') letAllGo(performance.now());
    shown = now;
    panel.dataset.asking = now;
    document.body.classList.remove('menu-open');
    if (now === 'text' && document.body.classList.contains('touch')) {
      sent = field.value = '';
      field.focus();
    }
    if (window.jewelwellLayout) window.jewelwellLayout();
  };
  Module.jwOnAsk = (what) => {
    programAsks = what;
    showAsked();
  };
  new MutationObserver(showAsked).observe(overlay, {attributes: true, attributeFilter: ['hidden']});
  document.addEventListener('visibilitychange', () => {
    if (document.hidden) letAllGo(performance.now());
    showAsked();
  });
  showAsked();

  // Swipes on the game's screen, beside the buttons: a finger drawn sideways moves the stick a
  // column for every step of the way, drawn down drops it a row for every step, and a short tap
  // turns it. Each is a press and a release of the button's command, so it types the same keys.
  const SwipeStep = 28, TapMoves = 10, TapMs = 300;
  const swipes = new Map();
  const stage = $('stage');
  const tapCommand = (command, event) => {
    send(command, true, event.pointerId, event.timeStamp);
    send(command, false, event.pointerId, event.timeStamp);
  };
  stage.addEventListener('pointerdown', (event) => {
    if (event.pointerType !== 'touch' || panel.dataset.asking !== 'commands') return;
    swipes.set(event.pointerId, {x: event.clientX, y: event.clientY, at: event.timeStamp, moved: false});
  });
  stage.addEventListener('pointermove', (event) => {
    const swipe = swipes.get(event.pointerId);
    if (!swipe) return;
    for (;;) {
      const dx = event.clientX - swipe.x, dy = event.clientY - swipe.y;
      if (Math.abs(dx) >= SwipeStep && Math.abs(dx) >= Math.abs(dy)) {
        tapCommand(dx < 0 ? 'MoveLeft' : 'MoveRight', event);
        swipe.x += Math.sign(dx) * SwipeStep;
      } else if (dy >= SwipeStep && dy > Math.abs(dx)) {
        tapCommand('Down', event);
        swipe.y += SwipeStep;
      } else {
        break;
      }
      swipe.moved = true;
    }
  });
  const endSwipe = (event) => {
    const swipe = swipes.get(event.pointerId);
    if (!swipe) return;
    swipes.delete(event.pointerId);
    const still = Math.hypot(event.clientX - swipe.x, event.clientY - swipe.y) < TapMoves;
    if (event.type === 'pointerup' && !swipe.moved && still && event.timeStamp - swipe.at < TapMs) {
      tapCommand('Turn', event);
    }
  };
  stage.addEventListener('pointerup', endSwipe);
  stage.addEventListener('pointercancel', endSwipe);

  // --- The bar on a touch screen: one menu button ------------------------------------------
  const menu = $('menu'), items = $('bar-items');
  const openMenu = (open) => {
    document.body.classList.toggle('menu-open', open);
    menu.setAttribute('aria-expanded', String(open));
  };
  menu.addEventListener('click', () => openMenu(!document.body.classList.contains('menu-open')));
  items.addEventListener('click', () => setTimeout(() => openMenu(false)));
  document.addEventListener('pointerdown', (event) => {
    if (document.body.classList.contains('menu-open') && !$('bar').contains(event.target)) openMenu(false);
  }, true);
  // Fullscreen only where the browser has it for a page (an iPhone's has not: there the game
  // goes full screen from the home screen).
  if (!document.fullscreenEnabled || !Element.prototype.requestFullscreen) $('fullscreen').hidden = true;

  // No zoom, scroll, selection or menu from the fingers while playing.
  for (const target of [panel, stage]) {
    target.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  const showPanel = () => {
    document.body.classList.add('touch');
    if (window.jewelwellLayout) window.jewelwellLayout();
  };
  if (touchScreen()) showPanel();
  window.addEventListener('touchstart', showPanel, {passive: true, once: true});

  stage.parentNode.insertBefore(panel, stage.nextSibling);
})();
