// The PCs the page offers: adapters, text modes and speeds, the terminal front end's choices.
(function (exports) {
  'use strict';

  // The module's numbers for the adapters are those of the model's adapters.
  exports.adapters = [
    { name: 'vga', label: 'VGA', model: 3, mono: false },
    { name: 'ega', label: 'EGA', model: 2, mono: false },
    { name: 'cga', label: 'CGA', model: 1, mono: false },
    { name: 'mda', label: 'MDA', model: 0, mono: true },
    { name: 'hercules', label: 'Hercules', model: 4, mono: true },
  ];

  exports.modes = [
    { name: '80x25', label: '80\u00d725', columns: 80, rows: 25 },
    { name: '80x43', label: '80\u00d743', columns: 80, rows: 43 },
    { name: '80x50', label: '80\u00d750', columns: 80, rows: 50 },
    { name: '40x25', label: '40\u00d725', columns: 40, rows: 25 },
  ];

  // How many times as fast as the real PC the whole machine runs: timer, frames and pause alike.
  exports.speeds = [0.5, 1, 2, 4, 10];
  exports.defaultSpeed = 1;

  // The BIOS mode number of a text mode: 7 on a monochrome card, which has 80 columns only
  // (-1 for none), and 1 or 3 by width on a colour one.
  exports.modeNumber = function (adapter, mode) {
    if (adapter.mono) return mode.columns === 80 ? 7 : -1;
    return mode.columns === 40 ? 1 : 3;
  };

  // What the user's screen showed before the program's name was typed.
  exports.defaultScene = [
    'C:\\>cd \\work',
    '',
    'C:\\WORK>dir /w',
    '',
    ' Volume in drive C is WORK',
    ' Directory of C:\\WORK',
    '',
    '[.]          [..]         [BUILD]      NOTES.TXT    PLAN.TXT',
    'REPORT.DOC   BUDGET.WKS   LETTER.TXT',
    '        8 file(s)         28,836 bytes',
    '                      21,372,928 bytes free',
    '',
    'C:\\WORK>vortane',
  ].join('\n');

  exports.find = function (list, name) {
    return list.find((item) => item.name === name);
  };
})(typeof module !== 'undefined' ? module.exports : (self.VortaneChoices = {}));
