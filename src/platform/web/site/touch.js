// The game's controls on a touch screen: a button for each command beside or below the game's
// screen, a text field for the name (it opens the phone's keyboard) and the again prompt's two
// answers. The buttons name their commands; the program types the keys the game's table gives
// them, and repeats a held one on the game's clock, so a touch game records and replays like a
// keyboard one. A hardware keyboard works as before.
'use strict';

(() => {
  const Module = window.Module;
  // Each button: its command, its accessible name, what it shows, and the group it sits in.
  const Buttons = [
    ['MoveLeft', 'Move left', '\u25c0', 'moves'],
    ['Down', 'Down', '\u25bc', 'moves'],
    ['MoveRight', 'Move right', '\u25b6', 'moves'],
    ['Turn', 'Turn', '\u21bb', 'turns'],
    ['Next', 'Next', 'Next', 'options'],
    ['Faster', 'Faster', '+', 'options'],
    ['Pause', 'Pause', 'Pause', 'options'],
    ['End', 'End', 'End', 'options'],
    ['Again', 'Again', 'Again', 'answers'],
    ['Enough', 'Enough', 'Enough', 'answers'],
  ];

  const touchScreen = () => navigator.maxTouchPoints > 0 || matchMedia('(any-pointer: coarse)').matches;
  const panel = document.createElement('div');
  panel.id = 'touch';
  const groups = {};
  for (const name of ['moves', 'turns', 'options', 'answers']) {
    groups[name] = document.createElement('div');
    groups[name].className = 'touch-' + name;
    panel.appendChild(groups[name]);
  }

  const send = (command, down, finger, ms) => {
    if (Module.jwControl) Module.jwControl(command, down, finger, ms);
  };
  for (const [command, label, face, group] of Buttons) {
    const button = document.createElement('button');
    button.type = 'button';
    button.textContent = face;
    button.setAttribute('aria-label', label);
    button.dataset.command = command;
    // Each finger holds its own button, so several work at once; a held one repeats.
    const fingers = new Set();
    const letGo = (event) => {
      if (!fingers.delete(event.pointerId)) return;
      send(command, false, event.pointerId, event.timeStamp);
      if (!fingers.size) button.classList.remove('held');
    };
    button.addEventListener('pointerdown', (event) => {
      event.preventDefault();  // no focus, no emulated mouse, no text selection
      if (fingers.has(event.pointerId)) return;
      fingers.add(event.pointerId);
      button.classList.add('held');
      try { button.setPointerCapture(event.pointerId); } catch (e) {}
      send(command, true, event.pointerId, event.timeStamp);
    });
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
    ask('none');
  });
  // Keys typed into the field reach the game through the field alone.
  window.addEventListener('keydown', (event) => {
    if (event.target === field) event.stopPropagation();
  }, true);

  // What the game asks for decides what the panel shows.
  const ask = (what) => {
    panel.dataset.asking = what;
    if (what === 'text' && document.body.classList.contains('touch')) {
      sent = field.value = '';
      field.focus();
    }
  };
  Module.jwOnAsk = ask;
  ask('commands');

  // Swipes on the game's screen, beside the buttons: a finger drawn sideways moves the stick a
  // column for every step of the way, drawn down drops it a row for every step, and a short tap
  // turns it. Each is a press and a release of the button's command, so it types the same keys.
  const SwipeStep = 28, TapMoves = 10, TapMs = 300;
  const swipes = new Map();
  const stage = document.getElementById('stage');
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

  // No zoom, scroll, selection or menu from the fingers while playing.
  for (const target of [panel, stage]) {
    target.addEventListener('contextmenu', (event) => event.preventDefault());
  }
  const showPanel = () => document.body.classList.add('touch');
  if (touchScreen()) showPanel();
  window.addEventListener('touchstart', showPanel, {passive: true, once: true});

  stage.parentNode.insertBefore(panel, stage.nextSibling);
})();
