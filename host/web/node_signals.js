// The node build's signals. The run is one call that never returns to
// node's event loop, so a signal handler of node's own would wait for the
// run's end, and without one node ends at once, the files unfinished. The
// program runs in a worker thread instead; this thread takes SIGTERM,
// SIGINT and SIGHUP and hands the first over in shared memory, where the
// program's pumps find it as the native program's find its handler's note.
var crawlersSignals = null;
(function () {
  const threads = require('worker_threads');
  if (!threads.isMainThread) {
    crawlersSignals = threads.workerData;
    return;
  }
  const shared = new Int32Array(new SharedArrayBuffer(4));
  const numbers = require('os').constants.signals;
  for (const name of ['SIGTERM', 'SIGINT', 'SIGHUP']) {
    process.on(name, function () { Atomics.compareExchange(shared, 0, 0, numbers[name]); });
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
