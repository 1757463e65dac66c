// Draws a frame of the modelled text screen into RGBA pixels, dot by dot from the PC's ROM fonts.
(function (exports) {
  'use strict';

  // The 16 colours of the standard text palette, as the colour adapters show them.
  const textColours = [
    0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
    0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
  ];
  // A monochrome monitor's phosphor: dark, normal and intense.
  const phosphor = { dark: 0x000000, normal: 0x28b028, intense: 0x80ff80 };
  const blinkBit = 0x80;
  const intenseBit = 0x08;

  // Reads the glyph file: the Unicode code point of each of the 256 codes, then the fonts by "WxH".
  exports.parseFonts = function (buffer) {
    const view = new DataView(buffer);
    const magic = String.fromCharCode(view.getUint8(0), view.getUint8(1), view.getUint8(2), view.getUint8(3));
    if (magic !== 'VFNT') throw new Error('not a glyph file');
    const count = view.getUint16(4, true);
    let at = 6;
    const codePoints = new Uint16Array(256);
    for (let code = 0; code < 256; ++code, at += 2) codePoints[code] = view.getUint16(at, true);
    const fonts = {};
    for (let i = 0; i < count; ++i) {
      const width = view.getUint8(at);
      const height = view.getUint8(at + 1);
      at += 2;
      const rows = new Uint16Array(256 * height);
      for (let r = 0; r < rows.length; ++r, at += 2) rows[r] = view.getUint16(at, true);
      fonts[width + 'x' + height] = { width, height, rows };
    }
    return { codePoints, fonts };
  };

  // The ROM font each adapter shows a mode's characters in.
  exports.fontFor = function (glyphs, mono, charHeight) {
    if (mono) return glyphs.fonts['9x14'];
    if (charHeight >= 16) return glyphs.fonts['9x16'];
    if (charHeight >= 14) return glyphs.fonts['8x14'];
    return glyphs.fonts['8x8'];
  };

  // A 40-column mode shows each dot twice as wide, so every mode fills the same screen.
  function dotWidth(frame) {
    return frame.columns <= 40 ? 2 : 1;
  }

  exports.pictureSize = function (frame, font) {
    return { width: frame.columns * font.width * dotWidth(frame), height: frame.rows * font.height };
  };

  // Foreground and background of a cell. Bit 7 blinks, so backgrounds have 8 colours; blinking
  // text is drawn steadily. The monochrome card knows only normal, intense, underlined and reverse.
  function coloursOf(attribute, mono) {
    if (!mono) return { fg: textColours[attribute & 0x0f], bg: textColours[(attribute & ~blinkBit) >> 4], underline: false };
    const fore = attribute & 0x07;
    const back = (attribute >> 4) & 0x07;
    const lit = attribute & intenseBit ? phosphor.intense : phosphor.normal;
    if (back === 0x07 && fore === 0) return { fg: phosphor.dark, bg: phosphor.normal, underline: false };
    if (fore === 0) return { fg: phosphor.dark, bg: phosphor.dark, underline: false };
    return { fg: lit, bg: phosphor.dark, underline: fore === 1 };
  }

  function put(data, index, rgb) {
    data[index] = rgb >> 16;
    data[index + 1] = (rgb >> 8) & 0xff;
    data[index + 2] = rgb & 0xff;
    data[index + 3] = 0xff;
  }

  function drawCell(image, frame, font, mono, row, column, cursorHere) {
    const cell = frame.cells[row * frame.columns + column];
    const colours = coloursOf(cell >> 8, mono);
    const glyph = (cell & 0xff) * font.height;
    const wide = dotWidth(frame);
    // The cursor covers the cell's two lowest lines on colour, the two above the last on monochrome.
    const cursorFrom = font.height - (mono ? 3 : 2);
    for (let line = 0; line < font.height; ++line) {
      let bits = font.rows[glyph + line];
      if (colours.underline && line === font.height - 1) bits = 0xffff;
      if (cursorHere && line >= cursorFrom && line < cursorFrom + 2) bits = 0xffff;
      let index = ((row * font.height + line) * image.width + column * font.width * wide) * 4;
      for (let dot = 0; dot < font.width; ++dot) {
        const rgb = bits & (0x8000 >> dot) ? colours.fg : colours.bg;
        for (let w = 0; w < wide; ++w, index += 4) put(image.data, index, rgb);
      }
    }
  }

  // image is { width, height, data } of pictureSize(frame, font); frame holds rows, columns,
  // cells (character in the low byte, attribute in the high) and the cursor.
  exports.drawFrame = function (image, frame, font, mono) {
    for (let row = 0; row < frame.rows; ++row) {
      for (let column = 0; column < frame.columns; ++column) {
        const cursorHere = frame.cursorVisible && frame.cursorRow === row && frame.cursorColumn === column;
        drawCell(image, frame, font, mono, row, column, cursorHere);
      }
    }
  };

  // The user's text in the PC's character set: each character by its code, '?' where it has none.
  exports.toPcBytes = function (text, codePoints) {
    const codes = new Map();
    for (let code = 255; code >= 1; --code) codes.set(codePoints[code], code);
    const bytes = [];
    for (const character of text) {
      if (character === '\n') bytes.push(0x0a);
      else bytes.push(codes.get(character.codePointAt(0)) ?? 0x3f);
    }
    return Uint8Array.from(bytes);
  };
})(typeof module !== 'undefined' ? module.exports : (self.VortaneDraw = {}));
