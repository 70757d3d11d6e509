'use strict';
// The web page in a real browser: Debian's chromium, headless, driven through
// puppeteer-core. Serves the browser build from 127.0.0.1 and compares what
// the canvas shows with the native program's screenshots and messages; the
// page's controls, touch, keyboard focus, messages, installing, offline
// use, the one-file page and the files' size.
//
// Usage: node web_page_test.js NATIVE_BINARY WEB_DIR

const { execFileSync, spawnSync } = require('child_process');
const zlib = require('zlib');
const fs = require('fs');
const os = require('os');
const path = require('path');
const { PNG } = require('pngjs');
const { serve } = require('./serve');
const puppeteer = require('puppeteer-core');

const [nativeBinary, webDir] = process.argv.slice(2);
const CHROMIUM = process.env.CRAWLERS_CHROMIUM || '/usr/bin/chromium';
const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'crawlers-page-'));

// The native program, headless: its stderr and exit status.
function runNative(args) {
  const result = spawnSync(nativeBinary, ['--display=headless', ...args], { encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
  return { status: result.status, stderr: result.stderr };
}

// The native program's screenshot of a run, as RGBA bytes.
function nativePicture(args) {
  const file = path.join(scratch, 'native.png');
  execFileSync(nativeBinary, ['--display=headless', '--screenshot=' + file, ...args], { stdio: 'ignore' });
  const png = PNG.sync.read(fs.readFileSync(file));
  return { width: png.width, height: png.height, data: png.data };
}

let browser;
let base;

// Room for the picture 1:1 beside the header and the controls.
const DESKTOP = { width: 1000, height: 800 };

async function openPage(query, viewport = DESKTOP, at = base + '/index.html') {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.goto(at + query);
  return page;
}

const state = (page) => page.evaluate(() => ({
  state: document.body.dataset.state,
  frame: Number(document.body.dataset.frame),
  exitCode: document.body.dataset.exitCode,
  message: document.getElementById('message').textContent,
  query: location.search,
  focused: document.activeElement.id,
  endEnabled: !document.getElementById('end').disabled,
}));

const settingsOf = (query) => Object.fromEntries(new URLSearchParams(query.replace(/\+/g, '%2B')));

const waitFor = (page, test, timeout = 10000, ...args) => page.waitForFunction(test, { timeout, polling: 20 }, ...args);
const waitForFrame = (page, frame) => waitFor(page, (f) => Number(document.body.dataset.frame) >= f, 15000, frame)
  .catch(() => { throw new Error('frame ' + frame + ' not reached'); });

// The canvas's pixels in a rectangle, RGBA.
async function canvasPixels(page, x, y, width, height) {
  const encoded = await page.evaluate((x, y, width, height) => {
    const data = document.getElementById('screen').getContext('2d').getImageData(x, y, width, height).data;
    let text = '';
    for (let i = 0; i < data.length; i += 8192) text += String.fromCharCode.apply(null, data.subarray(i, i + 8192));
    return btoa(text);
  }, x, y, width, height);
  return Buffer.from(encoded, 'base64');
}

async function canvasSize(page) {
  return page.evaluate(() => ({ width: document.getElementById('screen').width, height: document.getElementById('screen').height }));
}

// The colours on the canvas (other than black) and how many pixels show one.
async function canvasColours(page) {
  const { width, height } = await canvasSize(page);
  const data = await canvasPixels(page, 0, 0, width, height);
  const colours = new Set();
  let lit = 0;
  for (let i = 0; i < data.length; i += 4) {
    const rgb = (data[i] << 16) | (data[i + 1] << 8) | data[i + 2];
    if (rgb !== 0) {
      colours.add(rgb);
      lit++;
    }
  }
  return { colours, litShare: lit / (width * height) };
}

// With square pixels and a canvas between 1x and 2x the picture, the web page
// shows the picture 1:1, centred.
async function pictureOnCanvas(page) {
  const { width, height } = await canvasSize(page);
  const x = Math.floor((width - 640) / 2);
  const y = Math.floor((height - 400) / 2);
  return canvasPixels(page, x, y, 640, 400);
}

function differingPixels(rgba, native) {
  let differing = 0;
  for (let i = 0; i < native.data.length; i += 4) {
    if (rgba[i] !== native.data[i] || rgba[i + 1] !== native.data[i + 1] || rgba[i + 2] !== native.data[i + 2]) differing++;
  }
  return differing;
}

function check(condition, what) {
  if (!condition) throw new Error(what);
}

const tests = {
  async 'the canvas shows the native program\'s picture, pixel for pixel (count, clock and colours from the query)'() {
    const cases = [
      ['?aspect=square&clock=12:34:56.50&count=3&keys=100:CTRL%2BS', ['--clock=12:34:56.50', '--keys=100:CTRL+S', '3']],
      ['?aspect=square&clock=21:09:08.07&colours=8&count=20&keys=60:CTRL%2BS',
        ['--clock=21:09:08.07', '--colours=8', '--keys=60:CTRL+S', '20']],
    ];
    for (const [query, args] of cases) {
      const page = await openPage(query);
      // CTRL+S holds the picture still at the scripted frame.
      const frame = Number(/keys=(\d+)/.exec(query)[1]);
      await waitForFrame(page, frame);
      const native = nativePicture(args);
      let differing = differingPixels(await pictureOnCanvas(page), native);
      // The web page may show the picture a frame late; the next yield catches up.
      for (let tries = 0; differing !== 0 && tries < 50; tries++) {
        await new Promise((resolve) => setTimeout(resolve, 20));
        differing = differingPixels(await pictureOnCanvas(page), native);
      }
      check(differing === 0, query + ': ' + differing + ' pixels differ from the native screenshot');
      await page.close();
    }
    // The query's values matter: other ones give another picture.
    const other = nativePicture(['--clock=12:34:56.50', '--keys=100:CTRL+S', '8']);
    check(other.data.compare(nativePicture(cases[0][1]).data) !== 0, 'the count changed nothing natively');
  },

  async 'crawlers in colour at the normal pace, 4:3, and a key ends the run with a black canvas and a new-run button below it'() {
    const page = await openPage('?clock=01:02:03.04');
    await waitForFrame(page, 60);
    const { colours } = await canvasColours(page);
    check(colours.size >= 4, 'only ' + colours.size + ' colours on the canvas');
    await page.screenshot({ path: path.join(scratch, 'running.png') });
    await page.keyboard.press('KeyA');
    await waitFor(page, () => document.body.dataset.state === 'ended');
    const ended = await state(page);
    check(ended.exitCode === '0', 'exit status ' + ended.exitCode);
    check(ended.focused === 'restart' && !ended.endEnabled, 'after the run: focus on ' + ended.focused);
    // Black but for the text cursor the machine shows again (white, and
    // greys at its edges where the canvas is no whole multiple).
    const after = await canvasColours(page);
    const greys = [...after.colours].every((c) => (c >> 16) === (c & 0xff) && ((c >> 8) & 0xff) === (c & 0xff));
    check(after.litShare < 0.005 && greys, 'the canvas is not black: ' + after.colours.size + ' colours');
    const placement = await page.evaluate(() => {
      const canvas = document.getElementById('screen').getBoundingClientRect();
      const button = document.getElementById('restart').getBoundingClientRect();
      return { canvasBottom: canvas.bottom, buttonTop: button.top, focused: document.activeElement.id };
    });
    check(placement.buttonTop >= placement.canvasBottom, 'the button is over the canvas');
    await page.screenshot({ path: path.join(scratch, 'ended.png') });
    // A new run, ended by STOP (Pause).
    await page.click('#restart');
    await waitFor(page, () => document.body.dataset.state === 'running' && Number(document.body.dataset.frame) >= 5);
    check((await state(page)).endEnabled, 'no End run during the run');
    await page.keyboard.press('Pause');
    await waitFor(page, () => document.body.dataset.state === 'ended');
    check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await page.close();
  },

  async 'flat out at speed=max, the page still takes a key (F12 is STOP)'() {
    const page = await openPage('?speed=max&clock=05:06:07.08');
    await waitForFrame(page, 2000);
    const first = await state(page);
    const startedMs = Date.now();
    await waitForFrame(page, first.frame + 2000);
    const rate = (Number((await state(page)).frame) - first.frame) / ((Date.now() - startedMs) / 1000);
    console.log('# speed=max: about ' + Math.round(rate) + ' frames a second');
    await page.keyboard.press('F12');
    await waitFor(page, () => document.body.dataset.state === 'ended', 5000);
    await page.close();
  },

  async 'a bad query value is named as the address has it, with the values it takes, and nothing runs'() {
    // The values are the command line's own; the native messages stay as they are.
    const cases = [
      ['speed=fast', ['--speed=fast']],
      ['clock=25:00', ['--clock=25:00']],
      ['colours=4', ['--colours=4']],
      ['aspect=wide', ['--aspect=wide']],
    ];
    for (const [query, args] of cases) {
      const expected = runNative(args);
      check(expected.status === 2 && expected.stderr.includes("'--" + query.split('=')[0] + "'"), 'native: ' + expected.stderr);
      const values = /\((.*)\)\n/.exec(expected.stderr)[1];
      const page = await openPage('?' + query);
      await waitFor(page, () => document.body.dataset.state === 'refused');
      const shown = await state(page);
      const name = query.split('=')[0];
      check(shown.message === 'crawlers: ' + query + ': ' + name + ' takes ' + values + '\n', query + ': ' + JSON.stringify(shown.message));
      check(shown.exitCode === '2' && shown.frame === 0, query + ': something ran');
      await page.close();
    }
    const others = [
      ['keys=10:NOSUCHKEY', /^crawlers: keys=10:NOSUCHKEY: 'NOSUCHKEY' is not a key \(/],
      ['wobble=1', /^crawlers: the page has no setting 'wobble'; its settings are count, speed, colours, aspect, clock and keys/],
      ['trace=out.csv', /^crawlers: the page has no setting 'trace'/],
      ['help=1', /^crawlers: help=1: help takes no value \(\?help\)\n$/],
    ];
    for (const [query, expected] of others) {
      const page = await openPage('?' + query);
      await waitFor(page, () => document.body.dataset.state === 'refused');
      const shown = await state(page);
      check(expected.test(shown.message) && !shown.message.includes('--'), query + ': ' + JSON.stringify(shown.message));
      await page.close();
    }
    // A setting changed on the page runs without what was refused.
    const refused = await openPage('?wobble=1&count=5');
    await waitFor(refused, () => document.body.dataset.state === 'refused');
    await refused.select('#colours', '8');
    await waitFor(refused, () => document.body.dataset.state === 'running');
    const now = settingsOf((await state(refused)).query);
    check(!('wobble' in now) && now.count === '5' && now.colours === '8', 'after a refusal: ' + JSON.stringify(now));
    await refused.close();
    // A count out of range is the program's: its report on the screen, then the page's word.
    const page = await openPage('?count=728');
    await waitFor(page, () => document.body.dataset.state === 'running');
    await page.keyboard.press('Space');
    await waitFor(page, () => document.body.dataset.state === 'ended');
    const shown = await state(page);
    check(shown.message === 'crawlers: count=728: count is the number of crawlers, 1 to 727 (default 8)\n', JSON.stringify(shown.message));
    await page.close();
  },

  async '?help and the help panel show the page\'s own settings; the page says what it is'() {
    const page = await openPage('?help');
    await waitFor(page, () => document.body.dataset.state === 'done');
    const help = (await state(page)).message;
    for (const line of ['count=N\n', 'speed=normal|max|FACTOR\n', 'colours=16|8\n', 'aspect=4:3|square\n', 'clock=HH:MM:SS.CC\n', 'keys=SPEC\n']) {
      check(help.includes(line), '?help lacks ' + line);
    }
    check(!help.includes('--') && !help.includes('trace=') && !help.includes('display='), '?help: ' + help);
    // The same text in the panel, beside what the page is and how to use it.
    await page.click('#help-open');
    await waitFor(page, () => document.getElementById('help-settings').textContent.includes('count=N'));
    const panel = await page.evaluate(() => ({
      open: document.getElementById('help').open,
      text: document.getElementById('help').textContent,
      settings: document.getElementById('help-settings').textContent,
    }));
    check(panel.open && panel.settings === help.trimEnd(), 'the panel\'s settings differ from ?help');
    for (const words of ['PC-9801', '640 × 400', '16 colours', 'CTRL', 'F12', 'Tab', 'Esc', 'offline']) {
      check(panel.text.includes(words), 'the panel does not say ' + words);
    }
    await page.keyboard.press('Escape');
    await waitFor(page, () => !document.getElementById('help').open);
    // Title, description, link preview and icons.
    const head = await page.evaluate(() => {
      const content = (selector) => (document.querySelector(selector) || {}).content;
      return {
        title: document.title,
        description: content('meta[name=description]'),
        ogTitle: content('meta[property="og:title"]'),
        ogImage: content('meta[property="og:image"]'),
        twitterCard: content('meta[name="twitter:card"]'),
        twitterImage: content('meta[name="twitter:image"]'),
        icon: document.querySelector('link[rel=icon]').href,
        header: document.querySelector('header').textContent,
      };
    });
    check(head.title !== 'crawlers' && head.title.includes('PC-9801'), 'title ' + head.title);
    check(head.description.includes('PC-9801') && head.ogTitle && head.twitterCard === 'summary_large_image', 'meta tags');
    check(head.header.includes('PC-9801') && head.header.includes('640 × 400'), 'header: ' + head.header);
    const sizes = { [head.ogImage]: [1200, 630], [head.twitterImage]: [1200, 630], [head.icon]: [32, 32] };
    for (const [image, [width, height]] of Object.entries(sizes)) {
      const png = PNG.sync.read(fs.readFileSync(path.join(webDir, path.basename(new URL(image, base).pathname))));
      check(png.width === width && png.height === height, image + ' is ' + png.width + ' x ' + png.height);
    }
    await page.close();
  },

  async 'the controls: pause, end, settings and run again, each written into the address'() {
    const page = await openPage('?count=12');
    await waitForFrame(page, 20);
    const first = await state(page);
    check(settingsOf(first.query).count === '12' && /^\d\d:\d\d:\d\d\.\d\d$/.test(settingsOf(first.query).clock),
      'the address lacks the count or the clock: ' + first.query);
    // Pause holds the run (CTRL+S); End run is a key, which first ends the pause, then the run.
    await page.click('#pause');
    await new Promise((resolve) => setTimeout(resolve, 200));
    const held = (await state(page)).frame;
    await new Promise((resolve) => setTimeout(resolve, 300));
    check((await state(page)).frame === held, 'Pause did not hold the run');
    await page.click('#end');
    await waitFor(page, (f) => Number(document.body.dataset.frame) > f, 5000, held);
    await page.click('#end');
    await waitFor(page, () => document.body.dataset.state === 'ended');
    // Each setting starts a new run of it, the seed kept, and is in the address.
    const changes = [
      ['#colours', '8', { colours: '8' }],
      ['#aspect', 'square', { aspect: 'square' }],
      ['#speed', 'max', { speed: 'max' }],
    ];
    for (const [field, value, expected] of changes) {
      await page.select(field, value);
      await waitFor(page, () => document.body.dataset.state === 'running');
      const now = settingsOf((await state(page)).query);
      for (const [name, v] of Object.entries(expected)) check(now[name] === v, field + ': the address has ' + now[name]);
      check(now.clock === settingsOf(first.query).clock && now.count === '12', field + ': ' + JSON.stringify(now));
    }
    await page.click('#count', { clickCount: 3 });
    await page.keyboard.type('30');
    await page.keyboard.press('Enter');
    await waitFor(page, () => new URLSearchParams(location.search).get('count') === '30');
    check((await state(page)).focused === 'count', 'a setting took the focus away');
    // Run again: a new seed.
    await page.click('#restart');
    await waitFor(page, (clock) => new URLSearchParams(location.search).get('clock') !== clock, 5000, settingsOf(first.query).clock);
    await waitForFrame(page, 5);
    const again = await state(page);
    check(again.state === 'running' && again.focused === 'screen', 'Run again: ' + JSON.stringify(again));
    check(settingsOf(again.query).count === '30' && settingsOf(again.query).speed === 'max', again.query);
    check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await page.close();
  },

  async 'the copied link gives the same run: the same picture at the same frame'() {
    const context = browser.defaultBrowserContext();
    await context.overridePermissions(base, ['clipboard-read', 'clipboard-write', 'clipboard-sanitized-write']);
    const page = await openPage('?count=25&keys=90:CTRL%2BS');
    await waitForFrame(page, 90);
    await page.click('#copy');
    await waitFor(page, () => document.getElementById('copy').textContent === 'Link copied');
    const link = await page.evaluate(() => navigator.clipboard.readText());
    check(link === (await page.evaluate(() => location.href)) && settingsOf(new URL(link).search).clock, 'copied ' + link);
    const copy = await openPage('', DESKTOP, link);
    await waitForFrame(copy, 90);
    // The pause takes hold at the host's next service, which on the page's
    // wall clock may come a crawler step or two into frame 90, as a key on
    // the original machine would: the same run differs by a circle or two
    // at most, another seed by thousands of pixels.
    const SAME_RUN = 200;
    let differing = -1;
    for (let tries = 0; tries < 50; tries++) {
      if (tries) await new Promise((resolve) => setTimeout(resolve, 20));
      const [a, b] = [await canvasPixels(page, 0, 0, 800, 500), await canvasPixels(copy, 0, 0, 800, 500)];
      differing = 0;
      for (let i = 0; i < a.length; i += 4) if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2]) differing++;
      if (differing === 0 || (differing <= SAME_RUN && tries >= 10)) break;
    }
    check(differing >= 0 && differing <= SAME_RUN, differing + ' pixels differ between the run and its link');
    await copy.close();
    await page.close();
  },

  async 'a phone: the picture fits upright and on its side, a tap ends the run, a tap on Run again starts one'() {
    for (const viewport of [{ width: 390, height: 844 }, { width: 844, height: 390 }]) {
      const page = await browser.newPage();
      page.errors = [];
      page.on('pageerror', (error) => page.errors.push(error.message));
      await page.setViewport({ ...viewport, deviceScaleFactor: 3, isMobile: true, hasTouch: true });
      await page.goto(base + '/index.html?count=20');
      await waitForFrame(page, 10);
      const layout = await page.evaluate(() => {
        const box = (element) => element.getBoundingClientRect();
        const canvas = box(document.getElementById('screen'));
        const small = [...document.querySelectorAll('#controls button, #controls select, #controls input')]
          .filter((element) => box(element).height < 44 || box(element).width < 44).map((element) => element.id);
        const outside = [...document.querySelectorAll('#controls button')]
          .filter((element) => box(element).right > innerWidth || box(element).bottom > innerHeight).map((element) => element.id);
        return { canvas: [canvas.left, canvas.top, canvas.right, canvas.bottom], small, outside, scroll: document.documentElement.scrollWidth };
      });
      // Inside the screen, and the 4:3 picture in it as large as the screen's short side allows.
      const [left, top, right, bottom] = layout.canvas;
      const side = Math.min(viewport.width, viewport.height * 4 / 3);
      const picture = Math.min(right - left, (bottom - top) * 4 / 3);
      check(left >= 0 && top >= 0 && right <= viewport.width && bottom <= viewport.height && picture >= side * 0.95 &&
        layout.scroll <= viewport.width, viewport.width + ' x ' + viewport.height + ': canvas at ' + layout.canvas);
      check(layout.small.length === 0, 'too small for a finger: ' + layout.small);
      check(layout.outside.length === 0, 'buttons off the screen: ' + layout.outside);
      await page.tap('#screen');
      await waitFor(page, () => document.body.dataset.state === 'ended');
      await page.tap('#restart');
      await waitFor(page, () => document.body.dataset.state === 'running' && Number(document.body.dataset.frame) >= 5);
      check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
      await page.close();
    }
  },

  async 'the keyboard: during a run Tab is the PC-98 key; a control keeps its keys and Escape goes back'() {
    const page = await openPage('?count=10');
    await waitForFrame(page, 10);
    check((await state(page)).focused === 'screen', 'the picture has not the focus');
    // A control reached with the mouse keeps its keys: Tab moves on, the run goes on.
    await page.click('#count');
    await page.keyboard.press('Tab');
    let now = await state(page);
    check(now.state === 'running' && now.focused === 'colours', 'Tab on a control: ' + JSON.stringify(now));
    const ringed = await page.evaluate(() => getComputedStyle(document.activeElement).outlineStyle);
    check(ringed !== 'none', 'the focus is not shown');
    await page.keyboard.press('Escape');
    now = await state(page);
    check(now.state === 'running' && now.focused === 'screen', 'Escape: ' + JSON.stringify(now));
    // On the picture Tab is a key like any: it ends the run, the focus stays on the page's side.
    await page.keyboard.press('Tab');
    await waitFor(page, () => document.body.dataset.state === 'ended');
    now = await state(page);
    check(now.exitCode === '0' && now.focused === 'restart', 'Tab on the picture: ' + JSON.stringify(now));
    // After the run Tab moves through the controls.
    await page.keyboard.press('Tab');
    check((await state(page)).focused === 'fullscreen', 'Tab after the run reaches ' + (await state(page)).focused);
    await page.close();
  },

  async 'installs (no installability errors), and offline answers any query from its cache'() {
    // A server of its own, to stop.
    const server = await serve(path.resolve(webDir));
    const origin = 'http://127.0.0.1:' + server.address().port;
    const page = await openPage('?count=3', DESKTOP, origin + '/index.html');
    await page.evaluate(() => navigator.serviceWorker.ready);
    await waitForFrame(page, 5);
    const cdp = await page.createCDPSession();
    const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
    check(installabilityErrors.length === 0, 'installability: ' + JSON.stringify(installabilityErrors));
    const manifest = JSON.parse(fs.readFileSync(path.join(webDir, 'manifest.json'), 'utf8'));
    for (const { src, sizes } of manifest.icons) {
      const png = PNG.sync.read(fs.readFileSync(path.join(webDir, src)));
      check(png.width + 'x' + png.height === sizes, src + ' is not ' + sizes);
    }
    await new Promise((resolve) => {
      server.close(resolve);
      server.closeAllConnections();
    });
    await page.goto(origin + '/index.html?count=40&clock=03:04:05.06&colours=8');
    await waitForFrame(page, 20);
    const offline = await state(page);
    check(offline.state === 'running' && settingsOf(offline.query).count === '40', 'offline: ' + JSON.stringify(offline));
    await page.goto(origin + '/?speed=max');
    await waitForFrame(page, 200);
    await page.close();
  },

  async 'crawlers.html, the whole page in one file, runs from file:// and ends on a key'() {
    const file = path.join(webDir, 'crawlers.html');
    const page = await openPage('?count=15&clock=12:34:56.50', DESKTOP, 'file://' + file);
    await waitForFrame(page, 30);
    const { colours } = await canvasColours(page);
    check(colours.size >= 4, 'only ' + colours.size + ' colours on the canvas');
    await page.keyboard.press('KeyA');
    await waitFor(page, () => document.body.dataset.state === 'ended');
    check(page.errors.length === 0, 'page errors: ' + page.errors.join('; '));
    await page.close();
  },

  async 'the page\'s own files are at most 300 KB gzipped together'() {
    // The files the service worker keeps are the page.
    const files = JSON.parse(/const FILES = (\[[^\]]*\])/.exec(fs.readFileSync(path.join(webDir, 'sw.js'), 'utf8'))[1].replace(/'/g, '"'));
    let total = 0;
    const sizes = [];
    for (const name of files.filter((f) => f !== './').concat(['sw.js'])) {
      const gzipped = zlib.gzipSync(fs.readFileSync(path.join(webDir, name)), { level: 9 }).length;
      total += gzipped;
      sizes.push(name + ' ' + gzipped);
    }
    console.log('# page files gzipped: ' + total + ' bytes (' + sizes.join(', ') + ')');
    check(total <= 300 * 1000, 'the page is ' + total + ' bytes gzipped, above 300 KB');
  },

  async 'the error report and its prompt are on the canvas as the native program draws them'() {
    const page = await openPage('?aspect=square&clock=12:34:56.50&count=50000');
    // The native screenshot is taken as the termination begins: the two
    // lines of the report, before the prompt.
    const native = nativePicture(['--clock=12:34:56.50', '50000']);
    const REPORT_ROWS = 2 * 16;
    const reportBytes = REPORT_ROWS * 640 * 4;
    const reportOf = (rgba) => ({ data: rgba.subarray(0, reportBytes) });
    check(differingPixels(native.data, { data: new Uint8Array(640 * 400 * 4) }) > 500, 'no report natively');
    await waitFor(page, () => document.body.dataset.state === 'running');
    let differing = -1;
    let picture;
    for (let tries = 0; tries < 200; tries++) {
      picture = await pictureOnCanvas(page);
      differing = differingPixels(picture.subarray(0, reportBytes), reportOf(native.data));
      // Done when the report is there and the prompt below it.
      if (differing === 0 && differingPixels(picture.subarray(3 * 16 * 640 * 4, 4 * 16 * 640 * 4),
        { data: new Uint8Array(16 * 640 * 4) }) > 100) break;
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    await page.screenshot({ path: path.join(scratch, 'report.png') });
    check(differing === 0, differing + ' pixels of the report differ from the native screenshot');
    // The prompt waits for a key.
    check((await state(page)).state === 'running', 'the run did not wait at the prompt');
    await page.keyboard.press('Space');
    await waitFor(page, () => document.body.dataset.state === 'ended');
    await page.close();
  },

  async 'full screen on the button and back on F11'() {
    const page = await openPage('?clock=12:00:00');
    await waitForFrame(page, 5);
    await page.click('#fullscreen');
    await waitFor(page, () => document.fullscreenElement === document.getElementById('stage'), 5000);
    await page.focus('#screen');
    await page.keyboard.press('F11');
    await waitFor(page, () => document.fullscreenElement === null, 5000);
    check((await state(page)).state === 'running', 'F11 reached the program');
    await page.close();
  },
};

async function main() {
  const server = await serve(path.resolve(webDir));
  base = 'http://127.0.0.1:' + server.address().port;
  const args = ['--headless', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
    '--no-first-run', '--no-default-browser-check', '--user-data-dir=' + path.join(scratch, 'profile')];
  // Chromium's sandbox refuses to run as root; anyone else keeps it.
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args });
  let passed = 0;
  let failed = 0;
  // CRAWLERS_PAGE_TESTS=WORDS runs only the tests whose names hold WORDS.
  const only = process.env.CRAWLERS_PAGE_TESTS;
  for (const [name, test] of Object.entries(tests).filter(([n]) => !only || n.includes(only))) {
    try {
      await test();
      passed++;
      console.log('ok: ' + name);
    } catch (error) {
      failed++;
      console.log('FAIL: ' + name + ': ' + error.message);
    }
  }
  await browser.close();
  server.close();
  // Kept for a look when something failed.
  if (failed === 0) fs.rmSync(scratch, { recursive: true, force: true });
  else console.log('# screenshots in ' + scratch);
  console.log(passed + ' passed, ' + failed + ' failed');
  process.exit(failed === 0 ? 0 : 1);
}

main().catch((error) => {
  console.log('FAIL: ' + error.stack);
  if (browser) browser.close();
  process.exit(1);
});
