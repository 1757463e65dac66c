// Runs the page's WebAssembly module under node for one case and prints the run's frames as a hash.
//
// usage: node web_module_check.js PAGE_DIR ADAPTER MODE SCENE_FILE
// ADAPTER and MODE are the page's names (vga, 80x25). Prints one line:
//   frames=N status=S module_hash=H page_hash=H
// module_hash is the module's own hash of its frames, page_hash the same FNV-1a computed here
// from the frames as the page reads them out of the module.
'use strict';

const fs = require('fs');
const path = require('path');

const [pageArg, adapterName, modeName, sceneFile] = process.argv.slice(2);
const pageDir = path.resolve(pageArg);
const choices = require(path.join(pageDir, 'choices.js'));
const runner = require(path.join(pageDir, 'module_run.js'));
const factory = require(path.join(pageDir, 'vortane.js'));

const fnvOffsetBasis = 14695981039346656037n;
const fnvPrime = 1099511628211n;
const mask64 = (1n << 64n) - 1n;

function framesHash(frames) {
  let hash = fnvOffsetBasis;
  const add = (value, bytes) => {
    let number = BigInt(value);
    for (let i = 0; i < bytes; ++i, number >>= 8n) hash = ((hash ^ (number & 0xffn)) * fnvPrime) & mask64;
  };
  for (const frame of frames) {
    add(frame.timeNs, 8);
    add(frame.rows, 2);
    add(frame.columns, 2);
    for (const cell of frame.cells) add(cell, 2);
    add(frame.cursorRow, 1);
    add(frame.cursorColumn, 1);
    add(frame.cursorVisible ? 1 : 0, 1);
  }
  return hash.toString(16).padStart(16, '0');
}

// The module is handed its bytes, so that node never fetches it.
factory({ wasmBinary: fs.readFileSync(path.join(pageDir, 'vortane.wasm')) }).then((module) => {
  const adapter = choices.find(choices.adapters, adapterName);
  const mode = choices.find(choices.modes, modeName);
  const scene = fs.readFileSync(sceneFile);
  const run = runner.run(module, adapter, choices.modeNumber(adapter, mode), mode.rows, scene);
  if (run === null) {
    console.log('frames=0');
    return;
  }
  console.log('frames=' + run.frames.length + ' status=' + run.exitStatus + ' module_hash=' + run.hash +
    ' page_hash=' + framesHash(run.frames));
}).catch((failure) => {
  console.error(String(failure));
  process.exit(1);
});
