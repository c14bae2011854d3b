// The call's state as the client keeps it (events="on"): `call`, "statechange", `joined()`, the
// fill from GetCallState for a client made late, and the refusal of an element without a channel.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { WrenfeatherCallError, WrenfeatherClient, WrenfeatherClosedError } from '../wrenfeather-client.js';
import { FakePluginElement, defaultCallState, outcome, settle } from '../fixtures/fake-plugin-element.mjs';

const event = (name, detail = {}) => ({ type: 'Event', event: name, ...detail });

// An element that says events="on"; its GetCallState answer is what `state` gives.
function callElement(state = { ...defaultCallState(), joined: false, uid: null, connection: 'connecting' }) {
  const fake = new FakePluginElement(undefined, { attributes: { channel: 'room', events: 'on' } });
  fake.callState = state;
  return fake;
}

async function settled(client) {
  await client.synced;
  await settle();
  await settle();
}

test('the connection state follows the events, and statechange says each change once', async () => {
  const fake = callElement();
  const client = new WrenfeatherClient(fake);
  await settled(client);
  const changes = [];
  client.addEventListener('statechange', (e) => changes.push(`${e.detail.previous}>${e.detail.state}`));
  const steps = [
    [event('joined', { channel: 'room', uid: 1002 }), 'connected'],
    [event('connectionInterrupted'), 'interrupted'],
    [event('rejoined', { channel: 'room', uid: 1002 }), 'reconnected'],
    [event('userJoined', { uid: 5 }), 'reconnected'], // not a state change
    [event('connectionLost'), 'lost'],
    [event('connectionLost'), 'lost'],
    [event('left', { uid: 1002 }), 'left'],
    [event('connectionInterrupted'), 'left'], // after the leave, nothing is interrupted
  ];
  for (const [message, state] of steps) {
    fake.emit(message);
    await settle();
    assert.equal(client.call.state, state, message.event);
  }
  assert.deepEqual(changes, ['connecting>connected', 'connected>interrupted', 'interrupted>reconnected',
    'reconnected>lost', 'lost>left']);
  assert.equal(client.call.joined, false);
  assert.equal(client.call.participants.size, 0, 'nobody is left after the leave');
  client.close();
});

test('participants and the drawn user are kept from the events; the snapshot is frozen', async () => {
  const fake = callElement();
  const client = new WrenfeatherClient(fake);
  await settled(client);
  const before = client.call;
  for (const message of [
    event('userJoined', { uid: 5 }),
    event('userJoined', { uid: 7 }),
    event('userJoined', { uid: 5 }), // listed twice by the engine: one participant
    event('firstRemoteVideoDecoded', { uid: 7, width: 320, height: 240 }),
    event('remoteVideoDrawn', { uid: 7 }),
    event('userMuteAudio', { uid: 5, muted: true }),
    event('userEnableVideo', { uid: 7, enabled: false }),
    event('videoSizeChanged', { uid: 7, width: 640, height: 360, rotation: 0 }),
    event('userMuteVideo', { uid: 99, muted: true }), // not in the channel: ignored
  ]) fake.emit(message);
  await settle();
  const call = client.call;
  assert.deepEqual([...call.participants.keys()], [5, 7]);
  assert.deepEqual(call.participants.get(5), { uid: 5, audioMuted: true, videoMuted: null, videoEnabled: null, video: null });
  assert.deepEqual(call.participants.get(7), { uid: 7, audioMuted: null, videoMuted: null, videoEnabled: false, video: { width: 640, height: 360 } });
  assert.equal(call.drawnUser, 7);
  assert.equal(before.participants.size, 0, 'an earlier snapshot stays as it was');
  assert.ok(Object.isFrozen(call) && Object.isFrozen(call.participants.get(5)));
  assert.throws(() => call.participants.delete(5), TypeError);
  assert.throws(() => call.participants.set(8, {}), TypeError);
  assert.equal(client.call.participants.has(5), true, 'the page cannot change the client\'s state');

  fake.emit(event('userOffline', { uid: 7, reason: 0 }));
  fake.emit(event('remoteVideoDrawn', { uid: null }));
  await settle();
  assert.deepEqual([...client.call.participants.keys()], [5]);
  assert.equal(client.call.drawnUser, null);
  client.close();
});

test('joined(): resolves with the channel and uid, at once when already joined', async () => {
  const fake = callElement();
  const client = new WrenfeatherClient(fake);
  const joined = outcome(client.joined());
  await settled(client);
  assert.equal(joined.state, 'pending');
  fake.emit(event('joined', { channel: 'room', uid: 1002 }));
  await settle();
  assert.deepEqual(joined.value, { channel: 'room', uid: 1002 });
  assert.deepEqual(await client.joined(), { channel: 'room', uid: 1002 });
  client.close();
});

test('joined(): a failed start-up step rejects it with the operation and description', async () => {
  const fake = callElement();
  const client = new WrenfeatherClient(fake);
  const joined = outcome(client.joined());
  const failed = [];
  client.addEventListener('failed', (e) => failed.push(e.detail.operation));
  await settled(client);
  // A failed preview leaves the call going; a failed join ends it.
  fake.emit(event('failed', { operation: 'startPreview', status: -7, description: 'Not initialized.' }));
  await settle();
  assert.equal(joined.state, 'pending');
  assert.equal(client.call.state, 'connecting');
  fake.emit(event('failed', { operation: 'joinChannel', status: -17, description: 'Join refused.' }));
  await settle();
  assert.deepEqual(failed, ['startPreview', 'joinChannel']);
  assert.equal(client.call.state, 'failed');
  assert.deepEqual(client.call.lastFailure, { operation: 'joinChannel', status: -17, description: 'Join refused.' });
  assert.equal(joined.state, 'rejected');
  assert.ok(joined.error instanceof WrenfeatherCallError);
  assert.equal(joined.error.name, 'OperationError');
  assert.equal(joined.error.operation, 'joinChannel');
  assert.equal(joined.error.status, -17);
  assert.equal(joined.error.description, 'Join refused.');
  assert.equal(joined.error.message, 'joined: joinChannel failed with -17: Join refused.');
  // A failure once joined is kept but does not fail the call.
  const later = callElement({ ...defaultCallState() });
  const other = new WrenfeatherClient(later);
  await settled(other);
  later.emit(event('failed', { operation: 'setupRemoteVideo', status: -2, description: 'Invalid argument.' }));
  await settle();
  assert.equal(other.call.state, 'connected');
  assert.equal(other.call.lastFailure.operation, 'setupRemoteVideo');
  client.close();
  other.close();
});

test('joined(): rejects when the call is left, the client closed, or no events come', async () => {
  const left = callElement();
  const leaving = new WrenfeatherClient(left);
  const pending = outcome(leaving.joined());
  await settled(leaving);
  left.emit(event('joined', { channel: 'room', uid: 3 }));
  left.emit(event('left', { uid: 3 }));
  await settle();
  assert.equal(pending.state, 'resolved', 'it had joined');
  await assert.rejects(leaving.joined(), { name: 'InvalidStateError', message: 'joined: the element left the call' });
  leaving.close();

  const closing = new WrenfeatherClient(callElement());
  const waiting = outcome(closing.joined());
  closing.close();
  await settle();
  assert.ok(waiting.error instanceof WrenfeatherClosedError);
  assert.equal(waiting.error.message, 'joined: the client is closed');

  const quiet = new FakePluginElement(undefined, { attributes: { channel: 'room' } });
  const client = new WrenfeatherClient(quiet);
  await assert.rejects(client.joined(), { name: 'InvalidStateError', message: /needs events="on"/ });
  await assert.rejects(client.synced, { name: 'InvalidStateError' });
  await client.getAllDevices();
  assert.deepEqual(quiet.posted.map((m) => m.command), ['GetAllDevices'], 'no GetCallState without events="on"');
  client.close();
});

test('a client made late fills its state from GetCallState', async () => {
  const fake = callElement({
    channel: 'room', uid: 1002, joined: true, users: [5, 7], drawnUser: 7, connection: 'interrupted',
    lastFailure: { operation: 'startPreview', status: -1, description: 'Failed.' },
  });
  const client = new WrenfeatherClient(fake);
  const changes = [];
  client.addEventListener('statechange', (e) => changes.push(e.detail.state));
  assert.equal(client.call.synced, false);
  const call = await client.synced;
  assert.deepEqual(fake.posted, [{ type: 'Request', command: 'GetCallState' }]);
  assert.equal(call.synced, true);
  assert.equal(call.state, 'interrupted');
  assert.equal(call.channel, 'room');
  assert.equal(call.uid, 1002);
  assert.equal(call.joined, true);
  assert.deepEqual([...call.participants.keys()], [5, 7]);
  assert.equal(call.drawnUser, 7);
  assert.deepEqual(call.lastFailure, { operation: 'startPreview', status: -1, description: 'Failed.' });
  assert.deepEqual(changes, ['interrupted']);
  assert.deepEqual(await client.joined(), { channel: 'room', uid: 1002 });
  assert.equal(client.pendingCount, 0);
  client.close();
});

test('events around the GetCallState answer come out the same whichever side of it they fall', async () => {
  // The module counted user 5's join and 7's leave in its answer; the events arrive around it.
  const fake = callElement({ ...defaultCallState(), users: [5], drawnUser: 5 });
  fake.autoRespond = false;
  const client = new WrenfeatherClient(fake);
  await settle();
  fake.emit(event('userJoined', { uid: 7 }));
  fake.emit(event('userJoined', { uid: 5 }));
  fake.emit({ type: 'Response', command: 'GetCallState', state: fake.callState });
  fake.emit(event('userOffline', { uid: 7, reason: 0 }));
  fake.emit(event('remoteVideoDrawn', { uid: 5 }));
  await client.synced;
  await settle();
  assert.deepEqual([...client.call.participants.keys()], [5]);
  assert.equal(client.call.drawnUser, 5);
  assert.equal(client.call.state, 'connected');
  client.close();
});

test('after dropped events the client asks for the state again', async () => {
  const fake = callElement({ ...defaultCallState(), users: [5] });
  const client = new WrenfeatherClient(fake);
  await settled(client);
  // What the dropped events told: user 5 left, user 9 came and is drawn.
  fake.callState = { ...defaultCallState(), users: [9], drawnUser: 9 };
  fake.emit(event('eventsDropped', { count: 12 }));
  await settle();
  await settle();
  assert.deepEqual(fake.posted.map((m) => m.command), ['GetCallState', 'GetCallState']);
  assert.deepEqual([...client.call.participants.keys()], [9]);
  assert.equal(client.call.drawnUser, 9);
  client.close();
});

test('a malformed GetCallState answer rejects synced with a DataError and keeps the state', async () => {
  for (const state of [
    null,
    { ...defaultCallState(), connection: 'dancing' },
    { ...defaultCallState(), users: ['5'] },
    { ...defaultCallState(), lastFailure: { operation: 'x' } },
  ]) {
    const fake = callElement(state);
    const client = new WrenfeatherClient(fake, { onProtocolError: () => {} });
    await assert.rejects(client.synced, { name: 'DataError' }, JSON.stringify(state));
    assert.equal(client.call.synced, false);
    assert.equal(client.call.state, 'connecting');
    client.close();
  }
});

test('an element without a channel is refused at once, before anything is posted', async () => {
  for (const attributes of [{ events: 'on' }, { channel: '', events: 'on' }]) {
    const fake = new FakePluginElement(undefined, { attributes });
    const client = new WrenfeatherClient(fake);
    const ready = outcome(client.ready);
    const request = outcome(client.getAllDevices());
    await settle(); // long before the 10 s ready timeout
    assert.equal(ready.error.reason, 'refused');
    assert.equal(ready.error.message, 'ready: no channel: the element needs a non-empty channel attribute');
    assert.equal(request.error.reason, 'refused');
    assert.equal(client.closed, true);
    assert.deepEqual(fake.posted, []);
    assert.equal(fake.listenerCount, 0);
  }
});
