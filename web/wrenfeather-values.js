// Page values on the bridge between a page and wrenfeather-host serve: the tagged JSON form in
// which element.postMessage values travel to the module, and the module's messages come back.
//
//   null, true/false, "text"   as themselves
//   int32                      a JSON integer: 7 (a number that is an integer in the int32
//                              range and not -0, as the browser hands numbers to a plugin)
//   other numbers              ["d", 0.5], ["d", "NaN"], ["d", "Infinity"], ["d", "-Infinity"],
//                              ["d", "-0"]
//   array                      ["a", element, ...] (holes are undefined)
//   object                     a JSON object of its own enumerable string keys
//   undefined                  ["u"]
//   ArrayBuffer                ["b", "<base64>"] (a typed array or DataView sends its bytes)
//
// A JSON array is always a tagged form, so no object key is reserved. Functions, symbols,
// bigints, cycles and values nested deeper than 64 levels cannot be sent: encodeValue throws a
// TypeError, as postMessage does for a value it cannot clone.

export const MAX_DEPTH = 64;

const INT32_MIN = -2147483648;
const INT32_MAX = 2147483647;

function isInt32(n) {
  return Number.isInteger(n) && n >= INT32_MIN && n <= INT32_MAX && !Object.is(n, -0);
}

function bytesToBase64(bytes) {
  let binary = '';
  const chunk = 0x8000;
  for (let i = 0; i < bytes.length; i += chunk) {
    binary += String.fromCharCode.apply(null, bytes.subarray(i, i + chunk));
  }
  return btoa(binary);
}

function base64ToBuffer(text) {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes.buffer;
}

function encodeNumber(n) {
  if (isInt32(n)) return n;
  if (Number.isNaN(n)) return ['d', 'NaN'];
  if (n === Infinity) return ['d', 'Infinity'];
  if (n === -Infinity) return ['d', '-Infinity'];
  if (Object.is(n, -0)) return ['d', '-0'];
  return ['d', n];
}

function encode(value, depth, open) {
  if (depth > MAX_DEPTH) throw new TypeError(`postMessage: the value is nested deeper than ${MAX_DEPTH} levels`);
  switch (typeof value) {
    case 'undefined':
      return ['u'];
    case 'boolean':
    case 'string':
      return value;
    case 'number':
      return encodeNumber(value);
    case 'object':
      break;
    default:
      throw new TypeError(`postMessage: a ${typeof value} cannot be sent to the module`);
  }
  if (value === null) return null;
  if (value instanceof ArrayBuffer) return ['b', bytesToBase64(new Uint8Array(value))];
  if (ArrayBuffer.isView(value)) {
    return ['b', bytesToBase64(new Uint8Array(value.buffer, value.byteOffset, value.byteLength))];
  }
  if (open.has(value)) throw new TypeError('postMessage: the value contains a cycle');
  open.add(value);
  let out;
  if (Array.isArray(value)) {
    out = ['a'];
    for (let i = 0; i < value.length; i += 1) out.push(encode(value[i], depth + 1, open));
  } else {
    out = {};
    for (const key of Object.keys(value)) {
      // defineProperty keeps a key such as "__proto__" an ordinary key.
      Object.defineProperty(out, key, { value: encode(value[key], depth + 1, open), enumerable: true, writable: true, configurable: true });
    }
  }
  open.delete(value);
  return out;
}

/** The tagged JSON form of a page value (not yet a string). Throws a TypeError for what cannot be sent. */
export function encodeValue(value) {
  return encode(value, 0, new Set());
}

function fail(where, what) {
  throw new TypeError(`wrenfeather value ${where || '(top)'}: ${what}`);
}

function decode(json, where) {
  if (json === null || typeof json === 'boolean' || typeof json === 'string') return json;
  if (typeof json === 'number') {
    if (!isInt32(json)) fail(where, 'a bare number that is not an int32');
    return json;
  }
  if (Array.isArray(json)) {
    const tag = json[0];
    if (tag === 'u' && json.length === 1) return undefined;
    if (tag === 'd' && json.length === 2) {
      const d = json[1];
      if (typeof d === 'number') return d;
      if (d === 'NaN') return NaN;
      if (d === 'Infinity') return Infinity;
      if (d === '-Infinity') return -Infinity;
      if (d === '-0') return -0;
      fail(where, 'a malformed double');
    }
    if (tag === 'b' && json.length === 2 && typeof json[1] === 'string') return base64ToBuffer(json[1]);
    if (tag === 'a') return json.slice(1).map((item, i) => decode(item, `${where}/${i}`));
    fail(where, 'an array without a known tag');
  }
  if (typeof json === 'object') {
    const out = {};
    for (const key of Object.keys(json)) {
      Object.defineProperty(out, key, { value: decode(json[key], `${where}/${key}`), enumerable: true, writable: true, configurable: true });
    }
    return out;
  }
  return fail(where, 'not a value');
}

/** The page value of a tagged JSON form (already parsed). Throws a TypeError when malformed. */
export function decodeValue(json) {
  return decode(json, '');
}
