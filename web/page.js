// The page's one loop: runs the program in the module, then shows at each browser frame the model's latest frame.
(function () {
  'use strict';

  const choices = self.VortaneChoices;
  const draw = self.VortaneDraw;
  const runner = self.VortaneRun;
  const nsPerMs = 1e6;
  const query = new URLSearchParams(location.search);
  const element = (id) => document.getElementById(id);
  const canvas = element('screen');
  const context = canvas.getContext('2d', { alpha: false });

  // What the run shows and what it has shown, for the reader of the page and for its tests:
  // ticks holds the time of every browser frame of the run, shown { atMs, frame } each time
  // one put up a new model frame, and pictures (with ?keep) the pixels of each frame put up.
  const book = (self.vortanePage = { run: null, runs: 0, ticks: [], shown: [], pictures: {},
                                     keepPictures: query.has('keep'), firstFrameMs: null, done: false });
  let module = null;
  let glyphs = null;
  let playback = null;

  function fillSelect(select, list, label, value) {
    select.replaceChildren(...list.map((item) => new Option(label(item), value(item))));
  }

  function selected() {
    const adapter = choices.find(choices.adapters, element('adapter').value);
    const mode = choices.find(choices.modes, element('mode').value);
    return { adapter, mode, speed: Number(element('speed').value) };
  }

  // Only the modes the chosen adapter has are offered; the mode chosen stays if it can.
  function offerModes() {
    const adapter = choices.find(choices.adapters, element('adapter').value);
    const previous = element('mode').value;
    const usable = choices.modes.filter((mode) =>
      runner.charHeight(module, adapter, choices.modeNumber(adapter, mode), mode.rows) > 0);
    fillSelect(element('mode'), usable, (mode) => mode.label, (mode) => mode.name);
    if (usable.some((mode) => mode.name === previous)) element('mode').value = previous;
  }

  function show(index) {
    const frame = playback.run.frames[index];
    const image = playback.image;
    draw.drawFrame(image, frame, playback.font, playback.adapter.mono);
    context.putImageData(image, 0, 0);
    if (book.keepPictures) book.pictures[index] = image.data.slice();
  }

  // The latest model frame at a moment of the page's clock.
  function frameAt(nowMs) {
    const virtualNs = (nowMs - playback.startMs) * nsPerMs * playback.speed;
    const frames = playback.run.frames;
    let index = playback.shownIndex;
    while (index + 1 < frames.length && frames[index + 1].timeNs <= virtualNs) ++index;
    return index;
  }

  // A run asked for later replaces this one, whose browser frames then stop.
  function tick(current, nowMs) {
    if (current !== playback) return;
    book.ticks.push(nowMs);
    const index = frameAt(nowMs);
    if (index !== current.shownIndex) {
      show(index);
      current.shownIndex = index;
      book.shown.push({ atMs: nowMs, frame: index });
    }
    if (index + 1 < current.run.frames.length) {
      requestAnimationFrame((next) => tick(current, next));
    } else {
      book.done = true;
      element('status').textContent = 'The run has ended (exit status ' + current.run.exitStatus + ').';
    }
  }

  function start() {
    const { adapter, mode, speed } = selected();
    const number = choices.modeNumber(adapter, mode);
    const scene = draw.toPcBytes(element('scene').value.replace(/\r/g, '') + '\n', glyphs.codePoints);
    const run = runner.run(module, adapter, number, mode.rows, scene);
    const font = draw.fontFor(glyphs, adapter.mono, runner.charHeight(module, adapter, number, mode.rows));
    const size = draw.pictureSize(run.frames[0], font);
    canvas.width = size.width;
    canvas.height = size.height;
    book.run = run;
    book.runs += 1;
    book.ticks = [];
    book.shown = [];
    book.pictures = {};
    book.done = false;
    const period = (run.framePeriodNs / nsPerMs).toFixed(2);
    element('status').textContent = adapter.label + ' ' + mode.label + ', frames of ' + period + ' ms, speed ' +
      speed + '\u00d7: running.';
    playback = { run, font, adapter, speed, image: context.createImageData(size.width, size.height),
                 startMs: 0, shownIndex: 0 };
    // The user's lines go up at once, and the run's clock starts as they do. Browser frames
    // are then timed by their own stamps, which may come from before that moment.
    show(0);
    playback.startMs = performance.now();
    book.shown.push({ atMs: playback.startMs, frame: 0 });
    if (book.firstFrameMs === null) book.firstFrameMs = playback.startMs;
    const current = playback;
    requestAnimationFrame((nowMs) => tick(current, nowMs));
  }

  function setUp() {
    fillSelect(element('adapter'), choices.adapters, (a) => a.label, (a) => a.name);
    fillSelect(element('speed'), choices.speeds, (s) => s + '\u00d7', (s) => String(s));
    element('adapter').value = query.get('adapter') || choices.adapters[0].name;
    element('speed').value = query.get('speed') || String(choices.defaultSpeed);
    offerModes();
    if (query.has('mode')) element('mode').value = query.get('mode');
    element('scene').value = query.has('scene') ? query.get('scene') : choices.defaultScene;
    element('adapter').addEventListener('change', () => { offerModes(); start(); });
    element('mode').addEventListener('change', start);
    element('speed').addEventListener('change', start);
    element('controls').addEventListener('submit', (event) => { event.preventDefault(); start(); });
    document.addEventListener('keydown', (event) => {
      const typing = event.target instanceof HTMLTextAreaElement || event.target instanceof HTMLSelectElement;
      if (!typing && !event.ctrlKey && !event.altKey && !event.metaKey && (event.key === 'r' || event.key === 'R')) {
        event.preventDefault();
        start();
      }
    });
    start();
  }

  // The glyphs and the module load together; both stay in memory, so a run never needs the network.
  Promise.all([
    fetch('fonts.bin').then((response) => response.arrayBuffer()),
    self.VortaneModule(),
  ]).then(([fontFile, loaded]) => {
    glyphs = draw.parseFonts(fontFile);
    module = loaded;
    setUp();
  }).catch((failure) => {
    element('status').textContent = 'The page could not start: ' + failure;
    book.failure = String(failure);
  });
})();
