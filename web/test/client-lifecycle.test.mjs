// The end of a client: close()/dispose(), the element leaving the document, an element that
// cannot post, and one open client per element.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { WrenfeatherClient, WrenfeatherClosedError, WrenfeatherError } from '../wrenfeather-client.js';
import { FakePluginElement, outcome, settle } from '../fixtures/fake-plugin-element.mjs';

// Checks that a request promise was rejected with a WrenfeatherClosedError for `reason`.
function assertClosed(record, reason) {
  assert.equal(record.state, 'rejected');
  assert.ok(record.error instanceof WrenfeatherClosedError, `expected a WrenfeatherClosedError, got ${record.error}`);
  assert.equal(record.error.reason, reason);
  return record.error;
}

// Stands in for the browser's MutationObserver; the test delivers records by hand.
class FakeMutationObserver {
  static instances = [];
  constructor(callback) {
    this.callback = callback;
    this.targets = [];
    this.connected = true;
    FakeMutationObserver.instances.push(this);
  }
  observe(target, options) {
    this.targets.push({ target, options });
  }
  disconnect() {
    this.connected = false;
  }
  deliver(records) {
    if (this.connected) this.callback(records);
  }
}

function withMutationObserver(t) {
  const saved = globalThis.MutationObserver;
  FakeMutationObserver.instances = [];
  globalThis.MutationObserver = FakeMutationObserver;
  t.after(() => {
    if (saved === undefined) delete globalThis.MutationObserver;
    else globalThis.MutationObserver = saved;
  });
}

for (const method of ['close', 'dispose']) {
  test(`${method}() rejects pending requests, stops listening, and refuses later calls`, async () => {
    const fake = new FakePluginElement();
    fake.autoRespond = false;
    const client = new WrenfeatherClient(fake);
    const pending = [outcome(client.getAllDevices()), outcome(client.setPlaybackDeviceVolume(0.5))];
    assert.equal(fake.listenerCount, 1);
    client[method]();
    assert.equal(client.closed, true);
    assert.equal(fake.listenerCount, 0);
    assert.equal(client.pendingCount, 0);
    const later = [outcome(client.getCurrentVideoDevice()), outcome(client.setCurrentVideoDevice('cam-1'))];
    await settle();
    for (const record of [...pending, ...later]) assertClosed(record, 'closed');
    assert.equal(fake.posted.length, 2, 'nothing is posted after closing');
    client[method](); // a second call does nothing
  });
}

test('an element found disconnected at call time closes the client with reason "removed"', async () => {
  const fake = new FakePluginElement();
  fake.autoRespond = false;
  const client = new WrenfeatherClient(fake);
  const waiting = outcome(client.getRecordingDeviceVolume());
  fake.isConnected = false;
  const refused = outcome(client.getPlaybackDeviceVolume());
  await settle();
  assert.match(assertClosed(refused, 'removed').message, /removed from the document/);
  assertClosed(waiting, 'removed');
  assert.equal(client.closed, true);
  assert.equal(fake.posted.length, 1);
  assert.equal(fake.listenerCount, 0);
});

test('the mutation observer closes the client when the element or an ancestor is removed', async (t) => {
  withMutationObserver(t);
  const removals = [
    ['the element itself', (el) => el],
    ['an ancestor', (el) => ({ contains: (node) => node === el })],
  ];
  for (const [name, removedNode] of removals) {
    await t.test(name, async () => {
      const fake = new FakePluginElement();
      fake.autoRespond = false;
      fake.ownerDocument = { nodeName: '#document' };
      const client = new WrenfeatherClient(fake);
      const observer = FakeMutationObserver.instances.at(-1);
      assert.equal(observer.targets[0].target, fake.ownerDocument);
      assert.deepEqual(observer.targets[0].options, { childList: true, subtree: true });
      const waiting = outcome(client.getCurrentPlaybackDevice());

      // Removing something else leaves the client open.
      observer.deliver([{ removedNodes: [{ contains: () => false }] }]);
      await settle();
      assert.equal(client.closed, false);
      assert.equal(waiting.state, 'pending');

      // A move (removed and re-inserted in one go) still counts: the plugin restarts.
      observer.deliver([{ removedNodes: [removedNode(fake)] }]);
      assert.equal(client.closed, true);
      assert.equal(observer.connected, false);
      const later = outcome(client.getCurrentPlaybackDevice());
      await settle();
      assertClosed(waiting, 'removed');
      assertClosed(later, 'removed');
      assert.equal(fake.posted.length, 1);
    });
  }
});

test('observeRemoval: false installs no observer', (t) => {
  withMutationObserver(t);
  const fake = new FakePluginElement();
  fake.ownerDocument = {};
  const client = new WrenfeatherClient(fake, { observeRemoval: false });
  assert.equal(FakeMutationObserver.instances.length, 0);
  client.close();
});

test('requests made before the element takes messages wait for it, in call order', async () => {
  const fake = new FakePluginElement();
  const postMessage = fake.postMessage;
  fake.postMessage = undefined; // the plugin has not loaded yet
  const client = new WrenfeatherClient(fake);
  const ready = outcome(client.ready);
  const first = outcome(client.getCurrentVideoDevice());
  const second = outcome(client.getCurrentRecordingDevice());
  await settle();
  assert.equal(ready.state, 'pending');
  assert.equal(client.pendingCount, 0, 'nothing is posted to an element that cannot take it');
  fake.postMessage = postMessage;
  fake.dispatchEvent(new Event('load'));
  await settle();
  await settle();
  assert.equal(ready.state, 'resolved');
  assert.deepEqual(fake.posted.map((m) => m.command), ['GetCurrentVideoDevice', 'GetCurrentRecordingDevice']);
  await settle();
  assert.equal(first.value, 'cam-0');
  assert.equal(second.value, 'mic-0');
  client.close();
});

test('a postMessage that throws rejects that request and leaves the queue in step', async () => {
  const fake = new FakePluginElement();
  const client = new WrenfeatherClient(fake);
  const original = fake.postMessage;
  fake.postMessage = () => { throw new Error('DataCloneError'); };
  await assert.rejects(client.getCurrentVideoDevice(), (e) => e instanceof WrenfeatherError && e.name === 'DataCloneError' && /DataCloneError/.test(e.message));
  assert.equal(client.pendingCount, 0);
  fake.postMessage = original;
  assert.equal(await client.getCurrentRecordingDevice(), 'mic-0');
  client.close();
});

test('one open client per element; a closed one makes room for the next', async () => {
  const fake = new FakePluginElement();
  const first = new WrenfeatherClient(fake);
  assert.throws(() => new WrenfeatherClient(fake), /already has an open client/);
  assert.equal(fake.listenerCount, 1);
  first.close();
  const second = new WrenfeatherClient(fake);
  assert.equal(await second.getCurrentVideoDevice(), 'cam-0');
  second.close();
});
