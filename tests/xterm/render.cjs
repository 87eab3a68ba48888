// Renders a caller's bytes as xterm.js (headless, 80 x 25) shows them, in
// the form art_caller writes the local screen: 25 rows of 80 glyphs, then
// 25 rows of 80 PC attribute bytes in hexadecimal (foreground, bright,
// background, blink), so that the two can be compared cell by cell.
//
// Usage: node render.cjs WIRE utf-8|cp437 [GLYPHS]
//   utf-8   the bytes are UTF-8, as xterm.js reads them
//   cp437   the terminal reads code page 437: every byte that the door's
//           output translator treats as a glyph is drawn as the code point
//           GLYPHS gives for it (one per line, decimal, for bytes 0-255, as
//           art_caller --glyphs writes them from the door's own table)
'use strict';
const fs = require('fs');
const { Terminal } = require('@xterm/headless');

const [wirePath, charset, glyphsPath] = process.argv.slice(2);
const wire = fs.readFileSync(wirePath);

// The bytes a code page 437 terminal acts on rather than draws.
const kControls = new Set([0x00, 0x07, 0x08, 0x09, 0x0a, 0x0c, 0x0d, 0x1b]);

function cp437Text(bytes, glyphs) {
  let text = '';
  let state = 'text';
  for (const byte of bytes) {
    if (state === 'esc') {
      text += String.fromCharCode(byte);
      state = byte === 0x5b ? 'csi' : 'text';
      continue;
    }
    if (state === 'csi') {
      text += String.fromCharCode(byte);
      if (byte >= 0x40 && byte <= 0x7e) state = 'text';
      continue;
    }
    if (byte === 0x1b) state = 'esc';
    text += kControls.has(byte) || (byte >= 0x20 && byte < 0x7f) ? String.fromCharCode(byte)
                                                                  : String.fromCodePoint(glyphs[byte]);
  }
  return text;
}

// ANSI numbers its colours black, red, green, yellow, blue, magenta, cyan,
// white; the PC black, blue, green, cyan, red, magenta, brown, grey.
const kPcColour = [0, 4, 2, 6, 1, 5, 3, 7];

// xterm's palette index and bold back to the PC attribute byte.
function attribute(cell) {
  let foreground = cell.isFgDefault() ? 7 : kPcColour[cell.getFgColor() & 7];
  if (cell.isBold() || (!cell.isFgDefault() && cell.getFgColor() >= 8)) foreground |= 8;
  const background = cell.isBgDefault() ? 0 : kPcColour[cell.getBgColor() & 7];
  return foreground | (background << 4) | (cell.isBlink() ? 0x80 : 0);
}

const terminal = new Terminal({ cols: 80, rows: 25, allowProposedApi: true, scrollback: 0 });
const data = charset === 'cp437'
  ? cp437Text(wire, fs.readFileSync(glyphsPath, 'utf8').trim().split('\n').map(Number))
  : wire;
terminal.write(data, () => {
  const buffer = terminal.buffer.active;
  const glyphRows = [];
  const attributeRows = [];
  for (let y = 0; y < 25; ++y) {
    const line = buffer.getLine(buffer.viewportY + y);
    let glyphs = '';
    let attributes = '';
    for (let x = 0; x < 80; ++x) {
      const cell = line.getCell(x);
      glyphs += cell.getChars() || ' ';
      attributes += attribute(cell).toString(16).toUpperCase().padStart(2, '0');
    }
    glyphRows.push(glyphs);
    attributeRows.push(attributes);
  }
  process.stdout.write(glyphRows.concat(attributeRows).join('\n') + '\n');
});
