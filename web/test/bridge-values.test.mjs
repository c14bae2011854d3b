// The bridge's value encoding on the page side: which numbers are int32 on the wire, the tagged
// forms, that decoding gives back what was encoded, and what is refused.
import assert from 'node:assert/strict';
import { describe, test } from 'node:test';
import { MAX_DEPTH, decodeValue, encodeValue } from '../wrenfeather-values.js';

const wire = (value) => JSON.stringify(encodeValue(value));

describe('bridge value encoding', () => {
  test('each kind of value has one wire form', () => {
    const cases = [
      [7, '7'], [-2147483648, '-2147483648'], [2147483647, '2147483647'],
      [2147483648, '["d",2147483648]'], [0.5, '["d",0.5]'], [-0, '["d","-0"]'], [NaN, '["d","NaN"]'],
      [Infinity, '["d","Infinity"]'], [-Infinity, '["d","-Infinity"]'], [1e300, '["d",1e+300]'],
      [null, 'null'], [undefined, '["u"]'], [true, 'true'], ['t\u00e9xt', '"t\u00e9xt"'],
      [[], '["a"]'], [[1, [2.5]], '["a",1,["a",["d",2.5]]]'], [[, 1], '["a",["u"],1]'],
      [{ type: 'Request', volume: 0.5 }, '{"type":"Request","volume":["d",0.5]}'],
      [{ d: 1 }, '{"d":1}'], [new Uint8Array([0, 255, 16, 128]).buffer, '["b","AP8QgA=="]'],
      [new Uint8Array([9, 0, 255, 16, 128, 9]).subarray(1, 5), '["b","AP8QgA=="]'],
    ];
    for (const [value, expected] of cases) assert.equal(wire(value), expected, String(value));
  });

  test('decoding gives back what was encoded', () => {
    const values = [0, -1, 0.1, -0, NaN, Infinity, 'x', '', null, true, undefined, [1, 'a', [undefined, null]],
      { nested: { list: [1.5, { deep: 'yes' }] }, ['__proto__']: 'plain key' }];
    for (const value of values) {
      const back = decodeValue(JSON.parse(wire(value)));
      assert.deepEqual(back, value);
      if (typeof value === 'number') assert.ok(Object.is(back, value), String(value));
    }
    const obj = decodeValue(JSON.parse('{"__proto__":{"polluted":1}}'));
    assert.deepEqual(Object.keys(obj), ['__proto__'], 'an own key, not the prototype');
    assert.equal({}.polluted, undefined);
    const buffer = decodeValue(['b', 'AP8QgA==']);
    assert.ok(buffer instanceof ArrayBuffer);
    assert.deepEqual(Array.from(new Uint8Array(buffer)), [0, 255, 16, 128]);
  });

  test('what cannot be sent throws a TypeError', () => {
    const cyclic = [];
    cyclic.push(cyclic);
    let deep = 1;
    for (let i = 0; i <= MAX_DEPTH; i += 1) deep = [deep];
    for (const bad of [() => 0, Symbol('s'), 1n, cyclic, { a: { b: cyclic } }, deep]) {
      assert.throws(() => encodeValue(bad), TypeError);
    }
    const shared = { x: 1 };
    assert.equal(wire([shared, shared]), '["a",{"x":1},{"x":1}]', 'a value used twice is no cycle');
  });

  test('malformed wire forms are refused', () => {
    for (const bad of [1.5, 2147483648, [], ['x'], ['d'], ['d', '1'], ['u', 1], ['b', 5], { a: [] }]) {
      assert.throws(() => decodeValue(bad), TypeError, JSON.stringify(bad));
    }
  });
});
