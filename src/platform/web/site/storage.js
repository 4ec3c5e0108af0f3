// The player's folder in the browser's storage, shared by every tab of the site.
//
// The files live in one IndexedDB database, in the layout emscripten's IDBFS uses (database
// named after the folder, version 21, store FILE_DATA, one {timestamp, mode, contents} value per
// path), so the tables that earlier versions of the page kept are read as they are. The game
// itself works on the folder in memory; this module reads it in at the start and writes each
// changed file out, one transaction per file, so that a picture too large for what is left of
// the quota never keeps the table from being kept.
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

  class PlayStorage {
    // FS: the program's file system; folder: the player's folder in it; say(line) shows a line
    // on the page, and unsay(line) takes it away unless another has replaced it.
    constructor(FS, folder, say, unsay) {
      this.FS = FS;
      this.folder = folder;
      this.say = say;
      this.unsay = unsay;
      this.db = null;
      this.known = new Map();  // path -> the timestamp (ms) of the version in storage
      this.turns = {};         // who -> {waiting: a request not granted yet, release}
      this.chain = Promise.resolve();
      this.writes = [];        // writes not settled yet
    }

    // Opens the database, reads the folder in and makes sure that the browser takes a write.
    // '' when storage works, else why not; the folder is there in memory either way.
    async open() {
      try {
        if (!globalThis.indexedDB) throw new Error('the browser gives this page no IndexedDB');
        const req = indexedDB.open(this.folder, DbVersion);
        req.onupgradeneeded = () => {
          const db = req.result;
          const store = db.objectStoreNames.contains(Store) ? req.transaction.objectStore(Store)
                                                            : db.createObjectStore(Store);
          if (!store.indexNames.contains('timestamp')) {
            store.createIndex('timestamp', 'timestamp', {unique: false});
          }
        };
        req.onblocked = () => {};  // the time limit tells it
        this.db = await within(StepMs, 'open its storage', request(req));
        await this.pull(true);
        // The folder's own entry, as IDBFS keeps it: a write that storage refuses shows here.
        const tx = this.db.transaction([Store], 'readwrite');
        tx.objectStore(Store).put({timestamp: new Date(), mode: this.FS.stat(this.folder).mode},
                                  this.folder);
        await within(StepMs, 'write to its storage', settled(tx));
        return '';
      } catch (err) {
        if (this.db) this.db.close();
        this.db = null;
        return reason(err);
      }
    }

    // The file at path, as it is now, is not written out: the site brings it every time.
    leaveOut(path) {
      this.known.set(path, this.FS.stat(path).mtime.getTime());
    }

    get kept() {
      return this.db !== null;
    }

    // Reads in the files whose stored version another tab changed since this one last saw it
    // (all of them at the start); a file this tab changed and could not write out stays as it
    // is unless another tab wrote a newer one.
    async pull(all = false) {
      if (!this.db) return;
      const tx = this.db.transaction([Store], 'readonly');
      const entries = [];
      const prefix = this.folder + '/';
      const cursor = tx.objectStore(Store).openCursor(IDBKeyRange.bound(prefix, prefix + '\uffff'));
      await within(StepMs, 'read its storage', new Promise((done, fail) => {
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
      const FS = this.FS;
      for (const [path, entry] of entries) {
        const stamp = entry.timestamp.getTime();
        if (!all && this.known.get(path) === stamp) continue;
        if (FS.isDir(entry.mode)) {
          FS.mkdirTree(path, entry.mode);
        } else if (FS.isFile(entry.mode)) {
          FS.mkdirTree(path.slice(0, path.lastIndexOf('/')));
          FS.writeFile(path, entry.contents);
          FS.chmod(path, entry.mode);
          FS.utime(path, stamp, stamp);
        } else {
          continue;
        }
        this.known.set(path, stamp);
      }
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

    // Writes out each file of the folder changed since storage last had it, each in its own
    // transaction; the answer maps the name of each file that could not be kept to why.
    async push() {
      const failures = new Map();
      if (!this.db) return failures;
      const FS = this.FS;
      for (const name of FS.readdir(this.folder)) {
        const path = this.folder + '/' + name;
        const stat = FS.stat(path);
        if (!FS.isFile(stat.mode)) continue;
        const stamp = stat.mtime.getTime();
        if (this.known.get(path) === stamp) continue;
        try {
          const tx = this.db.transaction([Store], 'readwrite');
          tx.objectStore(Store).put(
              {timestamp: new Date(stamp), mode: stat.mode, contents: FS.readFile(path)}, path);
          const write = settled(tx);
          this.writes.push(write.catch(() => {}));
          await within(StepMs, 'finish writing ' + name, write);
          this.known.set(path, stamp);
        } catch (err) {
          failures.set(name, reason(err));
        }
      }
      return failures;
    }

  }

  globalThis.JewelwellStorage = {PlayStorage};
})();
