// The game's words for a screen reader, beside its screen: the program says what each part of
// the screen shows when it changes (the game's level, its pause and its end, the name dialog, the
// Top Ten, the again prompt and its answers), and the page puts them in a polite live region,
// each part in its place, the Top Ten and the answers as lists. The game as it stands (level,
// score, jewels) is kept where a reader finds it when asked, and as the screen's description,
// written at most once a second so that it never floods. None of it is seen on the page.
'use strict';

(() => {
  const Module = window.Module;
  const StandingEveryMs = 1000;
  // The screen's parts in the program's order (ScreenPart), each with the list it may hold.
  const Parts = [['play', null], ['name', null], ['top-ten', 'ol'], ['prompt', 'ul']];

  const region = document.createElement('div');
  region.id = 'words';
  region.className = 'for-readers';
  region.setAttribute('aria-live', 'polite');
  region.setAttribute('aria-atomic', 'false');
  const places = Parts.map(([name]) => {
    const place = document.createElement('div');
    place.dataset.part = name;
    region.appendChild(place);
    return place;
  });
  const standing = document.createElement('p');
  standing.id = 'standing';
  standing.className = 'for-readers';
  const stage = document.getElementById('stage');
  stage.appendChild(region);
  stage.appendChild(standing);
  document.getElementById('screen').setAttribute('aria-describedby', 'standing');

  // A part said again takes the place of what it said before; an empty heading clears it.
  Module.jwSayShown = (part, heading, items) => {
    const place = places[part];
    if (!place) return;
    const fresh = [];
    if (heading) {
      const line = document.createElement('p');
      line.textContent = heading;
      fresh.push(line);
      const kind = Parts[part][1];
      if (kind && items.length) {
        const list = document.createElement(kind);
        list.setAttribute('aria-label', heading);
        for (const item of items) {
          const entry = document.createElement('li');
          entry.textContent = item;
          list.appendChild(entry);
        }
        fresh.push(list);
      }
    }
    place.replaceChildren(...fresh);
  };

  let standingWanted = null, standingTimer = 0, standingAt = -Infinity;
  const writeStanding = () => {
    standingTimer = 0;
    standingAt = performance.now();
    standing.textContent = standingWanted;
  };
  Module.jwSayStanding = (words) => {
    standingWanted = words;
    if (standingTimer) return;
    const wait = standingAt + StandingEveryMs - performance.now();
    if (wait <= 0) writeStanding();
    else standingTimer = setTimeout(writeStanding, wait);
  };
})();
