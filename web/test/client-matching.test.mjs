// Pairing responses with requests: FIFO with several in flight, messages that are not responses,
// responses that do not fit, and late responses after a timeout.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { WrenfeatherClient, WrenfeatherProtocolError, WrenfeatherTimeoutError } from '../wrenfeather-client.js';
import { FakePluginElement, outcome, settle } from '../fixtures/fake-plugin-element.mjs';

function manualClient() {
  const fake = new FakePluginElement();
  fake.autoRespond = false;
  const reported = [];
  const client = new WrenfeatherClient(fake, { onProtocolError: (e) => reported.push(e) });
  return { fake, client, reported };
}

test('several requests in flight, the same command repeated, each gets its own answer', async () => {
  const fake = new FakePluginElement();
  const client = new WrenfeatherClient(fake, { onProtocolError: (e) => assert.fail(e) });
  const results = await Promise.all([
    client.setRecordingDeviceVolume(0.2),
    client.getRecordingDeviceVolume(),
    client.setRecordingDeviceVolume(0.8),
    client.getRecordingDeviceVolume(),
    client.setCurrentRecordingDevice('mic-1'),
    client.getCurrentRecordingDevice(),
    client.setCurrentRecordingDevice('unknown'),
    client.getCurrentRecordingDevice(),
    client.getPlaybackDeviceVolume(),
  ]);
  assert.deepEqual(results, [true, 51 / 255, true, 204 / 255, true, 'mic-1', false, 'mic-1', 1]);
  assert.equal(fake.posted.length, 9);
  assert.equal(client.pendingCount, 0);
  client.close();
});

test('messages that are not responses are ignored by the matcher', async () => {
  const { fake, client, reported } = manualClient();
  const volume = outcome(client.getPlaybackDeviceVolume());
  for (const data of [
    'GetPlaybackDeviceVolume',
    42,
    null,
    undefined,
    ['Response', 'GetPlaybackDeviceVolume'],
    { command: 'GetPlaybackDeviceVolume', volume: 0.1 },
    { type: 'response', command: 'GetPlaybackDeviceVolume', volume: 0.1 },
    { type: 'Request', command: 'GetPlaybackDeviceVolume' },
  ]) {
    fake.emit(data);
  }
  await settle();
  assert.equal(volume.state, 'pending');
  assert.equal(client.pendingCount, 1);
  fake.emit({ type: 'Response', command: 'GetPlaybackDeviceVolume', volume: 0.5 });
  await settle();
  assert.deepEqual(volume, { state: 'resolved', value: 0.5 });
  assert.deepEqual(reported, []);
  client.close();
});

test('a response to a younger request drops the older ones with a protocol error', async () => {
  const { fake, client, reported } = manualClient();
  const first = outcome(client.getRecordingDeviceVolume());
  const second = outcome(client.getCurrentVideoDevice());
  const third = outcome(client.setPlaybackDeviceVolume(1));
  const fourth = outcome(client.getRecordingDeviceVolume());

  fake.emit({ type: 'Response', command: 'SetPlaybackDeviceVolume', result: true });
  await settle();
  for (const dropped of [first, second]) {
    assert.equal(dropped.state, 'rejected');
    assert.ok(dropped.error instanceof WrenfeatherProtocolError);
    assert.match(dropped.error.message, /no response.*SetPlaybackDeviceVolume/);
  }
  assert.deepEqual(third, { state: 'resolved', value: true });
  assert.equal(reported.length, 1);
  assert.match(reported[0].message, /GetRecordingDeviceVolume, GetCurrentVideoDevice/);

  // The queue is back in step: the next response goes to the remaining request.
  fake.emit({ type: 'Response', command: 'GetRecordingDeviceVolume', volume: 0.25 });
  await settle();
  assert.deepEqual(fourth, { state: 'resolved', value: 0.25 });
  assert.equal(client.pendingCount, 0);
  client.close();
});

test('a response that answers nothing in flight is reported and leaves the queue alone', async () => {
  const { fake, client, reported } = manualClient();
  fake.emit({ type: 'Response', command: 'GetCurrentVideoDevice', deviceId: 'cam-0' });
  await settle();
  assert.equal(reported.length, 1);
  assert.match(reported[0].message, /no request pending/);

  const pending = outcome(client.getRecordingDeviceVolume());
  fake.emit({ type: 'Response', command: 'GetPlaybackDeviceVolume', volume: 1 });
  fake.emit({ type: 'Response', command: 'NoSuchCommand', result: true });
  fake.emit({ type: 'Response', volume: 1 });
  await settle();
  assert.equal(pending.state, 'pending');
  assert.equal(reported.length, 4);
  assert.ok(reported.every((e) => e instanceof WrenfeatherProtocolError));
  assert.equal(reported[1].response.command, 'GetPlaybackDeviceVolume');

  fake.emit({ type: 'Response', command: 'GetRecordingDeviceVolume', volume: 0 });
  await settle();
  assert.deepEqual(pending, { state: 'resolved', value: 0 });
  client.close();
});

test('a malformed payload rejects its own request and the next one still matches', async (t) => {
  const malformed = [
    ['GetAllDevices', (c) => c.getAllDevices(), { devices: { audioinput: [], audiooutput: [] } }],
    ['GetAllDevices', (c) => c.getAllDevicesByKind(), { devices: [] }],
    ['GetAllDevices', (c) => c.getAllDevices(),
      { devices: { audioinput: [{ label: 'Mic' }], audiooutput: [], videoinput: [] } }],
    ['GetCurrentVideoDevice', (c) => c.getCurrentVideoDevice(), { deviceId: 7 }],
    ['GetRecordingDeviceVolume', (c) => c.getRecordingDeviceVolume(), { volume: '0.5' }],
    ['GetRecordingDeviceVolume', (c) => c.getRecordingDeviceVolume(), {}],
    ['SetCurrentVideoDevice', (c) => c.setCurrentVideoDevice('cam-1'), { result: 'true' }],
  ];
  for (const [command, call, payload] of malformed) {
    await t.test(`${command} with ${JSON.stringify(payload)}`, async () => {
      const { fake, client, reported } = manualClient();
      const bad = outcome(call(client));
      const next = outcome(client.getCurrentPlaybackDevice());
      fake.emit({ type: 'Response', command, ...payload });
      fake.emit({ type: 'Response', command: 'GetCurrentPlaybackDevice', deviceId: 'spk-0' });
      await settle();
      assert.equal(bad.state, 'rejected');
      assert.ok(bad.error instanceof WrenfeatherProtocolError);
      assert.match(bad.error.message, new RegExp(`malformed response to ${command}`));
      assert.equal(reported.length, 1);
      assert.deepEqual(next, { state: 'resolved', value: 'spk-0' });
      client.close();
    });
  }
});

test('a timed-out request rejects, and its late response is absorbed, not given to the next one', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const { fake, client, reported } = manualClient();
  const slow = outcome(client.getRecordingDeviceVolume({ timeout: 100 }));
  const next = outcome(client.getRecordingDeviceVolume());
  t.mock.timers.tick(99);
  await settle();
  assert.equal(slow.state, 'pending');
  t.mock.timers.tick(1);
  await settle();
  assert.equal(slow.state, 'rejected');
  assert.ok(slow.error instanceof WrenfeatherTimeoutError);
  assert.equal(slow.error.timeout, 100);
  assert.equal(client.pendingCount, 2);

  fake.emit({ type: 'Response', command: 'GetRecordingDeviceVolume', volume: 0.1 });
  await settle();
  assert.equal(next.state, 'pending');
  fake.emit({ type: 'Response', command: 'GetRecordingDeviceVolume', volume: 0.9 });
  await settle();
  assert.deepEqual(next, { state: 'resolved', value: 0.9 });
  assert.deepEqual(reported, []);
  client.close();
});

test('the client-wide timeout applies to every request unless a call overrides it', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const fake = new FakePluginElement();
  fake.autoRespond = false;
  const client = new WrenfeatherClient(fake, { timeout: 50 });
  const defaulted = outcome(client.getCurrentVideoDevice());
  const longer = outcome(client.getCurrentVideoDevice({ timeout: 500 }));
  const off = outcome(client.getCurrentVideoDevice({ timeout: 0 }));
  t.mock.timers.tick(50);
  await settle();
  assert.equal(defaulted.state, 'rejected');
  assert.ok(defaulted.error instanceof WrenfeatherTimeoutError);
  assert.equal(longer.state, 'pending');
  t.mock.timers.tick(10_000);
  await settle();
  assert.equal(longer.state, 'rejected');
  assert.equal(off.state, 'pending');
  client.close();
});

test('page code run from onProtocolError cannot break the pairing', async (t) => {
  await t.test('a callback that throws: the error goes to reportError, the answer still arrives', async () => {
    const reportedErrors = [];
    const saved = globalThis.reportError;
    globalThis.reportError = (error) => reportedErrors.push(error);
    t.after(() => { if (saved === undefined) delete globalThis.reportError; else globalThis.reportError = saved; });

    const fake = new FakePluginElement();
    fake.autoRespond = false;
    const client = new WrenfeatherClient(fake, { onProtocolError: () => { throw new Error('page bug'); } });
    const dropped = outcome(client.getCurrentVideoDevice());
    const answered = outcome(client.getPlaybackDeviceVolume());
    const next = outcome(client.getCurrentVideoDevice());
    fake.emit({ type: 'Response', command: 'GetPlaybackDeviceVolume', volume: 1 });
    fake.emit({ type: 'Response', command: 'GetCurrentVideoDevice', deviceId: 'cam-1' });
    await settle();
    assert.equal(dropped.state, 'rejected');
    assert.deepEqual(answered, { state: 'resolved', value: 1 });
    assert.deepEqual(next, { state: 'resolved', value: 'cam-1' });
    assert.deepEqual(reportedErrors.map((e) => e.message), ['page bug']);
    client.close();
  });

  await t.test('a callback that closes the client: the answered request still resolves', async () => {
    const fake = new FakePluginElement();
    fake.autoRespond = false;
    let client;
    client = new WrenfeatherClient(fake, { onProtocolError: () => client.close() });
    const dropped = outcome(client.getCurrentVideoDevice());
    const answered = outcome(client.getPlaybackDeviceVolume());
    const after = outcome(client.getRecordingDeviceVolume());
    fake.emit({ type: 'Response', command: 'GetPlaybackDeviceVolume', volume: 1 });
    await settle();
    assert.ok(dropped.error instanceof WrenfeatherProtocolError);
    assert.deepEqual(answered, { state: 'resolved', value: 1 });
    assert.equal(after.state, 'rejected');
    assert.equal(after.error.reason, 'closed');
  });
});
