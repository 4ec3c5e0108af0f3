// The background pictures the page hands the program: the five that come with the site, and the
// ones the player drops onto the page (a .pic file as it is, a PNG through png_drop.js), each
// put into the player's folder as the picture the slot box names.
'use strict';

(() => {
  const withBytes = (Module, bytes, use) => JewelwellHeap.withBytes(Module, bytes, use);

  // The pictures that come with the game are fetched from the site once the start screen shows
  // (a game or a replay waits for them); they are kept out of the browser's storage, where they
  // would take the table's room. One that cannot be fetched is made by the game's own generator
  // when the game starts.
  let brought = null;
  const bring = (Module) => {
    if (brought) return brought;
    const one = (n) => fetch('back' + n + '.pic')
        .then((response) => (response.ok ? response.arrayBuffer() : null))
        .then((bytes) => {
          if (!bytes) return;
          withBytes(Module, new Uint8Array(bytes), (at) => Module._jw_web_keep_picture(n, at, bytes.byteLength));
        })
        .catch(() => {});
    brought = Promise.all([1, 2, 3, 4, 5].map(one));
    return brought;
  };

  // Dropped pictures, once the game runs (page.started()): what became of each is said with
  // page.say. One dropped while the game starts goes in once its folder is open
  // (page.folderOpen).
  const takeDrops = (Module, page) => {
    const PlayFolder = '/play';
    const slotBox = document.getElementById('slot');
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
        page.say(name + ' replaced for this visit only: this browser keeps no files for the page.');
      } else if (failures.has(name)) {
        page.say(name + ' replaced for this visit only: ' + failures.get(name) + '.');
      } else {
        page.say(name + ' replaced: it shows when a game picks it.');
      }
      slotBox.value = String(slot % 5 + 1);
    };
    const dropPicture = async (file) => {
      if (!page.started()) return page.say('Start the game first: the picture goes into its folder.');
      await page.folderOpen;
      const slot = Number(slotBox.value);
      if (/\.pic$/i.test(file.name)) {
        const bytes = new Uint8Array(await file.slice(0, Module._jw_web_picture_bytes()).arrayBuffer());
        const problem = withBytes(Module, bytes, (ptr) => Module._jw_web_check_picture(ptr, bytes.length));
        if (problem) return page.say(file.name + ' cannot be used: ' + Module.UTF8ToString(problem) + '.');
        return installPicture(bytes, slot);
      }
      let picture;
      try {
        picture = await JewelwellPng.pictureFromPng(Module, file);
      } catch (e) {
        const why = e.message.startsWith(file.name + ': ') ? e.message.slice(file.name.length + 2) : e.message;
        return page.say(file.name + ' cannot be used: ' + why + '.');
      }
      return installPicture(picture, slot);
    };
    // One drop after the other: whatever a file holds, it never ends the game.
    let drops = Promise.resolve();
    const dropInTurn = (file) => {
      drops = drops.then(() => dropPicture(file)).catch((e) => {
        page.say(file.name + ' cannot be used: ' + ((e && e.message) || e) + '.');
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
  };

  globalThis.JewelwellPictures = {bring, takeDrops};
})();
