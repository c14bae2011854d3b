// Call events (events="on"), `ready`, the default timeout, AbortSignal and Symbol.dispose.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import {
  DEFAULT_TIMEOUT, WrenfeatherAbortError, WrenfeatherClient, WrenfeatherClosedError, WrenfeatherError,
  WrenfeatherEvent, WrenfeatherTimeoutError,
} from '../wrenfeather-client.js';
import { FakePluginElement, outcome, settle } from '../fixtures/fake-plugin-element.mjs';

async function waitUntil(condition, ms = 2000) {
  const deadline = Date.now() + ms;
  while (!condition()) {
    if (Date.now() > deadline) throw new Error('condition not met in time');
    await new Promise((r) => setTimeout(r, 5));
  }
}

test('each event message is dispatched as its own type, with its arguments as detail', async () => {
  const fake = new FakePluginElement();
  const client = new WrenfeatherClient(fake);
  const seen = [];
  for (const type of ['userJoined', 'remoteVideoDrawn', 'userOffline', 'warning', 'somethingNew']) {
    client.addEventListener(type, (event) => {
      assert.ok(event instanceof WrenfeatherEvent);
      seen.push([event.type, event.detail]);
    });
  }
  fake.emit({ type: 'Event', event: 'userJoined', uid: 42 });
  fake.emit({ type: 'Event', event: 'remoteVideoDrawn', uid: 42 });
  fake.emit({ type: 'Event', event: 'userOffline', uid: 42, reason: 0 });
  fake.emit({ type: 'Event', event: 'remoteVideoDrawn', uid: null });
  fake.emit({ type: 'Event', event: 'warning', code: 104, message: 'slow' });
  fake.emit({ type: 'Event', event: 'somethingNew', value: 1 }); // a newer module's event
  fake.emit({ type: 'Event' }); // no name: not an event
  fake.emit({ type: 'Notice', event: 'userJoined', uid: 1 });
  await settle();
  await settle();
  assert.deepEqual(seen, [
    ['userJoined', { uid: 42 }],
    ['remoteVideoDrawn', { uid: 42 }],
    ['userOffline', { uid: 42, reason: 0 }],
    ['remoteVideoDrawn', { uid: null }],
    ['warning', { code: 104, message: 'slow' }],
    ['somethingNew', { value: 1 }],
  ]);
  client.close();
});

test('devicechange: the browser\'s kind, the state by name and the lists read after the change', async () => {
  const fake = new FakePluginElement();
  const client = new WrenfeatherClient(fake);
  const seen = [];
  client.addEventListener('videoDeviceStateChanged', (e) => seen.push(e.type));
  client.addEventListener('devicechange', (e) => seen.push([e.type, e.detail]));
  // The machine changed before the engine told: the new camera is listed when the client asks.
  fake.engine.devices.videoinput.push({ label: 'New Camera', deviceId: 'cam-2' });
  const cases = [
    ['videoDeviceStateChanged', 'cam-2', 2, 1, 'videoinput', 'active'],
    ['audioDeviceStateChanged', 'mic-1', 0, 8, 'audioinput', 'unplugged'],
    ['audioDeviceStateChanged', 'spk-0', 1, 2, 'audiooutput', 'disabled'],
    ['audioDeviceStateChanged', 'x', 1, 4, 'audiooutput', 'notPresent'],
    ['audioDeviceStateChanged', 'x', 9, 3, null, 'unknown'], // codes the client does not know
    ['videoDeviceStateChanged', 'x', 9, 1, 'videoinput', 'active'],
  ];
  for (const [event, deviceId, deviceType, deviceState] of cases) {
    fake.emit({ type: 'Event', event, deviceId, deviceType, deviceState });
  }
  await waitUntil(() => seen.filter((entry) => Array.isArray(entry)).length === cases.length);
  assert.equal(seen[0], 'videoDeviceStateChanged', 'the engine\'s own event comes first');
  const changes = seen.filter((entry) => Array.isArray(entry)).map(([, detail]) => detail);
  assert.deepEqual(changes.map(({ kind, deviceId, deviceType, deviceState, state }) => [kind, deviceId, deviceType, deviceState, state]),
    cases.map(([, deviceId, deviceType, deviceState, kind, state]) => [kind, deviceId, deviceType, deviceState, state]));
  assert.deepEqual(changes[0].devices.videoinput.map((d) => d.deviceId), ['cam-0', 'cam-1', 'cam-2']);
  assert.equal(changes[0].devices.audioinput[0].kind, 'audioinput');
  assert.equal(fake.posted.filter((m) => m.command === 'GetAllDevices').length, cases.length);
  client.close();
});

test('devicechange: lists that cannot be read come as null; a closed client fires nothing', async () => {
  const fake = new FakePluginElement();
  fake.autoRespond = false;
  const client = new WrenfeatherClient(fake, { timeout: 30 });
  const changes = [];
  client.addEventListener('devicechange', (e) => changes.push(e.detail));
  fake.emit({ type: 'Event', event: 'videoDeviceStateChanged', deviceId: 'cam-9', deviceType: 2, deviceState: 1 });
  await waitUntil(() => changes.length === 1);
  assert.equal(changes[0].devices, null);
  fake.emit({ type: 'Event', event: 'videoDeviceStateChanged', deviceId: 'cam-9', deviceType: 2, deviceState: 8 });
  await waitUntil(() => fake.posted.length === 2);
  client.close();
  await new Promise((r) => setTimeout(r, 60));
  assert.equal(changes.length, 1);
});

test('events do not disturb the pairing of responses', async () => {
  const fake = new FakePluginElement();
  fake.autoRespond = false;
  const errors = [];
  const client = new WrenfeatherClient(fake, { onProtocolError: (e) => errors.push(e) });
  const pending = outcome(client.getCurrentVideoDevice());
  fake.emit({ type: 'Event', event: 'userJoined', uid: 9 });
  fake.emit({ type: 'Response', command: 'GetCurrentVideoDevice', deviceId: 'cam-1' });
  await settle();
  await settle();
  assert.equal(pending.value, 'cam-1');
  assert.deepEqual(errors, []);
  client.close();
});

test('ready: resolves at once for an element that takes messages', async () => {
  const client = new WrenfeatherClient(new FakePluginElement());
  assert.equal(await client.ready, undefined);
  client.close();
});

test('ready: rejects with the reason when the element is refused, and so do waiting requests', async () => {
  const fake = new FakePluginElement();
  fake.postMessage = undefined;
  const client = new WrenfeatherClient(fake);
  const ready = outcome(client.ready);
  const request = outcome(client.getAllDevices());
  const error = new Event('error');
  error.message = 'the module refused the element (no channel: the element needs a non-empty channel attribute)';
  fake.dispatchEvent(error);
  await settle();
  assert.equal(ready.state, 'rejected');
  assert.ok(ready.error instanceof WrenfeatherClosedError);
  assert.equal(ready.error.name, 'InvalidStateError');
  assert.equal(ready.error.reason, 'refused');
  // One refusal, said once.
  assert.equal(ready.error.message, 'ready: the module refused the element (no channel: the element needs a non-empty channel attribute)');
  assert.equal(request.state, 'rejected');
  assert.equal(request.error.reason, 'refused');
  assert.match(request.error.message, /^GetAllDevices: .*no channel/);
  assert.equal(client.closed, true);
  assert.equal(fake.listenerCount, 0);
});

test('ready: rejects when the element leaves the document or the client is closed first', async () => {
  for (const [what, end, reason] of [
    ['removed', (fake) => { fake.isConnected = false; }, 'removed'],
    ['closed', (_fake, client) => client.close(), 'closed'],
  ]) {
    const fake = new FakePluginElement();
    fake.postMessage = undefined;
    const client = new WrenfeatherClient(fake);
    const ready = outcome(client.ready);
    end(fake, client);
    await new Promise((r) => setTimeout(r, 60)); // the element is looked at every 25 ms
    assert.equal(ready.state, 'rejected', what);
    assert.equal(ready.error.reason, reason, what);
    client.close();
  }
});

test('ready: times out after readyTimeout with a TimeoutError', async () => {
  const fake = new FakePluginElement();
  fake.postMessage = undefined;
  const client = new WrenfeatherClient(fake, { readyTimeout: 30, timeout: 0 });
  const request = outcome(client.getCurrentVideoDevice());
  await assert.rejects(client.ready, (e) => e instanceof WrenfeatherTimeoutError && e.name === 'TimeoutError' && e.timeout === 30);
  await settle();
  assert.equal(request.error.name, 'TimeoutError');
  assert.deepEqual(fake.posted, []);
  client.close();
});

test('requests time out after 5 s by default; 0 still means none', async (t) => {
  t.mock.timers.enable({ apis: ['setTimeout'] });
  const fake = new FakePluginElement();
  fake.autoRespond = false; // a silent element
  const client = new WrenfeatherClient(fake);
  const silent = outcome(client.getCurrentVideoDevice());
  const unlimited = outcome(client.getCurrentVideoDevice({ timeout: 0 }));
  t.mock.timers.tick(DEFAULT_TIMEOUT - 1);
  await settle();
  assert.equal(silent.state, 'pending');
  t.mock.timers.tick(1);
  await settle();
  assert.equal(silent.state, 'rejected');
  assert.ok(silent.error instanceof WrenfeatherTimeoutError);
  assert.equal(silent.error.name, 'TimeoutError');
  assert.equal(silent.error.timeout, 5000);
  t.mock.timers.tick(10 * DEFAULT_TIMEOUT);
  await settle();
  assert.equal(unlimited.state, 'pending');
  client.close();
  await settle();
  assert.equal(unlimited.error.reason, 'closed');
});

test('an AbortSignal rejects its request with an AbortError, before or after posting', async () => {
  const fake = new FakePluginElement();
  fake.autoRespond = false;
  const client = new WrenfeatherClient(fake);

  const early = new AbortController();
  early.abort('not needed');
  await assert.rejects(client.getAllDevices({ signal: early.signal }), (e) =>
    e instanceof WrenfeatherAbortError && e.name === 'AbortError' && e.cause === 'not needed');
  assert.deepEqual(fake.posted, [], 'an aborted request is not posted');

  const late = new AbortController();
  const aborted = outcome(client.getCurrentVideoDevice({ signal: late.signal }));
  const next = outcome(client.getCurrentRecordingDevice());
  late.abort();
  await settle();
  assert.equal(aborted.error.name, 'AbortError');
  assert.ok(aborted.error instanceof WrenfeatherError);
  // The aborted request keeps its place: its late response is absorbed, not given to the next.
  assert.equal(client.pendingCount, 2);
  fake.emit({ type: 'Response', command: 'GetCurrentVideoDevice', deviceId: 'cam-0' });
  fake.emit({ type: 'Response', command: 'GetCurrentRecordingDevice', deviceId: 'mic-1' });
  await settle();
  await settle();
  assert.equal(next.value, 'mic-1');
  assert.equal(client.pendingCount, 0);
  client.close();
});

test('Symbol.dispose closes the client', async () => {
  const fake = new FakePluginElement();
  const client = new WrenfeatherClient(fake);
  assert.equal(typeof client[Symbol.dispose], 'function');
  client[Symbol.dispose]();
  assert.equal(client.closed, true);
  await assert.rejects(client.getAllDevices(), WrenfeatherClosedError);
});
