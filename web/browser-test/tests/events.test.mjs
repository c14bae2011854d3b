// A page with events="on" on the real module under `serve`, driven by scenarios: a second user
// joining and leaving (events in order, the remote label following), a device state change
// firing devicechange, a camera switch changing the lower picture, a refused element rejecting
// `ready` with its reason, a silent element's request timing out by default; and the same page
// without the attribute getting responses only.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchBrowser, realModule, startHost, waitFor } from '../harness.mjs';

const pages = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'pages');

// The colour at a point of the element's canvas (device pixels; the tests run at ratio 1).
function pixel(page, id, x, y) {
  return page.evaluate(({ id, x, y }) => {
    const { canvas } = window.bridgeOf(window.calls[id].embed);
    return Array.from(canvas.getContext('2d').getImageData(x, y, 1, 1).data.slice(0, 3));
  }, { id, x, y });
}
const distance = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));
// Row 35% of a 240-row half: below the colour bars, above the moving block: the picture's own
// colour across the middle.
const UPPER = [160, 84];
const LOWER = [160, 240 + 84];

describe('call events on a served page', () => {
  let host;
  let browser;
  let page;

  before(async () => {
    host = await startHost(['--module', realModule, pages]);
    browser = await launchBrowser();
    page = await browser.newPage();
    await page.goto(`${host.url}call.html`);
    assert.equal(await page.evaluate(() => window.addCall('a', { channel: 'scenes', events: 'on' })), 'ready');
  });

  after(async () => {
    await browser?.close();
    const exit = await host?.stop();
    assert.deepEqual(exit, { code: 0, signal: null }, `the host ends cleanly; stderr: ${host?.stderr}`);
  });

  const events = () => page.evaluate(() => window.calls.a.seen.events);
  const label = () => page.evaluate(() => window.calls.a.label.textContent);

  test('a second user joins and leaves: its events in order, the remote label following', async () => {
    // The default simulated user is drawn first.
    const first = await waitFor(async () => (await events()).find(([name]) => name === 'remoteVideoDrawn'),
      { what: 'the first remote user drawn' });
    const firstUid = first[1].uid;
    assert.equal(typeof firstUid, 'number');
    assert.equal(await label(), `remote: user ${firstUid}`);
    const firstColour = await waitFor(async () => {
      const colour = await pixel(page, 'a', ...UPPER);
      return colour.some((v) => v > 40) && colour;
    }, { what: 'the first user on the canvas' });

    // Both users are bound to the one remote area, so their frames share it: the second
    // user's picture reaches it, not necessarily alone.
    const { uid } = await page.evaluate(() => window.scenario(window.calls.a.embed, { do: 'addUser', pattern: 7 }));
    await waitFor(async () => (await label()) === `remote: user ${uid}`, { what: 'the label of the second user' });
    const secondColour = await waitFor(async () => {
      const colour = await pixel(page, 'a', ...UPPER);
      return distance(colour, firstColour) > 60 && colour.some((v) => v > 40) && colour;
    }, { what: 'the second user in the upper half' });

    await page.evaluate((uid) => window.scenario(window.calls.a.embed, { do: 'removeUser', uid }), uid);
    await waitFor(async () => (await label()) === `remote: user ${firstUid}`, { what: 'the label back on the first user' });
    await waitFor(async () => distance(await pixel(page, 'a', ...UPPER), secondColour) > 60,
      { what: 'the upper half without the second user' });

    const seen = (await events()).map(([name, detail]) => `${name} ${detail.uid}`);
    const at = (entry) => seen.indexOf(entry);
    const order = [`userJoined ${uid}`, `firstRemoteVideoDecoded ${uid}`, `remoteVideoDrawn ${uid}`,
      `userOffline ${uid}`];
    for (const entry of order) assert.ok(at(entry) >= 0, `${entry} in ${seen.join(', ')}`);
    assert.deepEqual(order.map(at), order.map(at).slice().sort((x, y) => x - y), `in order: ${seen.join(', ')}`);
    assert.equal(seen.lastIndexOf(`remoteVideoDrawn ${firstUid}`) > at(`userOffline ${uid}`), true);
  });

  test('a device state change fires devicechange, with the lists read again', async () => {
    await page.evaluate(() => window.scenario(window.calls.a.embed,
      { do: 'event', name: 'onVideoDeviceStateChanged', ints: [2, 1], strings: ['usb#new-camera'] }));
    const changes = await waitFor(() => page.evaluate(() => window.calls.a.seen.devicechanges.length > 0 && window.calls.a.seen.devicechanges),
      { what: 'devicechange' });
    assert.equal(changes.length, 1);
    const { devices, ...change } = changes[0];
    assert.deepEqual(change, { kind: 'videoinput', deviceId: 'usb#new-camera', deviceType: 2, deviceState: 1, state: 'active' });
    assert.ok(devices.videoinput.length >= 2 && devices.audioinput.length >= 2, JSON.stringify(devices));
  });

  test('a camera switch changes the lower picture', async () => {
    const before = await waitFor(async () => {
      const colour = await pixel(page, 'a', ...LOWER);
      return colour.some((v) => v > 40) && colour;
    }, { what: 'the local picture' });
    const switched = await page.evaluate(async () => {
      const { client } = window.calls.a;
      const cameras = (await client.getAllDevicesByKind()).videoinput;
      const current = await client.getCurrentVideoDevice();
      const other = cameras.find((camera) => camera.deviceId !== current);
      return client.setCurrentVideoDevice(other.deviceId);
    });
    assert.equal(switched, true);
    await waitFor(async () => distance(await pixel(page, 'a', ...LOWER), before) > 60,
      { what: 'another picture in the lower half', timeout: 3000 });
    assert.deepEqual(await pixel(page, 'a', ...UPPER).then((c) => c.length), 3);
  });

  test('a refused element rejects ready with the reason', async () => {
    const outcome = await page.evaluate(() => window.addCall('r', { events: 'on' }));
    assert.match(outcome, /^InvalidStateError: .*no channel/);
    await host.waitForLine(/refused: the module refused the element \(no channel/);
  });

  test('a request to a silent element times out by default', async () => {
    const outcome = await page.evaluate(async () => {
      const { WrenfeatherClient } = await import('/_wrenfeather/wrenfeather-client.js');
      const silent = new EventTarget();
      silent.postMessage = () => {}; // takes messages and never answers
      const client = new WrenfeatherClient(silent);
      const started = performance.now();
      try {
        await client.getAllDevices();
        return 'answered';
      } catch (error) {
        return { name: error.name, timeout: error.timeout, waited: performance.now() - started };
      }
    });
    assert.equal(outcome.name, 'TimeoutError');
    assert.equal(outcome.timeout, 5000);
    assert.ok(outcome.waited >= 4900, `waited ${outcome.waited} ms`);
  });

  test('the same page without the attribute gets responses only', async () => {
    assert.equal(await page.evaluate(() => window.addCall('n', { channel: 'plain' })), 'ready');
    const { uid } = await page.evaluate(() => window.scenario(window.calls.n.embed, { do: 'addUser', pattern: 6 }));
    const asked = await page.evaluate(async (uid) => {
      const { client, embed } = window.calls.n;
      await client.getCurrentVideoDevice();
      await window.scenario(embed, { do: 'event', name: 'onConnectionLost' });
      await window.scenario(embed, { do: 'removeUser', uid });
      await client.getAllDevices();
      await client.setPlaybackDeviceVolume(0.5);
      return 3;
    }, uid);
    // Long enough for the join, the decoded video and the leave to have come as events.
    await new Promise((r) => setTimeout(r, 500));
    const seen = await page.evaluate(() => window.calls.n.seen);
    assert.deepEqual(seen.events, []);
    assert.deepEqual(seen.messages.map((m) => `${m.type} ${m.command}`),
      ['Response GetCurrentVideoDevice', 'Response GetAllDevices', 'Response SetPlaybackDeviceVolume']);
    assert.equal(seen.messages.length, asked);
  });
});
