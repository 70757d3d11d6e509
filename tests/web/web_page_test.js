'use strict';
// The web page in a real browser: Debian's chromium, headless, driven through
// puppeteer-core. Serves the browser build from 127.0.0.1 and compares what
// the canvas shows with the native program's screenshots and messages.
//
// Usage: node web_page_test.js NATIVE_BINARY WEB_DIR

const { execFileSync, spawnSync } = require('child_process');
const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const { PNG } = require('pngjs');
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

const TYPES = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.wasm': 'application/wasm' };

// The build's files and nothing else.
function serve(root) {
  const server = http.createServer((request, response) => {
    const name = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
    const file = path.join(root, path.normalize(name === '/' ? '/index.html' : name));
    if (!file.startsWith(root + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
      response.writeHead(404);
      response.end();
      return;
    }
    response.writeHead(200, { 'Content-Type': TYPES[path.extname(file)] || 'application/octet-stream' });
    fs.createReadStream(file).pipe(response);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

let browser;
let base;

async function openPage(query, viewport = { width: 800, height: 600 }) {
  const page = await browser.newPage();
  await page.setViewport(viewport);
  page.errors = [];
  page.on('pageerror', (error) => page.errors.push(error.message));
  await page.goto(base + '/index.html' + query);
  return page;
}

const state = (page) => page.evaluate(() => ({
  state: document.body.dataset.state,
  frame: Number(document.body.dataset.frame),
  exitCode: document.body.dataset.exitCode,
  message: document.getElementById('message').textContent,
  restartShown: !document.getElementById('restart').hidden,
}));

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
    check(ended.restartShown, 'no new-run button');
    // Black but for the text cursor the machine shows again.
    const after = await canvasColours(page);
    check(after.litShare < 0.005 && after.colours.size <= 1, 'the canvas is not black: ' + after.colours.size + ' colours');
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
    check(!(await state(page)).restartShown, 'the button stays during the run');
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

  async 'a bad query value shows the command line\'s message and runs nothing'() {
    const cases = [
      ['speed=fast', ['--speed=fast']],
      ['clock=25:00', ['--clock=25:00']],
      ['colours=4', ['--colours=4']],
      ['aspect=wide', ['--aspect=wide']],
      ['keys=10:NOSUCHKEY', ['--keys=10:NOSUCHKEY']],
      ['wobble=1', ['--wobble=1']],
    ];
    for (const [query, args] of cases) {
      const expected = runNative(args);
      check(expected.status === 2, 'the native program took ' + args);
      const page = await openPage('?' + query);
      await waitFor(page, () => document.body.dataset.state === 'refused');
      const shown = await state(page);
      check(shown.message === expected.stderr, query + ': shows ' + JSON.stringify(shown.message) + ', not ' + JSON.stringify(expected.stderr));
      check(shown.exitCode === '2' && shown.frame === 0 && !shown.restartShown, query + ': something ran');
      await page.close();
    }
    // What only a file system or a terminal can do.
    const page = await openPage('?trace=out.csv');
    await waitFor(page, () => document.body.dataset.state === 'refused');
    const shown = await state(page);
    check(shown.message.startsWith("crawlers: option '--trace' is not available on the page\n"), shown.message);
    await page.close();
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
  for (const [name, test] of Object.entries(tests)) {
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
