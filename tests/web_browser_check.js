// Opens the page in headless chromium for each case and reports what its canvas showed, and when.
//
// usage: node web_browser_check.js PAGE_DIR CASES.json
// CASES.json lists { name, adapter, mode, speed, frames } with the frames of the native recorder
// (timeNs, rows, columns, cells, cursorRow, cursorColumn, cursorVisible). For each case one line:
//   case NAME hash=H frames=N shown=I,J,... pause_ms=P first_frame_ms=F tick_ms=T
//        wipe_ms=W mid_frame=M picture_pause=D picture_mid=D picture_end=D end_lit=L
// where each D counts the bytes of the canvas that differ from the picture drawn from the native frames;
// then a line on the controls (checkControls).
'use strict';

const fs = require('fs');
const http = require('http');
const os = require('os');
const path = require('path');
const puppeteer = require('puppeteer-core');

const [pageDir, casesFile] = process.argv.slice(2).map((arg) => path.resolve(arg));
const draw = require(path.join(pageDir, 'draw.js'));
const choices = require(path.join(pageDir, 'choices.js'));
const runTimeoutMs = 60000;

const mimeTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };

function serve(dir) {
  const server = http.createServer((request, response) => {
    const name = path.basename(new URL(request.url, 'http://localhost').pathname) || 'index.html';
    fs.readFile(path.join(dir, name), (failure, data) => {
      if (failure) {
        response.writeHead(404);
        response.end();
        return;
      }
      response.writeHead(200, { 'Content-Type': mimeTypes[path.extname(name)] || 'application/octet-stream' });
      response.end(data);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

function launch() {
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'vortane-chromium-')),
    args,
  });
}

// The picture of a native frame, drawn by the page's own drawing code and glyphs.
function reference(glyphs, testCase, frame) {
  const adapter = choices.find(choices.adapters, testCase.adapter);
  const font = draw.fontFor(glyphs, adapter.mono, testCase.charHeight);
  const size = draw.pictureSize(frame, font);
  const image = { width: size.width, height: size.height, data: new Uint8ClampedArray(size.width * size.height * 4) };
  draw.drawFrame(image, { ...frame, cells: Uint16Array.from(frame.cells) }, font, adapter.mono);
  return image.data;
}

function differingBytes(actual, expected) {
  if (!actual || actual.length !== expected.length) return -1;
  let count = 0;
  for (let i = 0; i < expected.length; ++i) if (actual[i] !== expected[i]) ++count;
  return count;
}

// Pixels other than black in a picture: the blank page shows only the cursor.
function litPixels(data) {
  let count = 0;
  for (let i = 0; i < data.length; i += 4) if (data[i] || data[i + 1] || data[i + 2]) ++count;
  return count;
}

async function check(browser, base, glyphs, testCase) {
  const page = await browser.newPage();
  const query = new URLSearchParams({ adapter: testCase.adapter, mode: testCase.mode, speed: testCase.speed, keep: 1 });
  if (testCase.scene !== undefined) query.set('scene', testCase.scene);
  await page.goto(base + 'index.html?' + query, { waitUntil: 'load' });
  await page.waitForFunction('self.vortanePage && (self.vortanePage.done || self.vortanePage.failure)',
    { timeout: runTimeoutMs, polling: 100 });
  const seen = await page.evaluate(() => {
    const book = self.vortanePage;
    return { failure: book.failure || null, hash: book.run && book.run.hash, frames: book.run && book.run.frames.length,
             ticks: book.ticks, shown: book.shown, firstFrameMs: book.firstFrameMs };
  });
  if (seen.failure) throw new Error(testCase.name + ': ' + seen.failure);
  // The panel is frame 1 and the wipe starts at frame 2; the pictures are taken at the panel,
  // at the shown wipe frame nearest the middle of the wipe, and at the end.
  const last = testCase.frames.length - 1;
  const firstShownFrom = (index) => seen.shown.find((entry) => entry.frame >= index) || { atMs: NaN, frame: -1 };
  const middle = (2 + last) / 2;
  const mid = seen.shown.filter((entry) => entry.frame >= 2 && entry.frame < last)
    .reduce((best, entry) => (Math.abs(entry.frame - middle) < Math.abs(best - middle) ? entry.frame : best), -1);
  const wanted = { pause: 1, mid, end: last };
  // The pixels travel as base64, read once the run is over.
  const encoded = await page.evaluate((indexes) => {
    const kept = {};
    for (const [stage, index] of Object.entries(indexes)) {
      const data = self.vortanePage.pictures[index];
      if (!data) continue;
      let text = '';
      for (let at = 0; at < data.length; at += 0x8000) text += String.fromCharCode.apply(null, data.subarray(at, at + 0x8000));
      kept[stage] = btoa(text);
    }
    return kept;
  }, wanted);
  const pictures = {};
  for (const stage of Object.keys(wanted)) pictures[stage] = encoded[stage] ? Buffer.from(encoded[stage], 'base64') : null;
  await page.close();
  const fields = [
    'hash=' + seen.hash,
    'frames=' + seen.frames,
    'shown=' + seen.shown.map((entry) => entry.frame).join(','),
    'pause_ms=' + (firstShownFrom(2).atMs - firstShownFrom(1).atMs).toFixed(3),
    'wipe_ms=' + (firstShownFrom(last).atMs - firstShownFrom(2).atMs).toFixed(3),
    'first_frame_ms=' + seen.firstFrameMs.toFixed(1),
    'tick_ms=' + ((seen.ticks[seen.ticks.length - 1] - seen.ticks[0]) / (seen.ticks.length - 1)).toFixed(3),
    'mid_frame=' + mid,
  ];
  for (const [stage, index] of Object.entries(wanted)) {
    const expected = index >= 0 ? reference(glyphs, testCase, testCase.frames[index]) : null;
    fields.push('picture_' + stage + '=' + (expected ? differingBytes(pictures[stage], expected) : -1));
  }
  fields.push('end_lit=' + (pictures.end ? litPixels(pictures.end) : -1));
  console.log('case ' + testCase.name + ' ' + fields.join(' '));
}

// The controls: the adapter chosen from the keyboard offers only its modes and runs at once;
// R runs again, once with the network and once without it (reruns counts them). One line:
//   controls mda_modes=M mda_period_ns=P reruns=R
async function checkControls(browser, base) {
  const page = await browser.newPage();
  await page.goto(base + 'index.html?speed=10', { waitUntil: 'load' });
  const done = (runs) => page.waitForFunction((n) => self.vortanePage.runs >= n && self.vortanePage.done,
    { timeout: runTimeoutMs, polling: 50 }, runs);
  await done(1);
  const runs = () => page.evaluate(() => self.vortanePage.runs);
  // Each step down the list is a change of adapter, and each change a run.
  await page.focus('#adapter');
  const steps = choices.adapters.findIndex((adapter) => adapter.name === 'mda');
  for (let i = 0; i < steps; ++i) await page.keyboard.press('ArrowDown');
  await done(1 + steps);
  const mda = await page.evaluate(() => ({
    modes: Array.from(document.getElementById('mode').options).map((option) => option.value).join(','),
    periodNs: self.vortanePage.run.framePeriodNs,
  }));
  await page.evaluate(() => document.activeElement.blur());
  const before = await runs();
  await page.keyboard.press('r');
  await done(before + 1);
  await page.setOfflineMode(true);
  await page.keyboard.press('R');
  await done(before + 2);
  const after = await runs();
  await page.close();
  console.log('controls mda_modes=' + mda.modes + ' mda_period_ns=' + mda.periodNs + ' reruns=' + (after - before));
}

async function main() {
  const cases = JSON.parse(fs.readFileSync(casesFile, 'utf8'));
  const fontFile = fs.readFileSync(path.join(pageDir, 'fonts.bin'));
  const glyphs = draw.parseFonts(fontFile.buffer.slice(fontFile.byteOffset, fontFile.byteOffset + fontFile.length));
  const server = await serve(pageDir);
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  const browser = await launch();
  try {
    for (const testCase of cases) await check(browser, base, glyphs, testCase);
    await checkControls(browser, base);
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((failure) => {
  console.error(String(failure && failure.stack ? failure.stack : failure));
  process.exit(1);
});
