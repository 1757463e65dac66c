// Runs the program in the WebAssembly module and reads back every recorded frame.
(function (exports) {
  'use strict';

  const cursorVisibleBit = 1 << 16;

  // The height of a text mode's characters on an adapter, 0 when the adapter has no such mode.
  exports.charHeight = function (module, adapter, modeNumber, rows) {
    return module._vortane_mode_char_height(adapter.model, modeNumber, rows);
  };

  // sceneBytes: the user's lines in the PC's character set, each ended by a line feed.
  // Returns null when the adapter has no such mode.
  exports.run = function (module, adapter, modeNumber, rows, sceneBytes) {
    const scene = module._malloc(sceneBytes.length + 1);
    module.HEAPU8.set(sceneBytes, scene);
    module.HEAPU8[scene + sceneBytes.length] = 0;
    const count = module._vortane_run(adapter.model, modeNumber, rows, scene);
    module._free(scene);
    if (count === 0) return null;
    const frames = [];
    for (let i = 0; i < count; ++i) {
      const columns = module._vortane_frame_columns(i);
      const frameRows = module._vortane_frame_rows(i);
      const cells = module._vortane_frame_cells(i) >>> 1;
      const cursor = module._vortane_frame_cursor(i);
      frames.push({
        timeNs: module._vortane_frame_time_ns(i),
        rows: frameRows,
        columns,
        cells: module.HEAPU16.slice(cells, cells + frameRows * columns),
        cursorRow: (cursor >> 8) & 0xff,
        cursorColumn: cursor & 0xff,
        cursorVisible: (cursor & cursorVisibleBit) !== 0,
      });
    }
    return {
      frames,
      framePeriodNs: module._vortane_frame_period_ns(),
      exitStatus: module._vortane_exit_status(),
      hash: (module._vortane_frames_hash_high() >>> 0).toString(16).padStart(8, '0') +
        (module._vortane_frames_hash_low() >>> 0).toString(16).padStart(8, '0'),
    };
  };
})(typeof module !== 'undefined' ? module.exports : (self.VortaneRun = {}));
