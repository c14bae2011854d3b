// Each client method: the exact request it posts and what the module's answer resolves to.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { WrenfeatherClient } from '../wrenfeather-client.js';
import { FakePluginElement } from '../fixtures/fake-plugin-element.mjs';

const MIC0 = { deviceId: 'mic-0', label: 'Built-in Microphone', kind: 'audioinput' };
const MIC1 = { deviceId: 'mic-1', label: 'USB Headset', kind: 'audioinput' };
const SPK0 = { deviceId: 'spk-0', label: 'Speakers', kind: 'audiooutput' };
const CAM0 = { deviceId: 'cam-0', label: 'Front Camera', kind: 'videoinput' };
const CAM1 = { deviceId: 'cam-1', label: 'Document Camera', kind: 'videoinput' };

// setup(engine) adjusts the simulated engine before the call; check(fake) looks at it afterwards.
const cases = [
  {
    name: 'getAllDevices lists every device flat, in kind order',
    call: (c) => c.getAllDevices(),
    request: { type: 'Request', command: 'GetAllDevices' },
    expected: [MIC0, MIC1, SPK0, CAM0, CAM1],
  },
  {
    name: 'getAllDevicesByKind keeps the lists apart',
    call: (c) => c.getAllDevicesByKind(),
    request: { type: 'Request', command: 'GetAllDevices' },
    expected: { audioinput: [MIC0, MIC1], audiooutput: [SPK0], videoinput: [CAM0, CAM1] },
  },
  {
    name: 'getAllDevices without an audio control lists only video',
    setup: (e) => { e.noAudioControl = true; },
    call: (c) => c.getAllDevices(),
    request: { type: 'Request', command: 'GetAllDevices' },
    expected: [CAM0, CAM1],
  },
  {
    name: 'getCurrentRecordingDevice',
    setup: (e) => { e.current.audioinput = 'mic-1'; },
    call: (c) => c.getCurrentRecordingDevice(),
    request: { type: 'Request', command: 'GetCurrentRecordingDevice' },
    expected: 'mic-1',
  },
  {
    name: 'getCurrentPlaybackDevice',
    call: (c) => c.getCurrentPlaybackDevice(),
    request: { type: 'Request', command: 'GetCurrentPlaybackDevice' },
    expected: 'spk-0',
  },
  {
    name: 'getCurrentVideoDevice',
    setup: (e) => { e.current.videoinput = 'cam-1'; },
    call: (c) => c.getCurrentVideoDevice(),
    request: { type: 'Request', command: 'GetCurrentVideoDevice' },
    expected: 'cam-1',
  },
  {
    name: 'getCurrentPlaybackDevice resolves to null when the engine cannot tell',
    setup: (e) => { e.noAudioControl = true; },
    call: (c) => c.getCurrentPlaybackDevice(),
    request: { type: 'Request', command: 'GetCurrentPlaybackDevice' },
    expected: null,
  },
  {
    name: 'getRecordingDeviceVolume is the engine volume over 255',
    setup: (e) => { e.volume.recording = 128; },
    call: (c) => c.getRecordingDeviceVolume(),
    request: { type: 'Request', command: 'GetRecordingDeviceVolume' },
    expected: 128 / 255,
  },
  {
    name: 'getPlaybackDeviceVolume at full scale',
    call: (c) => c.getPlaybackDeviceVolume(),
    request: { type: 'Request', command: 'GetPlaybackDeviceVolume' },
    expected: 1,
  },
  {
    name: 'getRecordingDeviceVolume at zero stays 0, not null',
    setup: (e) => { e.volume.recording = 0; },
    call: (c) => c.getRecordingDeviceVolume(),
    request: { type: 'Request', command: 'GetRecordingDeviceVolume' },
    expected: 0,
  },
  {
    name: 'getPlaybackDeviceVolume resolves to null when the engine cannot tell (-1/255)',
    setup: (e) => { e.volumeReadFails = true; },
    call: (c) => c.getPlaybackDeviceVolume(),
    request: { type: 'Request', command: 'GetPlaybackDeviceVolume' },
    expected: null,
  },
  {
    name: 'setCurrentRecordingDevice accepted',
    call: (c) => c.setCurrentRecordingDevice('mic-1'),
    request: { type: 'Request', command: 'SetCurrentRecordingDevice', deviceId: 'mic-1' },
    expected: true,
    check: (f) => assert.equal(f.engine.current.audioinput, 'mic-1'),
  },
  {
    name: 'setCurrentPlaybackDevice refused resolves to false',
    call: (c) => c.setCurrentPlaybackDevice('no-such-speaker'),
    request: { type: 'Request', command: 'SetCurrentPlaybackDevice', deviceId: 'no-such-speaker' },
    expected: false,
    check: (f) => assert.equal(f.engine.current.audiooutput, 'spk-0'),
  },
  {
    name: 'setCurrentVideoDevice accepted',
    call: (c) => c.setCurrentVideoDevice('cam-1'),
    request: { type: 'Request', command: 'SetCurrentVideoDevice', deviceId: 'cam-1' },
    expected: true,
    check: (f) => assert.equal(f.engine.current.videoinput, 'cam-1'),
  },
  {
    name: 'setRecordingDeviceVolume sends the page scale; the module rounds 0.5 to 128',
    call: (c) => c.setRecordingDeviceVolume(0.5),
    request: { type: 'Request', command: 'SetRecordingDeviceVolume', volume: 0.5 },
    expected: true,
    check: (f) => assert.deepEqual(f.engineVolumeWrites, [{ which: 'recording', value: 128 }]),
  },
  {
    name: 'setPlaybackDeviceVolume at the bounds is allowed',
    call: (c) => c.setPlaybackDeviceVolume(0),
    request: { type: 'Request', command: 'SetPlaybackDeviceVolume', volume: 0 },
    expected: true,
    check: (f) => assert.deepEqual(f.engineVolumeWrites, [{ which: 'playback', value: 0 }]),
  },
  {
    name: 'setPlaybackDeviceVolume refused resolves to false',
    setup: (e) => { e.refuseVolume = true; },
    call: (c) => c.setPlaybackDeviceVolume(1),
    request: { type: 'Request', command: 'SetPlaybackDeviceVolume', volume: 1 },
    expected: false,
  },
];

for (const testCase of cases) {
  test(testCase.name, async () => {
    const fake = new FakePluginElement();
    testCase.setup?.(fake.engine);
    const client = new WrenfeatherClient(fake, { onProtocolError: (e) => assert.fail(e) });
    const value = await testCase.call(client);
    assert.deepEqual(fake.posted, [testCase.request]);
    assert.equal(fake.console.length, 0, 'the module took the request as well-formed');
    assert.deepEqual(value, testCase.expected);
    testCase.check?.(fake);
    assert.equal(client.pendingCount, 0);
    client.close();
  });
}

test('a set volume reads back as the module rounded it', async () => {
  const fake = new FakePluginElement();
  const client = new WrenfeatherClient(fake);
  assert.equal(await client.setPlaybackDeviceVolume(0.3), true);
  assert.equal(await client.getPlaybackDeviceVolume(), 77 / 255);
  client.close();
});

test('per-call timeout option is not sent to the module', async () => {
  const fake = new FakePluginElement();
  const client = new WrenfeatherClient(fake);
  assert.equal(await client.setCurrentVideoDevice('cam-1', { timeout: 5000 }), true);
  assert.deepEqual(fake.posted, [{ type: 'Request', command: 'SetCurrentVideoDevice', deviceId: 'cam-1' }]);
  client.close();
});
