// The node build's signals. The run is one call that never returns to
// node's event loop, so a signal handler of node's own would wait for the
// run's end, and without one node ends at once, the files unfinished. The
// program runs in a worker thread instead; this thread takes SIGTERM,
// SIGINT and SIGHUP and hands the first over in shared memory, where the
// program's pumps find it as the native program's find its handler's note.
// As the native program's handler does, this thread ends the process
// itself when a second signal comes (a hang-up again is not one) or the
// program has not ended within the grace period: the temporary files the
// run has open, of which the worker tells it, are removed, and the first
// signal ends the process. The worker may be stuck in a write or an open
// that never returns (a FIFO no one reads): node's own exit would wait for
// it, the signal's default action does not.
var crawlersSignals = null;
var crawlersNoteTemporary = null;
(function () {
  const threads = require('worker_threads');
  // SIGNAL_GRACE_SECONDS, and the temporary files output_file.cpp keeps
  // track of for its own emergency step: as many, of as many bytes.
  const GRACE_MS = 2000;
  const SLOTS = 8;
  const PATH_BYTES = 4096;
  // [0] the first signal, [1] 1 once the program has ended, [2 + i] the
  // length of slot i's path, 0 when free; then each slot's device and inode
  // (BigInt64), then the paths.
  const IDS = 8 * Math.ceil((2 + SLOTS) / 2);
  const PATHS = IDS + SLOTS * 16;
  const shared = threads.isMainThread ? new SharedArrayBuffer(PATHS + SLOTS * PATH_BYTES) : threads.workerData;
  const words = new Int32Array(shared, 0, 2 + SLOTS);
  const ids = new BigInt64Array(shared, IDS, SLOTS * 2);
  const paths = new Uint8Array(shared, PATHS, SLOTS * PATH_BYTES);
  const fs = require('fs');
  if (!threads.isMainThread) {
    crawlersSignals = words;
    // A temporary file made (its path's bytes) or gone (null).
    crawlersNoteTemporary = function (slot, path) {
      Atomics.store(words, 2 + slot, 0);
      if (!path || path.length > PATH_BYTES) return;
      try {
        const made = fs.lstatSync(Buffer.from(path), {bigint: true});
        ids[2 * slot] = made.dev;
        ids[2 * slot + 1] = made.ino;
      } catch (e) {
        return;
      }
      paths.set(path, slot * PATH_BYTES);
      Atomics.store(words, 2 + slot, path.length);
    };
    return;
  }
  // Only a file still known by its device and inode: a name someone else
  // put there since is theirs.
  function removeTemporaries() {
    for (let slot = 0; slot < SLOTS; ++slot) {
      const length = Atomics.load(words, 2 + slot);
      if (length === 0) continue;
      const path = Buffer.from(paths.slice(slot * PATH_BYTES, slot * PATH_BYTES + length));
      try {
        const now = fs.lstatSync(path, {bigint: true});
        if (now.dev === ids[2 * slot] && now.ino === ids[2 * slot + 1]) fs.unlinkSync(path);
      } catch (e) {
        // gone already
      }
    }
  }
  const numbers = require('os').constants.signals;
  const names = ['SIGTERM', 'SIGINT', 'SIGHUP'];
  function endNow(first) {
    removeTemporaries();
    const name = names.find(function (n) { return numbers[n] === first; });
    // Without a listener node gives the signal its default action back.
    process.removeAllListeners(name);
    process.kill(process.pid, name);
  }
  for (const name of names) {
    process.on(name, function () {
      const first = Atomics.compareExchange(words, 0, 0, numbers[name]);
      if (first === 0) {
        setTimeout(function () {
          if (Atomics.load(words, 1) === 0) endNow(numbers[name]);
        }, GRACE_MS).unref();
        return;
      }
      // One hang-up often comes twice (the terminal's end, the shell
      // passing it on): still one request.
      if (!(name === 'SIGHUP' && first === numbers.SIGHUP)) endNow(first);
    });
  }
  const worker = new threads.Worker(__filename, {argv: process.argv.slice(2), workerData: shared});
  worker.on('exit', function (status) { process.exit(status); });
  worker.on('error', function (error) {
    process.stderr.write('crawlers: ' + error + '\n');
    process.exit(1);
  });
  // This thread's copy of the module only loads.
  globalThis.crawlersMainThread = true;
})();
var Module = globalThis.crawlersMainThread ? {noInitialRun: true} : {};
