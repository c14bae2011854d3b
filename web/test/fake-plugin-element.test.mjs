// The fake element must behave like the module, or the client tests prove nothing: silent on
// malformed requests, exactly three response keys, the module's volume conversion.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { FakePluginElement, engineVolumeFor, settle } from '../fixtures/fake-plugin-element.mjs';

function collect(fake) {
  const seen = [];
  fake.addEventListener('message', (event) => seen.push(event.data));
  return seen;
}

test('malformed messages get a console error and no response', async () => {
  const cases = [
    ['a string', 'GetAllDevices', 'Invalid message: not object.'],
    ['an array', ['Request'], 'Invalid message: not object.'],
    ['null', null, 'Invalid message: not object.'],
    ['no type', { command: 'GetAllDevices' }, 'Invalid message: no type.'],
    ['type in other case', { type: 'request', command: 'GetAllDevices' }, 'Invalid message: only request supported.'],
    ['type Response', { type: 'Response', command: 'GetAllDevices' }, 'Invalid message: only request supported.'],
    ['no command', { type: 'Request' }, 'Invalid message: no command.'],
    ['command in other case', { type: 'Request', command: 'getAllDevices' }, 'Invalid message: unknown command (getAllDevices).'],
    ['command not a string', { type: 'Request', command: 3 }, 'Invalid message: unknown command ().'],
    ['set device without deviceId', { type: 'Request', command: 'SetCurrentVideoDevice' },
      'Invalid command: SetCurrentVideoDevice without specificing a deviceId.'],
    ['set volume without volume', { type: 'Request', command: 'SetPlaybackDeviceVolume', deviceId: 'x' },
      'Invalid command: SetPlaybackDeviceVolume without specificing volume.'],
  ];
  const fake = new FakePluginElement();
  const seen = collect(fake);
  for (const [, message] of cases) fake.postMessage(message);
  await settle();
  assert.deepEqual(seen, []);
  assert.deepEqual(fake.console.map((line) => line.text), cases.map(([, , text]) => text));
  assert.ok(fake.console.every((line) => line.level === 3));
});

test('parameters of the wrong type are read with fallbacks and still answered', async () => {
  const fake = new FakePluginElement();
  const seen = collect(fake);
  fake.postMessage({ type: 'Request', command: 'SetCurrentVideoDevice', deviceId: 5 });
  fake.postMessage({ type: 'Request', command: 'SetPlaybackDeviceVolume', volume: '0.5' });
  fake.postMessage({ type: 'Request', command: 'SetRecordingDeviceVolume', volume: NaN });
  await settle();
  assert.deepEqual(seen.map((r) => r.result), [false, true, true]);
  assert.deepEqual(fake.engineVolumeWrites, [{ which: 'playback', value: 0 }, { which: 'recording', value: 0 }]);
});

test('every response has exactly type, command and the command key, in request order', async () => {
  const commands = {
    GetAllDevices: 'devices', GetCurrentRecordingDevice: 'deviceId', GetCurrentPlaybackDevice: 'deviceId',
    GetCurrentVideoDevice: 'deviceId', GetRecordingDeviceVolume: 'volume', GetPlaybackDeviceVolume: 'volume',
    SetCurrentRecordingDevice: 'result', SetCurrentPlaybackDevice: 'result', SetCurrentVideoDevice: 'result',
    SetRecordingDeviceVolume: 'result', SetPlaybackDeviceVolume: 'result',
  };
  const fake = new FakePluginElement();
  const seen = collect(fake);
  for (const command of Object.keys(commands)) {
    fake.postMessage({ type: 'Request', command, deviceId: 'mic-1', volume: 0.5, extra: true });
  }
  await settle();
  assert.deepEqual(seen.map((r) => Object.keys(r)),
    Object.entries(commands).map(([, key]) => ['type', 'command', key]));
  assert.deepEqual(seen.map((r) => r.command), Object.keys(commands));
});

test('page volume to engine volume: clamp, scale by 255, round halves away from zero', () => {
  const examples = [[0.5, 128], [0.1, 26], [0.3, 77], [0.2, 51], [1, 255], [1.7, 255], [0, 0], [-3, 0], [NaN, 0]];
  for (const [page, engine] of examples) assert.equal(engineVolumeFor(page), engine, `volume ${page}`);
});

test('a failed volume read reaches the page as -1/255', async () => {
  const fake = new FakePluginElement();
  fake.engine.noAudioControl = true;
  const seen = collect(fake);
  fake.postMessage({ type: 'Request', command: 'GetRecordingDeviceVolume' });
  await settle();
  assert.equal(seen[0].volume, -1 / 255);
});
