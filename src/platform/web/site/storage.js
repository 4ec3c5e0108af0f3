// The player's folder in the browser's storage, shared by every tab of the site.
//
// The files live in one IndexedDB database, in the layout emscripten's IDBFS uses (database
// named after the folder, version 21, store FILE_DATA, one {timestamp, mode, contents} value per
// path), so the tables that earlier versions of the page kept are read as they are. The game
// itself works on the folder in memory; this module reads it in at the start and writes each
// changed file out, one transaction per file, so that a picture too large for what is left of
// the quota never keeps the table from being kept.
//
// An entry that is not one this page writes (another program's, or one spoilt) is left out of
// the folder and left as it is in storage, and the player is told which: every other entry goes
// on being read and written. One that holds bytes is never written over unseen: the player is
// offered to save it as a download, and only then does it go (setAside). A newer version of the
// page that opens the database to change it is let in: this tab closes its connection and opens
// the database again.
//
// Every write happens under a Web Lock that every tab of the site takes: the tab that holds it
// first reads in what other tabs wrote since it last looked, then changes the folder, writes
// it out and lets the lock go. That is what the folder lock does for the native game. A write
// that the browser refuses or never answers is reported, not waited for: each step of the
// database has a time limit, and the lock is held until a write that went past it has settled,
// so that no late write can land over another tab's.
'use strict';

(() => {
  const DbVersion = 21, Store = 'FILE_DATA';
  const StepMs = 10000;  // the longest the page waits for one answer of the browser's storage
  const LockName = 'jewelwell-play-folder';
  // What the game needs of a file and a folder of its own: to read and write it, to go in.
  const FileRights = 0o600, FolderRights = 0o700;
  const SavedUrlMs = 60000;  // how long a saved file's bytes stay there for the download

  const reason = (err) => {
    if (!err) return 'no reason given';
    if (err.name === 'QuotaExceededError') return 'the browser\'s storage for this page is full';
    return err.message || err.name || String(err);
  };
  // The promise's value, or a failure once ms have passed without an answer.
  const within = (ms, what, promise) => new Promise((done, fail) => {
    const timer = setTimeout(() => fail(new Error(`the browser did not ${what} in ${ms / 1000} s`)), ms);
    promise.then((value) => {
      clearTimeout(timer);
      done(value);
    }, (err) => {
      clearTimeout(timer);
      fail(err);
    });
  });
  // A transaction's end: its completion, or the error that aborted it.
  const settled = (tx) => new Promise((done, fail) => {
    tx.oncomplete = () => done();
    tx.onabort = () => fail(tx.error || new Error('the browser gave up writing'));
    tx.onerror = (event) => event.preventDefault();  // the abort that follows tells it
  });
  const request = (req) => new Promise((done, fail) => {
    req.onsuccess = () => done(req.result);
    req.onerror = (event) => {
      event.preventDefault();
      fail(req.error);
    };
  });

  // Why a stored entry, at name within the folder, is not one this page writes; '' when it is.
  const entryProblem = (FS, name, entry) => {
    if (name.split('/').some((part) => part === '' || part === '.' || part === '..')) {
      return 'its name is no file name';
    }
    if (entry === null || typeof entry !== 'object') return 'it holds no file';
    const stamp = entry.timestamp;
    if (!(stamp instanceof Date) || !Number.isFinite(stamp.getTime())) return 'its time stamp is not a date';
    if (!Number.isInteger(entry.mode)) return 'it has no file mode';
    if (FS.isDir(entry.mode)) {
      return (entry.mode & FolderRights) === FolderRights ? '' : 'a folder the game may not use';
    }
    if (!FS.isFile(entry.mode)) return 'it is neither a file nor a folder';
    if ((entry.mode & FileRights) !== FileRights) return 'a file the game may not read and write';
    if (!(entry.contents instanceof Uint8Array)) return 'it holds no bytes';
    return '';
  };
  // The bytes an entry holds, whatever else is wrong with it; null when it holds none.
  const bytesOf = (entry) => {
    const contents = entry !== null && typeof entry === 'object' ? entry.contents : null;
    if (ArrayBuffer.isView(contents)) {
      return new Uint8Array(contents.buffer, contents.byteOffset, contents.byteLength);
    }
    return contents instanceof ArrayBuffer ? new Uint8Array(contents) : null;
  };
  const sameBytes = (a, b) => a.length === b.length && a.every((byte, i) => byte === b[i]);

  // Offers bytes to the player as a download named name.
  const saveAs = (name, bytes) => {
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([bytes], {type: 'application/octet-stream'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
    setTimeout(() => URL.revokeObjectURL(link.href), SavedUrlMs);
  };

  class PlayStorage {
    // FS: the program's file system; folder: the player's folder in it; say(line) shows a line
    // on the page, and unsay(line) takes it away unless another has replaced it; offer(line,
    // label, action) shows a line with a button that does action once. stepMs: the time limit
    // of each step of the database.
    constructor(FS, folder, say, unsay, {offer, stepMs = StepMs} = {}) {
      this.FS = FS;
      this.folder = folder;
      this.say = say;
      this.unsay = unsay;
      this.offer = offer || ((line) => say(line));
      this.stepMs = stepMs;
      this.db = null;
      this.reopening = null;   // while a newer version of the page has the database: its reopening
      this.lost = '';          // why storage stopped during the visit, once it has
      this.known = new Map();  // path -> the timestamp (ms) of the version in storage
      this.skipped = new Map();  // path -> {name, problem, entry}: entries left out and left as they are
      this.skippedLine = '';
      this.turns = {};         // who -> {waiting: a request not granted yet, release}
      this.chain = Promise.resolve();
      this.writes = [];        // writes not settled yet
    }

    // Opens the database, reads the folder in and makes sure that the browser takes a write.
    // '' when storage works, else why not; the folder is there in memory either way.
    async open() {
      try {
        if (!globalThis.indexedDB) throw new Error('the browser gives this page no IndexedDB');
        // A newer version of the page may have raised the database's version: it is opened as
        // it is then, as long as it keeps its files the same way.
        this.db = await this.connect(DbVersion).catch((err) => {
          if (err && err.name === 'VersionError') return this.connect();
          throw err;
        });
        await this.pull(true);
        // The folder's own entry, as IDBFS keeps it: a write that storage refuses shows here.
        const tx = this.db.transaction([Store], 'readwrite');
        tx.objectStore(Store).put({timestamp: new Date(), mode: this.FS.stat(this.folder).mode},
                                  this.folder);
        await within(this.stepMs, 'write to its storage', settled(tx));
        return '';
      } catch (err) {
        if (this.db) this.db.close();
        this.db = null;
        return reason(err);
      }
    }

    // The database at version (the one it has when none is given), with its store.
    async connect(version) {
      const req = version === undefined ? indexedDB.open(this.folder) : indexedDB.open(this.folder, version);
      req.onupgradeneeded = () => {
        const db = req.result;
        const store = db.objectStoreNames.contains(Store) ? req.transaction.objectStore(Store)
                                                          : db.createObjectStore(Store);
        if (!store.indexNames.contains('timestamp')) {
          store.createIndex('timestamp', 'timestamp', {unique: false});
        }
      };
      req.onblocked = () => {};  // the time limit tells it
      const db = await within(this.stepMs, 'open its storage', request(req));
      if (!db.objectStoreNames.contains(Store)) {
        db.close();
        throw new Error('a newer version of the page keeps its files another way; reload the page');
      }
      // Another version's open (or the browser's own closing) waits for no one: this tab lets
      // go and opens the database again.
      db.onversionchange = () => this.reconnect(db);
      db.onclose = () => this.reconnect(db);
      return db;
    }

    reconnect(db) {
      if (this.db !== db) return;
      db.close();
      this.db = null;
      this.reopening = this.connect().then((again) => {
        this.db = again;
      }, (err) => {
        this.lost = reason(err);
        this.say(`High scores can no longer be kept in this browser (${this.lost}); they last until the page is closed.`);
      }).then(() => {
        this.reopening = null;
      });
    }

    // The open database, once a reopening is over; null when there is none.
    async database() {
      while (this.reopening) await this.reopening;
      return this.db;
    }

    // The file at path, as it is now, is not written out: the site brings it every time.
    leaveOut(path) {
      this.known.set(path, this.FS.stat(path).mtime.getTime());
    }

    get kept() {
      return this.db !== null || this.reopening !== null;
    }

    // Reads in the files whose stored version another tab changed since this one last saw it
    // (all of them at the start); a file this tab changed and could not write out stays as it
    // is unless another tab wrote a newer one. An entry this page did not write is left out.
    async pull(all = false) {
      const db = await this.database();
      if (!db) return;
      const tx = db.transaction([Store], 'readonly');
      const entries = [];
      const prefix = this.folder + '/';
      const cursor = tx.objectStore(Store).openCursor(IDBKeyRange.bound(prefix, prefix + '\uffff'));
      await within(this.stepMs, 'read its storage', new Promise((done, fail) => {
        cursor.onerror = (event) => {
          event.preventDefault();
          fail(cursor.error);
        };
        cursor.onsuccess = () => {
          const c = cursor.result;
          if (!c) return done();
          entries.push([c.primaryKey, c.value]);
          c.continue();
        };
      }));
      const skipped = new Map();
      for (const [path, entry] of entries) {
        const name = path.slice(prefix.length);
        let problem = entryProblem(this.FS, name, entry);
        if (!problem) {
          try {
            this.take(path, entry, all);
          } catch (err) {
            problem = `the page cannot put it in the folder (${reason(err)})`;
          }
        }
        if (problem) skipped.set(path, {name, problem, entry});
      }
      this.noteSkipped(skipped);
    }

    // Puts a good entry into the folder in memory, unless it is the version there already.
    take(path, entry, all) {
      const FS = this.FS, stamp = entry.timestamp.getTime();
      if (!all && this.known.get(path) === stamp) return;
      if (FS.isDir(entry.mode)) {
        FS.mkdirTree(path, entry.mode);
      } else {
        FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
        FS.writeFile(path, entry.contents);
        FS.chmod(path, entry.mode);
        FS.utime(path, stamp, stamp);
      }
      this.known.set(path, stamp);
    }

    // Tells the player which entries are left out, when that changes.
    noteSkipped(skipped) {
      this.skipped = skipped;
      const list = Array.from(skipped.values(), ({name, problem}) => `${name} (${problem})`).join(', ');
      const line = list && `The browser's storage holds entries this page did not write; they are left ` +
                           `out of the game's folder and kept as they are: ${list}.`;
      if (line === this.skippedLine) return;
      if (this.skippedLine) this.unsay(this.skippedLine);
      this.skippedLine = line;
      if (line) this.say(line);
    }

    // Why the stored entry at path was left out, when it holds bytes that a write would
    // replace; '' otherwise.
    heldAside(path) {
      const skipped = this.skipped.get(path);
      return skipped && bytesOf(skipped.entry) ? skipped.problem : '';
    }

    // Takes the shared lock for who (the game, or the page's picture drop: each has its own
    // turn), waiting at most seconds; false when it was not had by then (the request stays, and
    // the next call goes on waiting for it), and the page shows waitingLine until it is. Once
    // had, the folder is read in again as other tabs left it.
    async lock(who, seconds, waitingLine) {
      const turn = this.turns[who] || (this.turns[who] = {waiting: null, release: null});
      if (turn.release) return true;
      if (!turn.waiting) turn.waiting = this.request();
      const release = await Promise.race([
        turn.waiting, new Promise((done) => setTimeout(() => done(null), seconds * 1000))]);
      if (!release) {
        this.say(waitingLine);
        return false;
      }
      this.unsay(waitingLine);
      turn.waiting = null;
      turn.release = release;
      try {
        await this.pull();
      } catch (err) {
        this.say(`What other tabs kept cannot be read from the browser's storage (${reason(err)})`);
      }
      return true;
    }

    // A request for the lock: the function that lets it go, once granted.
    request() {
      return new Promise((granted) => {
        const hold = () => new Promise((release) => granted(release));
        if (globalThis.navigator && navigator.locks) return navigator.locks.request(LockName, hold);
        // No Web Locks (a page outside a secure context): the turns of this tab alone.
        const before = this.chain;
        this.chain = before.then(hold);
      });
    }

    // Lets the lock go once every write made under it has settled.
    unlock(who) {
      const turn = this.turns[who];
      if (!turn || !turn.release) return;
      const release = turn.release, writes = this.writes;
      turn.release = null;
      this.writes = [];
      Promise.allSettled(writes).then(() => release());
    }

    // The program has ended: its lock goes, and so does a request for it once granted.
    abandon(who) {
      const turn = this.turns[who];
      if (!turn) return;
      if (turn.waiting) turn.waiting.then((release) => release());
      turn.waiting = null;
      this.unlock(who);
    }

    // One change to storage in a transaction of its own, within the time limit; the lock is
    // held until it has settled, even past that.
    async change(what, act) {
      const db = await this.database();
      if (!db) throw new Error(this.lost || 'the browser keeps no files for this page');
      const tx = db.transaction([Store], 'readwrite');
      act(tx.objectStore(Store));
      const write = settled(tx);
      this.writes.push(write.catch(() => {}));
      await within(this.stepMs, what, write);
    }

    // Writes out each file of the folder changed since storage last had it, each in its own
    // transaction; the answer maps the name of each file that could not be kept to why.
    async push() {
      const failures = new Map();
      if (!this.kept && !this.lost) return failures;
      const FS = this.FS;
      for (const name of FS.readdir(this.folder)) {
        const path = this.folder + '/' + name;
        const stat = FS.stat(path);
        if (!FS.isFile(stat.mode)) continue;
        const stamp = stat.mtime.getTime();
        if (this.known.get(path) === stamp) continue;
        const aside = this.heldAside(path);
        if (aside) {
          failures.set(name, `the browser's storage holds another ${name}, which this page did not ` +
                             `write (${aside}); it stays there until it is saved`);
          continue;
        }
        try {
          await this.change('finish writing ' + name, (store) => store.put(
              {timestamp: new Date(stamp), mode: stat.mode, contents: FS.readFile(path)}, path));
          this.known.set(path, stamp);
        } catch (err) {
          failures.set(name, reason(err));
        }
      }
      return failures;
    }

    // The bytes the player is offered for the file at path: its stored entry's when that was
    // left out, else the folder's; null when neither is there.
    asideBytes(path) {
      const skipped = this.skipped.get(path);
      if (skipped) return bytesOf(skipped.entry);
      try {
        return this.FS.readFile(path);
      } catch (e) {
        return null;
      }
    }

    // Offers the file at path, which the game cannot use for why, to the player: one tap saves
    // it as a download and then lets it go, so that the game starts that file anew.
    offerAside(path, why) {
      const name = path.slice(this.folder.length + 1), bytes = this.asideBytes(path);
      if (!bytes) return;
      this.offer(`${name} cannot be used: ${why}. Save it, and the game starts a new one.`,
                 `Save ${name} and start a new one`, () => this.setAside(path, bytes));
    }

    // Saves the bytes offered for path as a download, then lets them go from storage and from
    // the folder, under the lock; what another tab changed meanwhile is left alone.
    async setAside(path, offered) {
      const name = path.slice(this.folder.length + 1);
      const waiting = `Another tab is writing the player's folder; ${name} is saved when it is done.`;
      while (!(await this.lock('aside', 5, waiting)));
      try {
        const stored = this.skipped.has(path), bytes = this.asideBytes(path);
        if (!bytes || !sameBytes(bytes, offered)) {
          this.say(`${name} was changed meanwhile (another tab), so it was not removed; reload the page to see it.`);
          return;
        }
        saveAs(name, bytes);
        if (this.kept || this.lost) await this.change('remove ' + name, (store) => store.delete(path));
        this.known.delete(path);
        this.skipped.delete(path);
        // A file the game wrote in this visit, over the stored entry it could not write over, is
        // written out now; one the game cannot use goes.
        if (!stored) this.FS.unlink(path);
        const failures = await this.push();
        this.say(failures.has(name) ? `${name} is saved among your downloads; the new one is kept for this visit only (${failures.get(name)}).`
                                    : `${name} is saved among your downloads; the game starts a new one.`);
      } catch (err) {
        this.say(`${name} is saved among your downloads, but the browser's storage still holds it (${reason(err)}).`);
      } finally {
        this.unlock('aside');
      }
    }
  }

  globalThis.JewelwellStorage = {PlayStorage};
})();
