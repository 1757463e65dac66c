// Opens the page in headless chromium, one browser for every check, and reports what the visitor got: frames, pixels, words, layout.
//
// usage: node web_browser_check.mjs PAGE_DIR CASES.json     (the checks; one line of key=value words each)
//        node web_browser_check.mjs PAGE_DIR --first-frame N (loads the page N times, prints first_frame_ms=...)
// WEB_BROWSER names the browser: chromium by default, as a visitor runs it, or chromium-headless-shell,
// the same engine without the browser around it, which the checks take for a third of the processor.
// CASES.json lists the runs to play { name, adapter, mode, speed, scene }. A check that fails prints
// "error NAME: why" in place of its line, and the others still run. Pixels are read from the canvas
// the visitor sees, at the middle of each dot, and told as '#' (lit) and '.' (the cell's background), or as
// the colours #rrggbb present.
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { createRequire } from 'node:module';

const require = createRequire(import.meta.url);
const puppeteer = require('puppeteer-core');

const [pageArg, casesArg, countArg] = process.argv.slice(2);
const pageDir = path.resolve(pageArg);
const runTimeoutMs = 30000;
const mimeTypes = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.svg': 'image/svg+xml' };

// The page's files under /VARIANT/: "ok" serves them as they are, "no-NAME" answers 404 for NAME and
// "cut-NAME" sends its first half; a variant in down answers nothing at all, as a lost network would.
// Every 404 of the ok variants is kept in notFound.
const down = new Set();
const notFound = [];
function serve() {
  const server = http.createServer((request, response) => {
    const pathname = new URL(request.url, 'http://localhost').pathname;
    const parts = (pathname.endsWith('/') ? pathname + 'index.html' : pathname).split('/').filter(Boolean);
    const variant = parts.length > 1 ? parts[0] : 'ok';
    const name = parts[parts.length - 1];
    if (down.has(variant)) {
      request.socket.destroy();
      return;
    }
    const missing = variant === 'no-' + name;
    fs.readFile(path.join(pageDir, name), (failure, data) => {
      if (failure || missing) {
        if (!missing) notFound.push(request.url);
        response.writeHead(404);
        response.end();
        return;
      }
      const body = variant === 'cut-' + name ? data.subarray(0, data.length >> 1) : data;
      response.writeHead(200, { 'Content-Type': mimeTypes[path.extname(name)] || 'application/octet-stream',
                                'Cache-Control': 'no-store' });
      response.end(body);
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve(server)));
}

const browserPath = process.env.WEB_BROWSER || '/usr/bin/chromium';

function launch() {
  const args = ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: browserPath,
    headless: path.basename(browserPath) === 'chromium-headless-shell' ? 'shell' : true,
    userDataDir: fs.mkdtempSync(path.join(os.tmpdir(), 'vortane-chromium-')),
    args,
  });
}

// Run in the page: reads cells of the visible canvas and the page's words at the moment it is called.
function probe() {
  const readCell = (row, column) => {
    const book = self.vortanePage;
    const g = book.geometry;
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const wide = g.cellWidth / g.cellDots;
    const colour = (dot, line) => {
      const x = Math.floor((column * g.cellWidth + dot * wide + wide / 2) * g.x);
      const y = Math.floor((row * g.cellHeight + line + 0.5) * g.y);
      const at = (y * canvas.width + x) * 4;
      return (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
    };
    const lines = [];
    for (let line = 0; line < g.cellHeight; ++line) {
      const dots = [];
      for (let dot = 0; dot < g.cellDots; ++dot) dots.push(colour(dot, line));
      lines.push(dots);
    }
    return lines;
  };
  const colours = () => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    const seen = new Set();
    for (let at = 0; at < data.length; at += 4) seen.add((data[at] << 16) | (data[at + 1] << 8) | data[at + 2]);
    return [...seen].sort((a, b) => a - b).map((c) => c.toString(16).padStart(6, '0'));
  };
  const words = () => ({
    status: document.getElementById('status').textContent,
    problem: document.getElementById('problem').hidden ? '' : document.getElementById('problem').textContent,
    reader: document.getElementById('screen-text').textContent,
  });
  self.vortaneProbe = { readCell, colours, words, captures: {} };
}

// A cell's lines as '#' for lit dots and '.' for black ones.
const pattern = (lines) => lines.map((dots) => dots.map((c) => (c !== 0 ? '#' : '.')).join(''));
const hex = (rgb) => rgb.toString(16).padStart(6, '0');
const word = (text) => encodeURIComponent(text);

async function open(context, url, setUp) {
  const page = await context.newPage();
  await page.evaluateOnNewDocument(probe);
  if (setUp) await setUp(page);
  await page.goto(url, { waitUntil: 'load' });
  return page;
}

// Waits until the page's state meets test (a function of the page's book, in the page), then takes
// what take reads, in the same task, so that no frame comes between.
async function when(page, test, take, timeout = runTimeoutMs) {
  const handle = await page.waitForFunction(`(() => { const book = self.vortanePage;
      if (!book || !(${test})(book)) return false; return { value: (${take})(book, self.vortaneProbe) }; })()`,
  { timeout, polling: 'raf' });
  return (await handle.jsonValue()).value;
}

const settled = '(book) => book.done || !!book.failure';

// Runs one check; a failure is told in its place, and the pages it left open are closed.
async function attempt(name, check) {
  let opened = [];
  try {
    await check((page) => { opened.push(page); return page; });
  } catch (failure) {
    console.log('error ' + name + ': ' + String(failure && failure.message ? failure.message : failure).split('\n')[0]);
  } finally {
    await Promise.all(opened.map((page) => page.close().catch(() => {})));
    opened = [];
  }
}

// A run to its end: its frames and times, the user's lines and the panel while the title is held,
// and the cursor after the prompt, lit and dark.
async function checkRun(context, base, testCase, keep) {
  const query = new URLSearchParams({ adapter: testCase.adapter, mode: testCase.mode, speed: testCase.speed,
                                      scene: testCase.scene });
  const page = keep(await open(context, base + 'index.html?' + query));
  const paused = await when(page, '(book) => book.failure || (book.run && book.run.frames[book.frame].phase === "pause")',
    `(book, probe) => ({ failure: book.failure, colours: probe.colours(), first: [0, 1, 2, 3].map((c) => probe.readCell(0, c)),
       words: probe.words() })`);
  if (paused.failure) throw new Error(testCase.name + ': ' + paused.failure);
  const end = (lit) => when(page, `(book) => book.done && book.cursorLit === ${lit}`,
    `(book, probe) => { const f = book.run.frames[book.frame]; return { row: f.cursorRow, column: f.cursorColumn,
       cell: probe.readCell(f.cursorRow, f.cursorColumn), words: probe.words(), geometry: book.geometry }; }`);
  const lit = await end(true);
  const dark = await end(false);
  const seen = await page.evaluate(() => {
    const book = self.vortanePage;
    return { hash: book.run.hash, frames: book.run.frames.length, ticks: book.ticks, shown: book.shown,
             blinks: book.blinks, firstFrameMs: book.firstFrameMs,
             phases: book.run.frames.map((f) => f.phase), prompt: book.run.frames.findIndex((f) => f.phase === 'prompt') };
  });
  await page.close();
  const firstShownFrom = (index) => seen.shown.find((entry) => entry.frame >= index) || { atMs: NaN };
  const wipeStart = seen.phases.indexOf('wipe');
  const end0 = seen.phases.indexOf('end');
  // The V's lit dots, the line-drawing characters' middle line, the shade's ninth dot.
  const [v, line1, line2, shade] = paused.first;
  const middle = lit.geometry.cellHeight === 8 ? 4 : 7;
  const vLine = lit.geometry.cellHeight === 8 ? 0 : 2;
  const fields = [
    'hash=' + seen.hash,
    'frames=' + seen.frames,
    'shown=' + seen.shown.map((entry) => entry.frame).join(','),
    'pause_ms=' + (firstShownFrom(wipeStart).atMs - firstShownFrom(1).atMs).toFixed(3),
    'wipe_ms=' + (firstShownFrom(end0).atMs - firstShownFrom(wipeStart).atMs).toFixed(3),
    'wipe_at_ms=' + (firstShownFrom(wipeStart).atMs - seen.shown[0].atMs).toFixed(3),
    'end_at_ms=' + (firstShownFrom(end0).atMs - seen.shown[0].atMs).toFixed(3),
    'first_frame_ms=' + seen.firstFrameMs.toFixed(1),
    'tick_ms=' + ((seen.ticks[seen.ticks.length - 1] - seen.ticks[0]) / (seen.ticks.length - 1)).toFixed(3),
    'panel_colours=' + paused.colours.join(','),
    'v_row=' + pattern(v)[vLine],
    'line_row=' + pattern(line1)[middle] + pattern(line2)[middle],
    'shade_ninth=' + shade.map((dots) => (dots.length === 9 && dots[8] !== 0 ? '#' : '.')).join(''),
    'picture=' + lit.geometry.pictureWidth + 'x' + lit.geometry.pictureHeight,
    'cursor_at=' + lit.row + ',' + lit.column,
    'cursor_lit=' + pattern(lit.cell).map((dots) => dots[0]).join(''),
    'cursor_dark=' + pattern(dark.cell).map((dots) => dots[0]).join(''),
    'cursor_colour=' + hex(lit.cell.flat().find((c) => c !== 0) || 0),
    'blinks=' + seen.blinks.filter((b, i, all) => i === 0 || b.cursorLit !== all[i - 1].cursorLit)
      .map((b) => b.displayFrame + (b.cursorLit ? '+' : '-')).join(','),
    'pause_words=' + word(paused.words.status),
    'end_words=' + word(lit.words.status),
    'reader_pause=' + word(paused.words.reader),
    'reader_end=' + word(lit.words.reader),
  ];
  console.log('case ' + testCase.name + ' ' + fields.join(' '));
}

// Addresses a visitor may type: each runs what it can, tells what it did not take, and leaves the
// controls working (Run runs again, without leaving the page).
const badAddresses = [
  ['speed_3', 'speed=3'], ['speed_abc', 'speed=abc'], ['speed_0', 'speed=0'], ['speed_minus_1', 'speed=-1'],
  ['speed_1000', 'speed=1000'], ['adapter_foo', 'adapter=foo&speed=10'], ['adapter_upper_case', 'adapter=VGA&speed=10'],
  ['mda_40x25', 'adapter=mda&mode=40x25&speed=10'], ['mode_nonsense', 'mode=nonsense&speed=10'],
];
async function checkAddresses(context, base) {
  for (const [name, address] of badAddresses) await attempt('address ' + name, async (keep) => {
    const page = keep(await open(context, base + 'index.html?' + address));
    const playing = await when(page, '(book) => book.failure || (book.frame >= 1 && book.virtualNs > 0)',
      `(book, probe) => ({ failure: book.failure, words: probe.words(), adapter: document.getElementById('adapter').value,
         mode: document.getElementById('mode').value, speed: document.getElementById('speed').value })`);
    let again = false;
    if (!playing.failure) {
      const before = page.url();
      await page.click('#run');
      await when(page, '(book) => book.runs >= 2', '() => true');
      again = page.url() === before;
    }
    console.log('address ' + name + ' failure=' + word(playing.failure || '') + ' adapter=' + playing.adapter +
      ' mode=' + playing.mode + ' speed=' + playing.speed + ' run_again=' + again + ' status=' + word(playing.words.status));
  });
}

// Files missing or cut short, and a browser without WebAssembly's exceptions: the words the visitor
// reads over the screen.
const brokenLoads = [
  ['no_fonts', 'no-fonts.bin'], ['cut_fonts', 'cut-fonts.bin'], ['no_wasm', 'no-vortane.wasm'],
  ['cut_wasm', 'cut-vortane.wasm'], ['no_loader', 'no-vortane.js'], ['no_draw', 'no-draw.js'],
  ['no_exceptions', 'ok', (page) => page.evaluateOnNewDocument(() => { WebAssembly.validate = () => false; })],
];
async function checkBrokenLoads(browser, base) {
  for (const [name, variant, setUp] of brokenLoads) await attempt('broken ' + name, async (keep) => {
    const context = await browser.createBrowserContext();
    keep(context);
    const page = await open(context, base + variant + '/index.html', setUp);
    const seen = await when(page, '(book) => !!book.failure || book.done',
      `(book, probe) => { const p = document.getElementById('problem').getBoundingClientRect();
         const s = document.getElementById('screen').getBoundingClientRect();
         return { words: probe.words(), over: p.top >= s.top && p.bottom <= s.bottom && p.width > 0 }; }`);
    console.log('broken ' + name + ' problem=' + word(seen.words.problem) + ' status=' + word(seen.words.status) +
      ' over_screen=' + seen.over);
  });
}

// A tab that is hidden as the page loads, and shown later: document.visibilityState is the page's
// only way to know, so the check sets it and tells the page as the browser would.
async function checkHiddenTab(context, base, keep) {
  const page = keep(await open(context, base + 'index.html?speed=10', (p) => p.evaluateOnNewDocument(() => {
    let state = 'hidden';
    Object.defineProperty(Document.prototype, 'visibilityState', { get: () => state, configurable: true });
    Object.defineProperty(Document.prototype, 'hidden', { get: () => state === 'hidden', configurable: true });
    self.showTab = () => { state = 'visible'; document.dispatchEvent(new Event('visibilitychange')); };
  })));
  const hidden = await when(page, '(book) => book.failure || book.ticks.length >= 30',
    `(book, probe) => ({ shown: book.shown.map((s) => s.frame), words: probe.words() })`);
  await page.evaluate(() => self.showTab());
  const seen = await when(page, settled, `(book) => ({ shown: book.shown, phases: book.run.frames.map((f) => f.phase) })`);
  await page.close();
  const firstAt = (phase) => seen.shown.find((s) => seen.phases[s.frame] === phase) || { atMs: NaN };
  const wipes = seen.shown.filter((s) => seen.phases[s.frame] === 'wipe').length;
  console.log('hidden shown_while_hidden=' + hidden.shown.join(',') + ' hidden_words=' + word(hidden.words.status) +
    ' pause_ms=' + (firstAt('wipe').atMs - firstAt('pause').atMs).toFixed(3) + ' wipe_frames_shown=' + wipes);
}

async function checkReducedMotion(context, base, keep) {
  const page = keep(await open(context, base + 'index.html?speed=10',
    (p) => p.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: 'reduce' }])));
  const waiting = await when(page, '(book) => book.failure || book.ticks.length >= 30',
    `(book, probe) => ({ shown: book.shown.map((s) => s.frame), words: probe.words(), runs: book.runs })`);
  await page.click('#run');
  const seen = await when(page, '(book) => book.runs >= 2 && (book.done || !!book.failure)', '(book) => ({ failure: book.failure })');
  await page.close();
  console.log('reduced shown_before_run=' + waiting.shown.join(',') + ' words=' + word(waiting.words.status) +
    ' ran=' + !seen.failure);
}

// Everything the visitor needs is in view, at each size, and big enough to touch.
const viewports = [['laptop_1366x768', 1366, 768], ['laptop_1280x720', 1280, 720], ['phone_390x844', 390, 844, 3],
  ['screen_4k', 3840, 2160]];
async function checkViewports(context, base) {
  for (const [name, width, height, ratio] of viewports) await attempt('viewport ' + name, async (keep) => {
    const page = keep(await context.newPage());
    await page.setViewport({ width, height, deviceScaleFactor: ratio || 1, isMobile: !!ratio, hasTouch: !!ratio });
    await page.goto(base + 'index.html?speed=10', { waitUntil: 'load' });
    const seen = await when(page, '(book) => !!book.failure || !!book.geometry', `() => {
      const box = (id) => document.getElementById(id).getBoundingClientRect();
      const ids = ['screen', 'status', 'adapter', 'mode', 'speed', 'run', 'scene'];
      const out = ids.filter((id) => { const r = box(id); return r.top < 0 || r.left < 0 || r.bottom > innerHeight ||
        r.right > innerWidth || r.width === 0; });
      const screen = box('screen');
      const small = ['adapter', 'mode', 'speed', 'run'].filter((id) => box(id).height < 24 || box(id).width < 24);
      const g = self.vortanePage.geometry;
      return { out, small, width: screen.width, height: screen.height, scroll: document.documentElement.scrollWidth > innerWidth,
               column: screen.width / (g.pictureWidth / g.cellWidth), factors: g.x + 'x' + g.y };
    }`);
    console.log('viewport ' + name + ' out_of_view=' + (seen.out.join(',') || 'none') + ' too_small=' +
      (seen.small.join(',') || 'none') + ' screen=' + seen.width + 'x' + seen.height + ' side_scroll=' + seen.scroll +
      ' column_px=' + seen.column.toFixed(2) + ' factors=' + seen.factors);
  });
}

// The page's landmarks and names for a screen reader, and the access keys it tells of.
async function checkLandmarks(context, base, keep) {
  const page = keep(await open(context, base + 'index.html?speed=10'));
  const seen = await when(page, '(book) => !!book.geometry', `() => ({
    main: document.querySelectorAll('main').length,
    form: document.getElementById('controls').getAttribute('aria-label') || '',
    live: document.getElementById('status').getAttribute('aria-live'),
    keys: ['adapter', 'mode', 'speed', 'run'].map((id) => document.getElementById(id).accessKey).join(''),
    told: [...document.querySelectorAll('kbd')].map((k) => k.textContent).join(''),
    icon: document.querySelector('link[rel=icon]') ? document.querySelector('link[rel=icon]').getAttribute('href') : '' })`);
  await page.close();
  console.log('landmarks main=' + seen.main + ' form=' + word(seen.form) + ' live=' + seen.live + ' keys=' + seen.keys +
    ' told=' + word(seen.told) + ' icon=' + seen.icon);
}

// The controls: the adapter chosen from the keyboard offers only its modes and runs at once; R
// runs again, once with the network and once without it; a reload without the network runs too,
// from the files the service worker kept.
async function checkControlsAndOffline(browser, base, keep) {
  const context = keep(await browser.createBrowserContext());
  const page = await open(context, base + 'offline/index.html?speed=10');
  const done = (runs) => when(page, `(book) => book.runs >= ${runs} && book.done`, '() => true');
  await done(1);
  const facts = await page.evaluate(() => [...document.getElementById('adapter').options].map((o) => o.value));
  await page.focus('#adapter');
  const steps = facts.indexOf('mda');
  for (let i = 0; i < steps; ++i) await page.keyboard.press('ArrowDown');
  await done(1 + steps);
  const mda = await page.evaluate(() => ({
    modes: Array.from(document.getElementById('mode').options).map((option) => option.value).join(','),
    periodNs: self.vortanePage.run.framePeriodNs,
  }));
  await page.evaluate(() => document.activeElement.blur());
  const runs = () => page.evaluate(() => self.vortanePage.runs);
  const before = await runs();
  await page.keyboard.press('r');
  await done(before + 1);
  const kept = await when(page, '() => !!navigator.serviceWorker.controller', '() => true').then(() => page.evaluate(async () => {
    const names = await caches.keys();
    let count = 0;
    for (const name of names) count += (await (await caches.open(name)).keys()).length;
    return count;
  }));
  down.add('offline');
  await page.keyboard.press('R');
  await done(before + 2);
  const reruns = (await runs()) - before;
  await page.reload({ waitUntil: 'load' });
  const reloaded = await when(page, settled, '(book) => ({ failure: book.failure, done: book.done })');
  down.delete('offline');
  await context.close();
  console.log('controls mda_modes=' + mda.modes + ' mda_period_ns=' + mda.periodNs + ' reruns=' + reruns +
    ' files_kept=' + kept + ' offline_reload=' + (reloaded.done && !reloaded.failure) +
    ' offline_failure=' + word(reloaded.failure || ''));
}

async function firstFrames(browser, base, count) {
  const times = [];
  for (let i = 0; i < count; ++i) {
    const context = await browser.createBrowserContext();
    const page = await context.newPage();
    await page.goto(base + 'fresh' + i + '/index.html', { waitUntil: 'load' });
    times.push(await when(page, '(book) => book.firstFrameMs !== null', '(book) => book.firstFrameMs'));
    await context.close();
  }
  times.sort((a, b) => a - b);
  console.log('first_frame_ms median=' + times[count >> 1].toFixed(1) + ' all=' + times.map((t) => t.toFixed(1)).join(','));
}

async function main() {
  const server = await serve();
  const base = 'http://127.0.0.1:' + server.address().port + '/';
  const browser = await launch();
  try {
    if (casesArg === '--first-frame') {
      await firstFrames(browser, base, Number(countArg) || 5);
      return;
    }
    const cases = JSON.parse(fs.readFileSync(path.resolve(casesArg), 'utf8'));
    const context = await browser.createBrowserContext();
    for (const testCase of cases) await attempt(testCase.name, (keep) => checkRun(context, base + 'ok/', testCase, keep));
    await checkAddresses(context, base + 'ok/');
    await attempt('hidden', (keep) => checkHiddenTab(context, base + 'ok/', keep));
    await attempt('reduced', (keep) => checkReducedMotion(context, base + 'ok/', keep));
    await checkViewports(context, base + 'ok/');
    await attempt('landmarks', (keep) => checkLandmarks(context, base + 'ok/', keep));
    await context.close();
    await checkBrokenLoads(browser, base);
    await attempt('controls', (keep) => checkControlsAndOffline(browser, base, keep));
    console.log('server not_found=' + (notFound.join(',') || 'none'));
  } finally {
    await browser.close();
    server.close();
  }
}

main().catch((failure) => {
  console.error(String(failure && failure.stack ? failure.stack : failure));
  process.exit(1);
});
