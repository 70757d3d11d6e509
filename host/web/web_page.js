'use strict';
// The web page around the program: the canvas it draws on, the keys it reads,
// the settings it gets from the address, the controls, and new runs. The
// program's front end (web_front_end.cpp) calls the methods of the object
// each run gets as Module.crawlersWebPage.

const crawlersWebPage = (() => {
  const byId = (id) => document.getElementById(id);
  const stage = byId('stage');
  const canvas = byId('screen');
  const context = canvas.getContext('2d', { alpha: false });
  const controls = byId('controls');
  const message = byId('message');
  const buttons = {
    end: byId('end'), pause: byId('pause'), restart: byId('restart'), fullscreen: byId('fullscreen'),
    copy: byId('copy'), help: byId('help-open'),
  };
  const settingsForm = byId('settings');
  const fields = { count: byId('count'), colours: byId('colours'), aspect: byId('aspect'), speed: byId('speed') };
  const DEFAULTS = { count: '', colours: '16', aspect: '4:3', speed: 'normal' };
  const helpDialog = byId('help');

  // The query's settings in order. A '+' is a '+' (CTRL+S in a key
  // script), not the space forms make of it; no setting takes a space.
  function settingsOf(search) {
    const params = new URLSearchParams();
    for (const part of search.replace(/^\?/, '').split('&')) {
      if (part === '') continue;
      const eq = part.indexOf('=');
      const decode = (text) => {
        try {
          return decodeURIComponent(text);
        } catch (e) {
          return text;
        }
      };
      params.append(decode(eq < 0 ? part : part.slice(0, eq)), eq < 0 ? '' : decode(part.slice(eq + 1)));
    }
    return params;
  }

  // The query as the program's arguments: name=value pairs as the address
  // has them (a name alone is "name"); the program reads them as its
  // command line.
  function commandLine(search) {
    const pairs = [];
    for (const [name, value] of settingsOf(search)) pairs.push(value === '' ? name : name + '=' + value);
    return pairs;
  }

  // The address for settings: the form's first, then the rest as they were.
  // ':', ',' and '+' read better as they are and need no escape here.
  const ORDER = ['count', 'speed', 'colours', 'colors', 'aspect', 'clock', 'keys'];
  function queryOf(params) {
    const names = [...new Set([...ORDER.filter((n) => params.has(n)), ...params.keys()])];
    const parts = [];
    for (const name of names) {
      for (const value of params.getAll(name)) {
        const text = encodeURIComponent(value).replace(/%3A/gi, ':').replace(/%2C/gi, ',').replace(/%2B/gi, '+');
        parts.push(value === '' ? encodeURIComponent(name) : encodeURIComponent(name) + '=' + text);
      }
    }
    return parts.length ? '?' + parts.join('&') : '';
  }

  // The seed is the clock the run starts at: with it in the address a link
  // gives the same run again.
  function clockNow() {
    const now = new Date();
    const two = (n) => String(n).padStart(2, '0');
    return two(now.getHours()) + ':' + two(now.getMinutes()) + ':' + two(now.getSeconds()) + '.' +
      two(Math.floor(now.getMilliseconds() / 10));
  }

  function showSettings(params) {
    for (const [name, field] of Object.entries(fields)) {
      let value = params.get(name);
      if (name === 'colours' && value === null) value = params.get('colors');
      if (value === null) value = DEFAULTS[name];
      if (field.tagName === 'SELECT' && ![...field.options].some((o) => o.value === value)) {
        field.add(new Option(value, value));  // a factor or a value the program will judge
      }
      field.value = value;
    }
  }

  // The form's settings, with the clock and the key script the address has:
  // a run the page starts itself carries nothing else (not ?help, not a
  // name the program refused).
  function settingsFromForm(params) {
    const next = new URLSearchParams();
    for (const name of ['clock', 'keys']) {
      if (params.has(name)) next.set(name, params.get(name));
    }
    for (const [name, field] of Object.entries(fields)) {
      const value = field.value.trim();
      if (value === DEFAULTS[name]) next.delete(name);
      else next.set(name, value);
    }
    return next;
  }

  // The canvas keeps one pixel for each device pixel of its box.
  let sizeChanged = true;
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

  // A message posted to ourselves comes back as soon as the browser has
  // painted and run what was waiting: a far cheaper yield than a timeout.
  const channel = new MessageChannel();
  let wake = null;
  channel.port1.onmessage = () => {
    const resume = wake;
    wake = null;
    if (resume) resume();
  };
  const never = new Promise(() => {});

  // The run in progress. A run that a new one replaced is left waiting
  // forever at its next yield, and goes with its instance.
  let current = null;

  function keyOf(event) {
    return {
      code: event.code, key: event.key, shift: event.shiftKey, ctrl: event.ctrlKey, alt: event.altKey,
      capsLock: event.getModifierState('CapsLock'), repeat: event.repeat,
    };
  }
  const SPACE = { code: 'Space', key: ' ', shift: false, ctrl: false, alt: false, capsLock: false, repeat: false };
  const CTRL_S = { ...SPACE, code: 'KeyS', key: 's', ctrl: true };

  function press(key) {
    if (current && current.running) current.keys.push(key);
  }

  function show(text, isError) {
    message.textContent += text + '\n';
    if (isError) message.classList.add('error');
  }

  function setRunning(running) {
    buttons.end.disabled = !running;
    buttons.pause.disabled = !running;
  }

  function newSession() {
    const session = { keys: [], running: true, live: true, image: null };
    const live = (f) => (...args) => (session.live ? f(...args) : undefined);
    session.forProgram = {
      takeKey: () => (session.live && session.keys.shift()) || null,
      canvasSize() {
        const changed = sizeChanged;
        if (session.live) sizeChanged = false;
        return { width: canvas.width, height: canvas.height, changed };
      },
      clear: live(() => {
        context.fillStyle = '#000';
        context.fillRect(0, 0, canvas.width, canvas.height);
      }),
      putPixels: live((heap, pointer, width, height, x, y, areaX, areaY, areaWidth, areaHeight) => {
        // A view of the module's memory; made again when the memory grew.
        const image = session.image;
        if (!image || image.data.buffer !== heap.buffer || image.data.byteOffset !== pointer ||
            image.width !== width || image.height !== height) {
          session.image = new ImageData(new Uint8ClampedArray(heap.buffer, pointer, width * height * 4), width, height);
        }
        context.putImageData(session.image, x, y, areaX, areaY, areaWidth, areaHeight);
      }),
      toggleFullscreen: live(toggleFullscreen),
      // A hidden web page gets the browser's throttled timers instead: flat out
      // in a background tab would only burn power.
      yieldToBrowser: () => (!session.live ? never : new Promise((resume) => {
        if (document.hidden) {
          setTimeout(resume, 0);
          return;
        }
        wake = resume;
        channel.port2.postMessage(0);
      })),
      sleep: (ms) => (!session.live ? never : new Promise((resume) => setTimeout(resume, ms))),
      started: live(() => {
        document.body.dataset.state = 'running';
      }),
      ended: live((code) => ended(session, code)),
      frame: live((frame) => {
        document.body.dataset.frame = String(frame);
      }),
    };
    return session;
  }

  function ended(session, code) {
    session.running = false;
    session.keys = [];
    const ran = document.body.dataset.state === 'running';
    document.body.dataset.state = ran ? 'ended' : (code === 0 ? 'done' : 'refused');
    document.body.dataset.exitCode = String(code);
    setRunning(false);
    if (ran && (document.activeElement === canvas || document.activeElement === document.body)) {
      buttons.restart.focus();
    }
  }

  let createModule = null;
  // The one-file web page carries the wasm with it (crawlersWasmBinary); the
  // served web page fetches crawlers.wasm.
  const create = (options) => createModule(typeof crawlersWasmBinary === 'undefined' ? options
    : { ...options, wasmBinary: crawlersWasmBinary });

  // A new run of what the address says. `focusCanvas`: the keys go to the
  // picture (a control keeps them when it started the run).
  function run(focusCanvas) {
    if (current) current.live = false;
    const session = newSession();
    current = session;
    message.textContent = '';
    message.classList.remove('error');
    sizeChanged = true;
    document.body.dataset.state = 'starting';
    document.body.dataset.frame = '0';
    document.body.dataset.exitCode = '';
    setRunning(true);
    if (focusCanvas) canvas.focus();
    create({
      arguments: commandLine(location.search),
      crawlersWebPage: session.forProgram,
      // The console's text is on the canvas too; the web page's help is not.
      print: (text) => {
        if (!session.live) return;
        if (document.body.dataset.state === 'running') console.log(text);
        else show(text, false);
      },
      printErr: (text) => session.live && show(text, true),
      onAbort: (what) => {
        if (!session.live) return;
        show('crawlers: stopped: ' + what, true);
        ended(session, 255);
      },
    }).catch((error) => {
      if (!session.live) return;
      show('crawlers: cannot start: ' + error, true);
      ended(session, 255);
    });
  }

  // Settings into the address, then a run of them.
  function runWith(params, focusCanvas) {
    history.replaceState(history.state, '', location.pathname + queryOf(params) + location.hash);
    showSettings(params);
    run(focusCanvas);
  }

  function currentParams() {
    return settingsOf(location.search);
  }

  // The program's own text for ?help, once, for the help panel.
  let helpFilled = false;
  function fillHelp() {
    if (helpFilled) return;
    helpFilled = true;
    const lines = [];
    create({
      arguments: ['help'],
      crawlersWebPage: { ended() {} },
      print: (text) => lines.push(text),
      printErr: () => {},
    }).then(() => {
      byId('help-settings').textContent = lines.join('\n');
    }).catch(() => {});
  }

  function copyLink() {
    const link = location.href;
    // Said on the button: a line below would move the picture.
    const done = () => {
      buttons.copy.textContent = 'Link copied';
      setTimeout(() => {
        buttons.copy.textContent = 'Copy link';
      }, 2000);
    };
    const fallback = () => {
      const field = document.createElement('textarea');
      field.value = link;
      document.body.append(field);
      field.select();
      const copied = document.execCommand('copy');
      field.remove();
      if (copied) done();
      else show('Copy this link: ' + link, false);
    };
    if (navigator.clipboard && window.isSecureContext) navigator.clipboard.writeText(link).then(done, fallback);
    else fallback();
  }

  function isControl(target) {
    return target instanceof Element && (controls.contains(target) || helpDialog.contains(target));
  }

  // Keys on the picture (or nowhere in particular) are the program's while
  // it runs, Tab included; on a control they are the control's, and Escape
  // there hands them back to the picture.
  window.addEventListener('keydown', (event) => {
    if (isControl(event.target)) {
      if (event.key === 'Escape' && !helpDialog.open) {
        event.preventDefault();
        canvas.focus();
      }
      return;
    }
    if (current && current.running) {
      event.preventDefault();
      current.keys.push(keyOf(event));
    } else if (event.key === 'Escape') {
      event.preventDefault();
      buttons.restart.focus();
    }
  });
  // A touch on the picture is a key.
  canvas.addEventListener('pointerdown', (event) => {
    if (event.pointerType === 'mouse') return;
    event.preventDefault();
    canvas.focus();
    press(SPACE);
  });

  buttons.end.addEventListener('click', () => press(SPACE));
  buttons.pause.addEventListener('click', () => press(CTRL_S));
  buttons.restart.addEventListener('click', () => {
    const params = settingsFromForm(currentParams());
    params.set('clock', clockNow());
    runWith(params, true);
  });
  buttons.fullscreen.addEventListener('click', () => {
    toggleFullscreen();
    canvas.focus();
  });
  buttons.copy.addEventListener('click', copyLink);
  buttons.help.addEventListener('click', () => {
    fillHelp();
    helpDialog.showModal();
  });
  // A changed setting starts a run of it (Enter in the count, or leaving it).
  function applySettings() {
    const next = settingsFromForm(currentParams());
    if (queryOf(next) === location.search && current && current.running) return;
    runWith(next, false);
  }
  settingsForm.addEventListener('submit', (event) => {
    event.preventDefault();
    applySettings();
  });
  settingsForm.addEventListener('change', applySettings);

  return {
    commandLine,
    start(createCrawlers) {
      createModule = createCrawlers;
      // Installed, and the web page's files kept for offline use; a web page
      // opened from a file has neither.
      if ('serviceWorker' in navigator && location.protocol.startsWith('http')) {
        navigator.serviceWorker.register('sw.js').catch(() => {});
      }
      const params = currentParams();
      if (!params.has('clock') && !params.has('help')) params.set('clock', clockNow());
      runWith(params, true);
    },
  };
})();
