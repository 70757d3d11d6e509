'use strict';
// The web page around the program: the canvas it draws on, the keys it reads,
// the command line it gets from the query, and a new run after one ended.
// The program's front end (web_front_end.cpp) calls the methods of the
// object each run gets as Module.crawlersWebPage.

const crawlersWebPage = (() => {
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const restartButton = document.getElementById('restart');
  const fullscreenButton = document.getElementById('fullscreen');
  const message = document.getElementById('message');

  // The query as a command line: ?count=300&speed=max is `--speed=max 300`;
  // a name without a value is a flag (?help is --help).
  function commandLine(search) {
    const options = [];
    const tail = [];
    for (const [name, value] of new URLSearchParams(search)) {
      if (name === 'count') tail.push(value);
      else if (value === '') options.push('--' + name);
      else options.push('--' + name + '=' + value);
    }
    return tail.length ? options.concat(['--'], tail) : options;
  }

  let keys = [];
  let running = false;
  let sizeChanged = true;
  let image = null;

  // The canvas keeps one pixel for each device pixel of its box.
  function fitCanvas(width, height) {
    if (width <= 0 || height <= 0 || (canvas.width === width && canvas.height === height)) return;
    canvas.width = width;
    canvas.height = height;
    sizeChanged = true;
  }
  const resizeObserver = new ResizeObserver((entries) => {
    for (const entry of entries) {
      const box = entry.devicePixelContentBoxSize && entry.devicePixelContentBoxSize[0];
      if (box) fitCanvas(box.inlineSize, box.blockSize);
      else fitCanvas(Math.round(entry.contentRect.width * devicePixelRatio),
                     Math.round(entry.contentRect.height * devicePixelRatio));
    }
  });
  try {
    resizeObserver.observe(canvas, { box: 'device-pixel-content-box' });
  } catch (e) {
    resizeObserver.observe(canvas);
  }
  fitCanvas(Math.round(canvas.clientWidth * devicePixelRatio), Math.round(canvas.clientHeight * devicePixelRatio));

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch(() => {});
  }

  window.addEventListener('keydown', (event) => {
    if (!running || event.target instanceof HTMLButtonElement) return;
    event.preventDefault();
    keys.push({
      code: event.code, key: event.key, shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey,
      capsLock: event.getModifierState('CapsLock'), repeat: event.repeat,
    });
  });
  fullscreenButton.addEventListener('click', () => {
    toggleFullscreen();
    canvas.focus();
  });

  // A message posted to ourselves comes back as soon as the browser has
  // painted and run what was waiting: a far cheaper yield than a timeout.
  const channel = new MessageChannel();
  let wake = null;
  channel.port1.onmessage = () => {
    const resume = wake;
    wake = null;
    if (resume) resume();
  };

  const forProgram = {
    takeKey: () => keys.shift() || null,
    canvasSize() {
      const changed = sizeChanged;
      sizeChanged = false;
      return { width: canvas.width, height: canvas.height, changed };
    },
    clear() {
      context.fillStyle = '#000';
      context.fillRect(0, 0, canvas.width, canvas.height);
    },
    putPixels(heap, pointer, width, height, x, y, areaX, areaY, areaWidth, areaHeight) {
      // A view of the module's memory; made again when the memory grew.
      if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== pointer ||
          image.width !== width || image.height !== height) {
        image = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, width * height * 4), width, height);
      }
      context.putImageData(image, x, y, areaX, areaY, areaWidth, areaHeight);
    },
    toggleFullscreen,
    // A hidden web page gets the browser's throttled timers instead: flat out
    // in a background tab would only burn power.
    yieldToBrowser: () => new Promise((resume) => {
      if (document.hidden) {
        setTimeout(resume, 0);
        return;
      }
      wake = resume;
      channel.port2.postMessage(0);
    }),
    started() {
      document.body.dataset.state = 'running';
    },
    ended,
    frame(frame) {
      document.body.dataset.frame = String(frame);
    },
  };

  function show(text, isError) {
    message.textContent += text + '\n';
    if (isError) message.classList.add('error');
  }

  function ended(code) {
    running = false;
    keys = [];
    const ran = document.body.dataset.state === 'running';
    document.body.dataset.state = ran ? 'ended' : 'refused';
    document.body.dataset.exitCode = String(code);
    restartButton.hidden = !ran;
    if (ran) restartButton.focus();
  }

  function run(createCrawlers) {
    message.textContent = '';
    message.classList.remove('error');
    restartButton.hidden = true;
    keys = [];
    image = null;
    sizeChanged = true;
    running = true;
    document.body.dataset.state = 'starting';
    document.body.dataset.frame = '0';
    canvas.focus();
    createCrawlers({
      arguments: commandLine(location.search),
      crawlersWebPage: forProgram,
      // The console's text is on the canvas too; --help and --version are not.
      print: (text) => (document.body.dataset.state === 'running' ? console.log(text) : show(text, false)),
      printErr: (text) => show(text, true),
      onAbort: (what) => {
        show('crawlers: stopped: ' + what, true);
        ended(255);
      },
    }).catch((error) => {
      show('crawlers: cannot start: ' + error, true);
      ended(255);
    });
  }

  return {
    commandLine,
    start(createCrawlers) {
      restartButton.addEventListener('click', () => run(createCrawlers));
      run(createCrawlers);
    },
  };
})();
