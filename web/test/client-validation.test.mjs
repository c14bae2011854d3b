// Bad arguments are refused before anything is posted: the module would stay silent on some of
// these (or answer something the caller did not mean), and an unanswered request would stall.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { WrenfeatherClient, WrenfeatherError } from '../wrenfeather-client.js';
import { FakePluginElement } from '../fixtures/fake-plugin-element.mjs';

const DEVICE_SETTERS = ['setCurrentRecordingDevice', 'setCurrentPlaybackDevice', 'setCurrentVideoDevice'];
const VOLUME_SETTERS = ['setRecordingDeviceVolume', 'setPlaybackDeviceVolume'];

const badDeviceIds = [
  [undefined, 'TypeError'],
  [null, 'TypeError'],
  [42, 'TypeError'],
  [{ deviceId: 'mic-0' }, 'TypeError'],
  [new String('mic-0'), 'TypeError'],
  ['', 'RangeError'],
];

const badVolumes = [
  [undefined, 'TypeError'],
  [null, 'TypeError'],
  ['0.5', 'TypeError'],
  [true, 'TypeError'],
  [new Number(0.5), 'TypeError'],
  [5n, 'TypeError'],
  [NaN, 'RangeError'],
  [-0.01, 'RangeError'],
  [1.0000001, 'RangeError'],
  [Infinity, 'RangeError'],
  [-Infinity, 'RangeError'],
];

const cases = [
  ...DEVICE_SETTERS.flatMap((method) => badDeviceIds.map(([arg, type]) => ({ method, args: [arg], type }))),
  ...VOLUME_SETTERS.flatMap((method) => badVolumes.map(([arg, type]) => ({ method, args: [arg], type }))),
  // Per-call options are checked as well.
  { method: 'getAllDevices', args: [{ timeout: -1 }], type: 'RangeError' },
  { method: 'getCurrentVideoDevice', args: [{ timeout: '100' }], type: 'TypeError' },
  { method: 'getRecordingDeviceVolume', args: [{ timeout: Infinity }], type: 'RangeError' },
  { method: 'getPlaybackDeviceVolume', args: [{ timeout: 2 ** 31 }], type: 'RangeError' },
  { method: 'setCurrentVideoDevice', args: ['cam-0', 'fast'], type: 'TypeError' },
  { method: 'getCurrentVideoDevice', args: [{ signal: 'stop' }], type: 'TypeError' },
];

test('invalid arguments reject with a WrenfeatherError named TypeError/RangeError and post nothing', async (t) => {
  for (const { method, args, type } of cases) {
    const label = `${method}(${args.map((a) => (typeof a === 'bigint' ? `${a}n` : String(a))).join(', ')})`;
    await t.test(label, async () => {
      const fake = new FakePluginElement();
      const client = new WrenfeatherClient(fake);
      const promise = client[method](...args);
      assert.ok(promise instanceof Promise, 'failures come back as a rejected promise, not a throw');
      await assert.rejects(promise, (error) => {
        assert.ok(error instanceof WrenfeatherError);
        assert.equal(error.name, type);
        assert.match(error.message, new RegExp(`^${method}: `));
        return true;
      });
      assert.deepEqual(fake.posted, []);
      assert.equal(client.pendingCount, 0);
      // The client is still usable afterwards.
      assert.equal(await client.getCurrentVideoDevice(), 'cam-0');
      client.close();
    });
  }
});

test('the constructor refuses what it cannot work with', () => {
  const fake = new FakePluginElement();
  const named = (name) => (error) => error instanceof WrenfeatherError && error.name === name;
  assert.throws(() => new WrenfeatherClient(null), named('TypeError'));
  assert.throws(() => new WrenfeatherClient({ postMessage() {} }), named('TypeError'));
  assert.throws(() => new WrenfeatherClient(fake, { timeout: -5 }), named('RangeError'));
  assert.throws(() => new WrenfeatherClient(fake, { timeout: NaN }), named('RangeError'));
  assert.throws(() => new WrenfeatherClient(fake, { readyTimeout: '1s' }), named('TypeError'));
  assert.throws(() => new WrenfeatherClient(fake, { onProtocolError: 'log' }), named('TypeError'));
  assert.equal(fake.listenerCount, 0, 'a refused construction leaves no listener behind');
});
