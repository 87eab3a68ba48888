// A BBS that converts for a UTF-8 caller, with xterm.js (headless) as that
// caller's terminal: the door connects to the BBS's port, as in a BBS's
// socket mode; what the door sends, code page 437, reaches the terminal as
// UTF-8, and what the terminal answers or types goes back as code page 437,
// the way a BBS with its own conversion relays it. The BBS's conversion is
// its own table here, not the door's.
//
// Usage: node converting_bbs.cjs PORT_FILE SCREEN_FILE [BEFORE]
//   PORT_FILE    receives the port the BBS listens on (127.0.0.1), once it
//                listens
//   SCREEN_FILE  receives the terminal's 80 x 25 screen when the door has
//                hung up: 25 rows of glyphs, then "cursor ROW COLUMN"
//                (1-based)
//   BEFORE       what the BBS showed before it started the door (its menu
//                text, say), in UTF-8
'use strict';
const fs = require('fs');
const net = require('net');
const { Terminal } = require('@xterm/headless');

const [portFile, screenFile, before = ''] = process.argv.slice(2);

// Code page 437's upper half as Unicode; the lower half is ASCII, controls
// included, as a BBS's conversion leaves it.
const kUpperHalf =
  'ÇüéâäàåçêëèïîìÄÅÉæÆôöòûùÿÖÜ¢£¥₧ƒáíóúñÑªº¿⌐¬½¼¡«»░▒▓│┤╡╢╖╕╣║╗╝╜╛┐' +
  '└┴┬├─┼╞╟╚╔╩╦╠═╬╧╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀αßΓπΣσµτΦΘΩδ∞φε∩≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00a0';
const kToCp437 = new Map([...kUpperHalf].map((glyph, index) => [glyph, 0x80 + index]));

function toUtf8(bytes) {
  let text = '';
  for (const byte of bytes) text += byte < 0x80 ? String.fromCharCode(byte) : kUpperHalf[byte - 0x80];
  return text;
}

function toCp437(text) {
  const bytes = [];
  for (const glyph of text) {
    const code = glyph.codePointAt(0);
    bytes.push(code < 0x80 ? code : kToCp437.get(glyph) ?? 0x3f);
  }
  return Buffer.from(bytes);
}

const terminal = new Terminal({ cols: 80, rows: 25, allowProposedApi: true, scrollback: 0 });
terminal.write(before);

function writeAtomically(path, text) {
  fs.writeFileSync(path + '.part', text);
  fs.renameSync(path + '.part', path);
}

function dumpScreen() {
  const buffer = terminal.buffer.active;
  const rows = [];
  for (let y = 0; y < 25; ++y) {
    const line = buffer.getLine(buffer.viewportY + y);
    let glyphs = '';
    for (let x = 0; x < 80; ++x) glyphs += line.getCell(x).getChars() || ' ';
    rows.push(glyphs);
  }
  rows.push(`cursor ${buffer.cursorY + 1} ${buffer.cursorX + 1}`);
  writeAtomically(screenFile, rows.join('\n') + '\n');
  process.exit(0);
}

const server = net.createServer((door) => {
  server.close();  // one caller
  terminal.onData((answer) => door.write(toCp437(answer)));
  door.on('data', (bytes) => terminal.write(toUtf8(bytes)));
  door.on('error', () => {});
  door.on('close', () => terminal.write('', dumpScreen));
});
server.listen(0, '127.0.0.1', () => writeAtomically(portFile, String(server.address().port)));
// A door that never comes or never hangs up must not keep the test waiting.
setTimeout(() => process.exit(1), 60000).unref();
