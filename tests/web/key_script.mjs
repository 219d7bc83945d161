// Key scripts as the headless runner reads them, turned into the keys a
// person would press in the browser: KeyboardEvent.code on a US keyboard,
// with Shift where the script or the character asks for it.
//
// A script is tokens separated by white space; '#' at the start of a token
// comments out the rest of the line; TOKEN*N repeats; Shift+NAME holds
// Shift; Break is Ctrl+Break (Ctrl+Pause); snap takes a snapshot.

const kNamedCodes = {
  Enter: 'Enter', Esc: 'Escape', Space: 'Space', Tab: 'Tab', Backspace: 'Backspace',
  Left: 'ArrowLeft', Right: 'ArrowRight', Up: 'ArrowUp', Down: 'ArrowDown',
  PgUp: 'PageUp', PgDn: 'PageDown', Home: 'Home', End: 'End', Ins: 'Insert', Del: 'Delete',
};
for (let n = 1; n <= 12; ++n) {
  kNamedCodes['F' + n] = 'F' + n;
}

// The printable characters by key position, plain and with Shift.
const kRows = [
  ['1234567890-=', '!@#$%^&*()_+',
   ['Digit1', 'Digit2', 'Digit3', 'Digit4', 'Digit5', 'Digit6', 'Digit7', 'Digit8', 'Digit9',
    'Digit0', 'Minus', 'Equal']],
  ['qwertyuiop[]', 'QWERTYUIOP{}',
   ['KeyQ', 'KeyW', 'KeyE', 'KeyR', 'KeyT', 'KeyY', 'KeyU', 'KeyI', 'KeyO', 'KeyP',
    'BracketLeft', 'BracketRight']],
  ['asdfghjkl;\'`', 'ASDFGHJKL:"~',
   ['KeyA', 'KeyS', 'KeyD', 'KeyF', 'KeyG', 'KeyH', 'KeyJ', 'KeyK', 'KeyL', 'Semicolon',
    'Quote', 'Backquote']],
  ['\\zxcvbnm,./', '|ZXCVBNM<>?',
   ['Backslash', 'KeyZ', 'KeyX', 'KeyC', 'KeyV', 'KeyB', 'KeyN', 'KeyM', 'Comma', 'Period',
    'Slash']],
];

function keyOfCharacter(c) {
  for (const [plain, shifted, codes] of kRows) {
    if (plain.includes(c)) {
      return { code: codes[plain.indexOf(c)], shift: false };
    }
    if (shifted.includes(c)) {
      return { code: codes[shifted.indexOf(c)], shift: true };
    }
  }
  return null;
}

// The key a token names, or null: { code, shift, token }.
export function keyOfToken(token) {
  let shift = false;
  let name = token;
  if (name.length > 6 && name.startsWith('Shift+')) {
    shift = true;
    name = name.slice(6);
  }
  if (Object.hasOwn(kNamedCodes, name)) {
    return { code: kNamedCodes[name], shift, token: name };
  }
  if (name.length === 1 && name > ' ' && name < '\x7f') {
    const key = keyOfCharacter(name);
    if (key !== null) {
      return { code: key.code, shift: shift || key.shift, token: name };
    }
  }
  return null;
}

// Steps: { kind: 'key', code, shift, token }, { kind: 'snap' }, { kind: 'break' }.
// Throws on what the runner refuses, naming the line as it does.
export function parseKeyScript(text) {
  const steps = [];
  const lines = text.split('\n');
  for (let l = 0; l < lines.length; ++l) {
    for (const token of lines[l].split(/\s+/)) {
      if (token === '') {
        continue;
      }
      if (token.startsWith('#')) {
        break;
      }
      let base = token;
      let count = 1;
      // "**3" repeats the key "*"; a lone "*" is that character.
      const star = token.lastIndexOf('*');
      if (star > 0) {
        const digits = token.slice(star + 1);
        if (!/^[0-9]{1,6}$/.test(digits) || Number(digits) < 1) {
          throw new Error(`line ${l + 1}: bad repeat count in '${token}'`);
        }
        count = Number(digits);
        base = token.slice(0, star);
      }
      let step;
      if (base === 'snap') {
        step = { kind: 'snap' };
      } else if (base === 'Break') {
        step = { kind: 'break' };
      } else {
        const key = keyOfToken(base);
        if (key === null) {
          throw new Error(`line ${l + 1}: unknown key '${token}'`);
        }
        step = { kind: 'key', ...key };
      }
      for (let n = 0; n < count; ++n) {
        steps.push(step);
      }
    }
  }
  return steps;
}
