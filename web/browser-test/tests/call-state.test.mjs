// The call's state as a page sees it through the client, on the real module under `serve`: a
// failed join reaching the page as "failed" and rejecting joined(), a late client's state filled
// from GetCallState, every event of the documented table reaching the page, remote="latest"
// showing one of two users, a stalled main thread caught by the default timeout, and a plugged
// device in devicechange with the new list. The timings of the failed join and of the late
// client are reported as test diagnostics (the figures in docs/page-client.md).
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchBrowser, realModule, repoRoot, startHost, waitFor } from '../harness.mjs';

const pages = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'pages');

// One served page on the real module; `args` go to serve.
function servedPage(args, body) {
  const state = {};
  before(async () => {
    state.host = await startHost(['--module', realModule, pages, ...args]);
    state.browser = await launchBrowser();
    state.page = await state.browser.newPage();
    await state.page.goto(`${state.host.url}call.html`);
  });
  after(async () => {
    await state.browser?.close();
    const exit = await state.host?.stop();
    assert.deepEqual(exit, { code: 0, signal: null }, `the host ends cleanly; stderr: ${state.host?.stderr}`);
  });
  body(state);
}

const seenOf = (page, id) => page.evaluate((id) => window.calls[id].seen, id);

describe('a failed join', () => {
  servedPage(['--fail', 'joinChannel,status=-17'], (state) => {
    test('reaches the page as failed, and joined() rejects with the step and its description', async (t) => {
      const { page } = state;
      assert.equal(await page.evaluate(() => window.addCall('f', { channel: 'doomed', events: 'on' })), 'ready');
      const outcome = await page.evaluate(async () => {
        try {
          return { joined: await window.calls.f.client.joined() };
        } catch (error) {
          const { name, message, operation, status, description } = error;
          return { name, message, operation, status, description, state: window.calls.f.client.call.state };
        }
      });
      assert.equal(outcome.name, 'OperationError', JSON.stringify(outcome));
      assert.equal(outcome.operation, 'joinChannel');
      assert.equal(outcome.status, -17);
      assert.equal(outcome.state, 'failed');
      const seen = await seenOf(page, 'f');
      // The description is the console's.
      const line = seen.consoleLines.find((l) => l.text.startsWith('Error: engine_->joinChannel('));
      const description = seen.consoleLines.find((l) => seen.consoleLines.indexOf(l) > seen.consoleLines.indexOf(line) && l.text.startsWith('Description: '));
      assert.ok(line && description, JSON.stringify(seen.consoleLines));
      assert.equal(`Description: ${outcome.description}`, description.text);
      assert.equal(outcome.message, `joined: joinChannel failed with -17: ${outcome.description}`);
      const failed = seen.all.find((e) => e.name === 'failed' && e.detail.operation === 'joinChannel');
      assert.deepEqual(failed.detail, { operation: 'joinChannel', status: -17, description: outcome.description });
      assert.deepEqual(seen.all.filter((e) => e.name === 'statechange').map((e) => e.detail), [{ state: 'failed', previous: 'connecting' }]);
      assert.equal(seen.all.some((e) => e.name === 'joined'), false);
      t.diagnostic(`failed join: console error line to the page's failed event ${(failed.at - line.at).toFixed(1)} ms; ` +
        `client made to failed event ${(failed.at - (await page.evaluate(() => window.calls.f.createdAt))).toFixed(1)} ms`);
    });
  });
});

describe('the call on a served page', () => {
  servedPage([], (state) => {
    const scenario = (id, action) => state.page.evaluate(({ id, action }) => window.scenario(window.calls[id].embed, action), { id, action });

    test('a client made late has the whole state once synced', async (t) => {
      const { page } = state;
      assert.equal(await page.evaluate(() => window.addCall('late', { channel: 'late', events: 'on' }, { client: false })), 'no client');
      // The element runs without a client until the default user is drawn.
      await waitFor(() => page.evaluate(() => window.calls.late.seen.messages.some((m) => m.event === 'remoteVideoDrawn')),
        { what: 'the default user drawn' });
      const { uids: [peer] } = await scenario('late', { do: 'users' });
      const synced = await page.evaluate(async () => {
        window.attach('late');
        const call = await window.calls.late.client.synced;
        const at = performance.now();
        return { ...call, participants: [...call.participants.keys()], took: at - window.calls.late.createdAt };
      });
      const { took, ...call } = synced;
      assert.equal(typeof call.uid, 'number');
      assert.deepEqual(call, {
        state: 'connected', channel: 'late', uid: call.uid, joined: true, participants: [peer], drawnUser: peer,
        lastFailure: null, synced: true,
      });
      assert.deepEqual(await page.evaluate(() => window.calls.late.client.joined()), { channel: 'late', uid: call.uid });
      t.diagnostic(`late client: made to complete state ${took.toFixed(1)} ms`);

      // And it follows the events from there.
      await scenario('late', { do: 'removeUser', uid: peer });
      await waitFor(() => page.evaluate(() => {
        const { call } = window.calls.late.client;
        return call.participants.size === 0 && call.drawnUser === null;
      }), { what: 'the user gone from the state' });
    });

    test('every event of the documented table reaches the page', async () => {
      const { page } = state;
      // Engine events the page hears of, as the simulated engine injects them, with what the
      // page gets; remoteVideoDrawn, failed and eventsDropped are the module's own.
      const uid = 4243;
      const cases = [
        ['onChannelJoined', [4242], ['walk'], 'joined', { channel: 'walk', uid: 4242 }],
        ['onChannelRejoined', [4242], ['walk'], 'rejoined', { channel: 'walk', uid: 4242 }],
        ['onWarning', [104], ['slow'], 'warning', { code: 104, message: 'slow' }],
        ['onError', [17], ['bad'], 'error', { code: 17, message: 'bad' }],
        ['onAudioVolumeIndication', [2, 90, 11, 40, 12, 50], [], 'audioVolumeIndication',
          { speakers: [{ uid: 11, volume: 40 }, { uid: 12, volume: 50 }], totalVolume: 90 }],
        ['onLeaveChannel', [10, 20, 30, 2], [], 'left', { uid: 4242 }],
        ['onAudioDeviceStateChanged', [1, 8], ['dev'], 'audioDeviceStateChanged', { deviceId: 'dev', deviceType: 1, deviceState: 8 }],
        ['onAudioMixingFinished', [], [], 'audioMixingFinished', {}],
        ['onVideoDeviceStateChanged', [2, 1], ['cam'], 'videoDeviceStateChanged', { deviceId: 'cam', deviceType: 2, deviceState: 1 }],
        // A size the camera never sends, so that its own first frame cannot stand in for this one.
        ['onFirstLocalVideoFrame', [1234, 567], [], 'firstLocalVideoFrame', { width: 1234, height: 567 }],
        ['onUserJoined', [uid], [], 'userJoined', { uid }],
        ['onFirstRemoteVideoDecoded', [uid, 320, 240], [], 'firstRemoteVideoDecoded', { uid, width: 320, height: 240 }],
        ['onVideoSizeChanged', [uid, 160, 120, 90], [], 'videoSizeChanged', { uid, width: 160, height: 120, rotation: 90 }],
        ['onFirstRemoteVideoFrame', [uid, 320, 240], [], 'firstRemoteVideoFrame', { uid, width: 320, height: 240 }],
        ['onUserMuteAudio', [uid, 1], [], 'userMuteAudio', { uid, muted: true }],
        ['onUserMuteVideo', [uid, 0], [], 'userMuteVideo', { uid, muted: false }],
        ['onUserEnableVideo', [uid, 1], [], 'userEnableVideo', { uid, enabled: true }],
        ['onUserOffline', [uid, 1], [], 'userOffline', { uid, reason: 1 }],
        ['onCameraReady', [], [], 'cameraReady', {}],
        ['onVideoStopped', [], [], 'videoStopped', {}],
        ['onConnectionLost', [], [], 'connectionLost', {}],
        ['onConnectionInterrupted', [], [], 'connectionInterrupted', {}],
        ['onRefreshRecordingServiceStatus', [2], [], 'refreshRecordingServiceStatus', { status: 2 }],
        ['onDataChannelError', [uid, 3, -5, 1, 2], [], 'dataChannelError', { uid, streamId: 3, code: -5 }],
        ['onMediaEngineLoadSuccess', [], [], 'mediaEngineLoadSuccess', {}],
        ['onMediaEngineStartCallSuccess', [], [], 'mediaEngineStartCallSuccess', {}],
        ['onRequestChannelKey', [], [], 'requestChannelKey', {}],
        ['onFirstLocalAudioFrame', [12], [], 'firstLocalAudioFrame', {}],
        ['onFirstRemoteAudioFrame', [uid, 13], [], 'firstRemoteAudioFrame', { uid }],
      ];
      // The table of docs/embedding.md, the client's names and this walk name the same events.
      const doc = readFileSync(path.join(repoRoot, 'docs', 'embedding.md'), 'utf8');
      const table = doc.slice(doc.indexOf('| `event` | keys | when |'));
      const rows = table.slice(0, table.indexOf('\n\n')).split('\n').slice(2);
      const documented = rows.flatMap((row) => [...row.split('|')[1].matchAll(/`(\w+)`/g)].map((m) => m[1]));
      const own = ['remoteVideoDrawn', 'failed', 'eventsDropped'];
      assert.deepEqual([...documented].sort(), [...cases.map((c) => c[3]), ...own].sort());
      const clientNames = await page.evaluate(async () => (await import('/_wrenfeather/wrenfeather-client.js')).EVENT_NAMES);
      assert.deepEqual([...clientNames].sort(), [...documented, 'devicechange', 'statechange'].sort());

      // --no-peer would leave the channel empty too, but the host's other tests want the peer: a
      // channel of its own keeps the walk's events apart from the default user's.
      assert.equal(await page.evaluate(() => window.addCall('walk', { channel: 'walk-alone', events: 'on' })), 'ready');
      await page.evaluate(() => window.calls.walk.client.joined());
      const { uids } = await scenario('walk', { do: 'users' });
      for (const peer of uids) await scenario('walk', { do: 'removeUser', uid: peer });
      const from = (await seenOf(page, 'walk')).all.length;
      for (const [name, ints, strings] of cases) await scenario('walk', { do: 'event', name, ints, strings });
      const walked = await waitFor(async () => {
        const seen = (await seenOf(page, 'walk')).all.slice(from);
        return cases.every(([, , , event, detail]) => seen.some((e) => e.name === event && JSON.stringify(e.detail) === JSON.stringify(detail))) && seen;
      }, { what: 'every event on the page', timeout: 5000 }).catch(async (error) => {
        const seen = (await seenOf(page, 'walk')).all.slice(from);
        throw new Error(`${error.message}\nmissing: ${cases.filter(([, , , event, detail]) => !seen.some((e) => e.name === event && JSON.stringify(e.detail) === JSON.stringify(detail))).map((c) => c[3]).join(', ')}`);
      });
      // In the order injected.
      const order = cases.map(([, , , event, detail]) => walked.findIndex((e) => e.name === event && JSON.stringify(e.detail) === JSON.stringify(detail)));
      assert.deepEqual(order, [...order].sort((a, b) => a - b));
    });

    test('remote="latest" with two users shows only the latest, the earlier one when it leaves, then nothing', async () => {
      const { page } = state;
      assert.equal(await page.evaluate(() => window.addCall('one', { channel: 'one', events: 'on', remote: 'latest' })), 'ready');
      const upper = () => page.evaluate(() => {
        const { canvas } = window.bridgeOf(window.calls.one.embed);
        return Array.from(canvas.getContext('2d').getImageData(160, 84, 1, 1).data.slice(0, 3));
      });
      const distance = (a, b) => Math.max(...a.map((v, i) => Math.abs(v - b[i])));
      const { uids: [first] } = await scenario('one', { do: 'users' });
      await waitFor(() => page.evaluate((first) => window.calls.one.client.call.drawnUser === first, first), { what: 'the first user drawn' });
      const firstColour = await waitFor(async () => { const c = await upper(); return c.some((v) => v > 40) && c; }, { what: 'the first picture' });
      // Users get patterns 5 to 8 in turn; 2 is none of theirs.
      const { uid: second } = await scenario('one', { do: 'addUser', pattern: 2 });
      await waitFor(() => page.evaluate((second) => window.calls.one.client.call.drawnUser === second, second), { what: 'the second user drawn' });
      let seenColour;
      await waitFor(async () => distance(seenColour = await upper(), firstColour) > 60, { what: 'another picture in the upper half' })
        .catch((error) => { throw new Error(`${error.message}: first ${firstColour}, now ${seenColour}`); });

      // Pictures as they reach the canvas, after a few for the switch to settle: every one shows
      // the second user alone (without the attribute the two users' frames take turns).
      const samples = await page.evaluate(async () => {
        const bridge = window.bridgeOf(window.calls.one.embed);
        const context = bridge.canvas.getContext('2d');
        const colours = [];
        let last = bridge.framesDrawn;
        const deadline = performance.now() + 10000;
        while (colours.length < 40 && performance.now() < deadline) {
          await new Promise((r) => requestAnimationFrame(r));
          if (bridge.framesDrawn === last) continue;
          last = bridge.framesDrawn;
          colours.push(Array.from(context.getImageData(160, 84, 1, 1).data.slice(0, 3)));
        }
        return colours.slice(10);
      });
      assert.equal(samples.length, 30);
      const secondColour = samples[0];
      assert.ok(distance(secondColour, firstColour) > 60, `second ${secondColour}, first ${firstColour}`);
      const strays = samples.filter((c) => distance(c, secondColour) > 30);
      assert.deepEqual(strays, [], `second ${secondColour}, first ${firstColour}`);

      await scenario('one', { do: 'removeUser', uid: second });
      await waitFor(async () => distance(await upper(), firstColour) <= 30, { what: 'the first user bound again' });
      await scenario('one', { do: 'removeUser', uid: first });
      await waitFor(async () => (await upper()).every((v) => v < 20), { what: 'the upper half cleared' });
      assert.equal(await page.evaluate(() => window.calls.one.client.call.drawnUser), null);
    });

    test('a plugged device comes in devicechange with the new list, and so does its unplugging', async () => {
      const { page } = state;
      assert.equal(await page.evaluate(() => window.addCall('plug', { channel: 'plug', events: 'on' })), 'ready');
      const device = { kind: 'videoinput', deviceId: 'usb#plugged-camera', label: 'Plugged Camera' };
      await scenario('plug', { do: 'plugDevice', ...device });
      const [plugged] = await waitFor(async () => { const c = (await seenOf(page, 'plug')).devicechanges; return c.length >= 1 && c; },
        { what: 'devicechange' });
      assert.equal(plugged.kind, 'videoinput');
      assert.equal(plugged.deviceId, device.deviceId);
      assert.equal(plugged.state, 'active');
      assert.deepEqual(plugged.devices.videoinput.at(-1), { deviceId: device.deviceId, label: device.label, kind: 'videoinput' });

      await scenario('plug', { do: 'unplugDevice', kind: 'videoinput', deviceId: device.deviceId });
      const unplugged = await waitFor(async () => { const c = (await seenOf(page, 'plug')).devicechanges; return c.length >= 2 && c[1]; },
        { what: 'the second devicechange' });
      assert.equal(unplugged.state, 'unplugged');
      assert.equal(unplugged.devices.videoinput.some((d) => d.deviceId === device.deviceId), false);
      assert.deepEqual(unplugged.devices.videoinput.length, plugged.devices.videoinput.length - 1);
      // A device the machine does not have cannot be unplugged.
      await assert.rejects(scenario('plug', { do: 'unplugDevice', kind: 'videoinput', deviceId: device.deviceId }), /not listed/);
    });

    test('plug, unplug and stall actions with bad values are refused with the reason', async () => {
      const { page } = state;
      assert.equal(await page.evaluate(() => window.addCall('bad', { channel: 'bad' })), 'ready');
      for (const [action, reason] of [
        [{ do: 'plugDevice', kind: 'camera', deviceId: 'x' }, /"kind" must be "audioinput", "audiooutput" or "videoinput"/],
        [{ do: 'plugDevice', kind: 'videoinput' }, /"deviceId" must be a non-empty string/],
        [{ do: 'unplugDevice', kind: 'audiooutput', deviceId: '' }, /deviceId wants a text that is not empty/],
        [{ do: 'unplugDevice', kind: 'audiooutput', deviceId: 'no-such-speaker' }, /not listed/],
        [{ do: 'stall' }, /"stall" needs "seconds"/],
        [{ do: 'stall', seconds: 61 }, /seconds wants a number from 0 to 60/],
        [{ do: 'stall', seconds: 'a while' }, /seconds wants a number from 0 to 60/],
      ]) {
        await assert.rejects(scenario('bad', action), reason, JSON.stringify(action));
      }
      const listed = await page.evaluate(() => window.calls.bad.client.getAllDevicesByKind());
      const [mic] = listed.audioinput;
      await assert.rejects(scenario('bad', { do: 'plugDevice', kind: 'audioinput', deviceId: mic.deviceId }), /is listed/);
      assert.deepEqual(await page.evaluate(() => window.calls.bad.client.getAllDevicesByKind()), listed, 'nothing changed');
    });

    test('a stalled main thread is caught by the default timeout, and the client carries on', async () => {
      const { page } = state;
      assert.equal(await page.evaluate(() => window.addCall('stall', { channel: 'stall', events: 'on' })), 'ready');
      const outcome = await page.evaluate(async () => {
        const { client, embed } = window.calls.stall;
        await window.scenario(embed, { do: 'stall', seconds: 6 });
        const result = {};
        try {
          await client.getAllDevices();
          result.first = 'answered';
        } catch (error) {
          result.first = { name: error.name, timeout: error.timeout, message: error.message };
        }
        // Once the stall is over the late answer is absorbed and the next request answered.
        result.next = (await client.getCurrentVideoDevice({ timeout: 10000 })) !== undefined;
        return result;
      });
      assert.deepEqual(outcome.first, { name: 'TimeoutError', timeout: 5000, message: 'GetAllDevices: no response within 5000 ms' });
      assert.equal(outcome.next, true);
    });
  });
});
