'use strict';
// The web page's pace at speed=max in headless Chromium: frames a second
// over a few seconds of a running page, after it has warmed up. The bench
// script sets it beside the native window's.
//
// Usage: node page_speed.js WEB_DIR COUNT [SECONDS]
//   -> "COUNT FRAMES_PER_SECOND" on standard output

const fs = require('fs');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');
const { serve } = require('../tests/web/serve');

const [webDir, count, seconds = '4'] = process.argv.slice(2);
const CHROMIUM = process.env.CRAWLERS_CHROMIUM || '/usr/bin/chromium';

async function main() {
  const root = path.resolve(webDir);
  const server = await serve(root);
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'crawlers-page-speed-'));
  const args = ['--headless', '--disable-gpu', '--no-first-run', '--user-data-dir=' + profile];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await puppeteer.launch({ executablePath: CHROMIUM, headless: true, args });
  try {
    const page = await browser.newPage();
    await page.setViewport({ width: 1000, height: 800 });
    // Two minutes before midnight the time limit never ends the run.
    await page.goto(`http://127.0.0.1:${server.address().port}/index.html?speed=max&clock=23:58:00.00&count=${count}`);
    const frame = () => page.evaluate(() => Number(document.body.dataset.frame || 0));
    await page.waitForFunction(() => Number(document.body.dataset.frame || 0) >= 20, { timeout: 60000 });
    const firstFrame = await frame();
    const started = process.hrtime.bigint();
    await new Promise((resolve) => setTimeout(resolve, Number(seconds) * 1000));
    const frames = (await frame()) - firstFrame;
    const elapsed = Number(process.hrtime.bigint() - started) / 1e9;
    process.stdout.write(`${count} ${(frames / elapsed).toFixed(0)}\n`);
  } finally {
    await browser.close();
    server.close();
    fs.rmSync(profile, { recursive: true, force: true });
  }
}

main().catch((error) => {
  process.stderr.write(`page_speed: ${error.message}\n`);
  process.exit(1);
});
