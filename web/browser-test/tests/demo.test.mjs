// The demo page on the real module and the simulated engine, served by the host: devices and
// volumes through the page client, answers in request order, a malformed request's error line
// in the browser console, the remote picture above the local one, and the end of the instance
// when the element is removed.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';
import { decodePng } from '../png.mjs';
import { copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { launchBrowser, realModule, repoRoot, startHost, waitFor } from '../harness.mjs';

async function openDemo(browser, host) {
  const page = await browser.newPage();
  await page.goto(host.url);
  await page.evaluate(() => window.wrenfeatherDemo.ready);
  return page;
}

// The canvas as the browser shows it, and the fitted picture's place in each half: a 640 x 480
// camera frame in a 640 x 240 half is drawn 320 x 240, centred.
async function canvasShot(page) {
  await waitFor(() => page.evaluate(async () => {
    const { bridgeOf } = await import('/_wrenfeather/wrenfeather-bridge.js');
    return bridgeOf(document.getElementById('call')).framesDrawn >= 3;
  }), { what: 'pictures on the canvas' });
  return decodePng(await page.locator('canvas.wrenfeather-canvas').screenshot());
}

const near = (a, b, tolerance = 40) => a.slice(0, 3).every((v, i) => Math.abs(v - b[i]) <= tolerance);
const isBlack = (p) => p[0] < 24 && p[1] < 24 && p[2] < 24;

// The synthetic picture's top quarter holds seven 75% bars: white, yellow, cyan, green, ...
function barsAt(shot, top) {
  const y = top + Math.round(240 * 0.1);
  const bar = (i) => shot.at(160 + Math.round((320 / 7) * (i + 0.5)), y);
  return { white: bar(0), yellow: bar(1), cyan: bar(2), blue: bar(6) };
}

function assertPictureIn(shot, top, what) {
  const bars = barsAt(shot, top);
  assert.ok(near(bars.white, [191, 191, 191]), `${what}: a white bar, got ${bars.white}`);
  assert.ok(near(bars.yellow, [191, 191, 0]), `${what}: a yellow bar, got ${bars.yellow}`);
  assert.ok(near(bars.cyan, [0, 191, 191]), `${what}: a cyan bar, got ${bars.cyan}`);
  assert.ok(near(bars.blue, [0, 0, 191]), `${what}: a blue bar, got ${bars.blue}`);
  assert.ok(isBlack(shot.at(40, top + 120)) && isBlack(shot.at(600, top + 120)), `${what}: letterboxed at the sides`);
}

describe('the demo page', () => {
  let host;
  let browser;
  let page;

  before(async () => {
    host = await startHost(['--module', realModule]);
    browser = await launchBrowser();
    page = await openDemo(browser, host);
  });

  after(async () => {
    await browser?.close();
    const exit = await host?.stop();
    assert.deepEqual(exit, { code: 0, signal: null }, `the host ends cleanly; stderr: ${host?.stderr}`);
  });

  test('the pickers hold the devices the client lists, and a choice is taken', async () => {
    const { listed, shown } = await page.evaluate(async () => ({
      listed: await window.wrenfeatherDemo.client.getAllDevicesByKind(),
      shown: Object.fromEntries(['audioinput', 'audiooutput', 'videoinput'].map((kind) => [kind,
        Array.from(document.getElementById(kind).options, (o) => o.value)])),
    }));
    for (const kind of ['audioinput', 'audiooutput', 'videoinput']) {
      assert.ok(listed[kind].length >= 2, `${kind}: the simulated machine has several devices`);
      assert.deepEqual(shown[kind], listed[kind].map((d) => d.deviceId), kind);
    }
    const camera = listed.videoinput[1];
    await page.selectOption('#videoinput', camera.deviceId);
    await waitFor(() => page.evaluate(() => Array.from(document.querySelectorAll('#console li'), (li) => li.textContent)
      .some((t) => / selected$/.test(t))), { what: 'the selection on the page console' });
    assert.equal(await page.evaluate(() => window.wrenfeatherDemo.client.getCurrentVideoDevice()), camera.deviceId);
    assert.equal(await page.inputValue('#videoinput'), camera.deviceId);
  });

  test('a volume set on the slider reads back in steps of 1/255', async () => {
    await page.evaluate(() => {
      const slider = document.getElementById('recording-volume');
      slider.value = '0.3';
      slider.dispatchEvent(new Event('change'));
    });
    await waitFor(async () => (await page.textContent('#recording-volume-value')) === (77 / 255).toFixed(3), { what: 'the read-back volume' });
    assert.equal(await page.evaluate(() => window.wrenfeatherDemo.client.getRecordingDeviceVolume()), 77 / 255);
  });

  test('the call reads as joined, and the halves are labelled: the remote one with the drawn user', async () => {
    await waitFor(async () => /^Remote: user \d+$/.test(await page.textContent('#remote-label')), { what: 'the remote label' });
    assert.equal(await page.textContent('#local-label'), 'Local camera');
    assert.match(await page.textContent('#status'), /^In channel wrenfeather-demo as user \d+$/);
    // The development panel adds a user: the label follows it.
    const before = await page.textContent('#remote-label');
    await page.click('#add-user');
    await waitFor(async () => {
      const now = await page.textContent('#remote-label');
      return now !== before && /^Remote: user \d+$/.test(now);
    }, { what: 'the label of the added user' });
    await page.click('#remove-user');
    await waitFor(async () => (await page.textContent('#remote-label')) === before, { what: 'the label back on the first user' });
  });

  test('a camera plugged in from the panel joins the camera picker, and leaves it when unplugged', async () => {
    const cameras = () => page.evaluate(() => Array.from(document.querySelectorAll('#videoinput option')).map((o) => o.text));
    const before = await cameras();
    await page.click('#plug-camera');
    await waitFor(async () => (await cameras()).includes('Plugged Camera'), { what: 'the plugged camera in the picker' });
    assert.equal(await page.textContent('#plug-camera'), 'Unplug the camera');
    await page.click('#plug-camera');
    await waitFor(async () => JSON.stringify(await cameras()) === JSON.stringify(before), { what: 'the picker as it was' });
  });

  test('answers come back in request order', async () => {
    const result = await page.evaluate(async () => {
      const { client } = window.wrenfeatherDemo;
      const settled = [];
      const track = (name, promise) => promise.then((value) => { settled.push(name); return value; });
      const values = await Promise.all([
        track('setPlaybackDeviceVolume', client.setPlaybackDeviceVolume(0.2)),
        track('getPlaybackDeviceVolume', client.getPlaybackDeviceVolume()),
        track('getCurrentRecordingDevice', client.getCurrentRecordingDevice()),
        track('setPlaybackDeviceVolume', client.setPlaybackDeviceVolume(1)),
        track('getPlaybackDeviceVolume', client.getPlaybackDeviceVolume()),
        track('getAllDevices', client.getAllDevices()),
      ]);
      // The same through the element itself: one message event per request, in order.
      const embed = document.getElementById('call');
      const commands = [];
      const listener = (event) => commands.push(event.data.command);
      client.close();
      embed.addEventListener('message', listener);
      const sent = ['GetCurrentVideoDevice', 'GetRecordingDeviceVolume', 'GetAllDevices', 'GetCurrentPlaybackDevice', 'GetPlaybackDeviceVolume'];
      for (const command of sent) embed.postMessage({ type: 'Request', command });
      const deadline = Date.now() + 5000;
      while (commands.length < sent.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      embed.removeEventListener('message', listener);
      return { settled, volumes: [values[1], values[4]], devices: values[5].length, sent, commands };
    });
    assert.deepEqual(result.settled, ['setPlaybackDeviceVolume', 'getPlaybackDeviceVolume', 'getCurrentRecordingDevice',
      'setPlaybackDeviceVolume', 'getPlaybackDeviceVolume', 'getAllDevices']);
    assert.deepEqual(result.volumes, [51 / 255, 1]);
    assert.ok(result.devices >= 6);
    assert.deepEqual(result.commands, result.sent);
  });

  test("a malformed request's error line reaches the browser console at error level", async () => {
    page.consoleMessages.length = 0;
    await page.evaluate(() => {
      const embed = document.getElementById('call');
      embed.postMessage('not a dictionary');
      embed.postMessage({ type: 'Request' });
      embed.postMessage({ type: 'Request', command: 'GetAllDevices\u2713' });
      embed.postMessage({ type: 'Request', command: 'SetPlaybackDeviceVolume' });
    });
    const expected = ['Invalid message: not object.', 'Invalid message: no command.', 'Invalid message: unknown command (GetAllDevices\u2713).',
      'Invalid command: SetPlaybackDeviceVolume without specificing volume.'];
    const errors = await waitFor(() => {
      const lines = page.consoleMessages.filter((m) => m.type === 'error').map((m) => m.text);
      return lines.length >= expected.length && lines;
    }, { what: 'four error lines' });
    assert.deepEqual(errors, expected);
    assert.ok(!page.consoleMessages.some((m) => m.type !== 'error' && expected.includes(m.text)), 'at no other level');
  });

  test('the canvas shows the remote picture in the upper half and the local one in the lower half', async () => {
    const shot = await canvasShot(page);
    assert.equal(shot.width, 640);
    assert.equal(shot.height, 480);
    assertPictureIn(shot, 0, 'upper half (remote)');
    assertPictureIn(shot, 240, 'lower half (local)');
    // Different sources: the dominant colours below the bars differ.
    const upper = shot.at(180, Math.round(240 * 0.32));
    const lower = shot.at(180, 240 + Math.round(240 * 0.32));
    assert.ok(!near(upper, lower, 30), `remote ${upper} and local ${lower} are different pictures`);
  });

  test('the console filters by level, and the layout fits a narrow window', async () => {
    await page.evaluate(() => document.getElementById('call').postMessage('not a dictionary'));
    await waitFor(() => page.evaluate(() => document.querySelector('#console li.error') !== null), { what: 'an error line' });
    const visible = (level) => page.evaluate((level) => Array.from(document.querySelectorAll(`#console li.${level}`))
      .filter((li) => getComputedStyle(li).display !== 'none').length, level);
    // The verbose trace is hidden at first; the info level and above show.
    assert.equal(await visible('log'), 0);
    assert.ok(await page.evaluate(() => document.querySelectorAll('#console li.log').length) > 0, 'trace lines are kept');
    assert.ok((await visible('info')) > 0);
    await page.check('.filters input[data-level="log"]');
    assert.ok((await visible('log')) > 0);
    await page.uncheck('.filters input[data-level="info"]');
    assert.equal(await visible('info'), 0);
    assert.ok((await visible('error')) > 0, 'the other levels stay');
    await page.check('.filters input[data-level="info"]');

    await page.setViewportSize({ width: 380, height: 800 });
    try {
      await waitFor(() => page.evaluate(() => {
        const embed = document.getElementById('call').getBoundingClientRect();
        return document.documentElement.scrollWidth <= window.innerWidth && embed.width <= 380 && embed.width > 300;
      }), { what: 'the page to fit 380 px' });
      // The picture follows the element's new size.
      await waitFor(() => page.evaluate(async () => {
        const { bridgeOf } = await import('/_wrenfeather/wrenfeather-bridge.js');
        const size = bridgeOf(document.getElementById('call')).lastPictureSize;
        return size && size.width < 380;
      }), { what: 'a narrower picture' });
    } finally {
      await page.setViewportSize({ width: 1280, height: 900 });
    }
    await waitFor(() => page.evaluate(async () => {
      const { bridgeOf } = await import('/_wrenfeather/wrenfeather-bridge.js');
      return bridgeOf(document.getElementById('call')).lastPictureSize.width === 640;
    }), { what: 'the picture back at 640' });
  });

  test('removing the element ends its instance; the host then holds no var or resource', async () => {
    const live = await host.status();
    assert.equal(live.instances, 1);
    assert.ok(live.vars + live.resources > 0);
    const closed = await page.evaluate(async () => {
      const { client } = window.wrenfeatherDemo;
      document.getElementById('call').remove();
      try {
        await client.getAllDevices();
        return 'answered';
      } catch (error) {
        return error.name;
      }
    });
    assert.equal(closed, 'InvalidStateError'); // a WrenfeatherClosedError
    // The renderer ends on the main thread once the engine has given back its last proxy,
    // which may come a little after the instance.
    let last;
    await waitFor(async () => {
      last = await host.status();
      return last.instances === 0 && last.vars === 0 && last.resources === 0;
    }, { what: 'the instance to end and leave nothing' }).catch(() => {});
    assert.deepEqual(last, { elements: 0, instances: 0, vars: 0, resources: 0 });
    await host.waitForLine(/^simulated peer: user \d+ left channel 'wrenfeather-demo'$/);
  });
});

describe('the demo page without a remote user', () => {
  test('shows only the local picture, in the lower half', async () => {
    const host = await startHost(['--module', realModule, '--no-peer']);
    const browser = await launchBrowser();
    try {
      const page = await openDemo(browser, host);
      const shot = await canvasShot(page);
      assertPictureIn(shot, 240, 'lower half (local)');
      for (const [x, y] of [[320, 24], [200, 77], [320, 120], [440, 200]]) assert.ok(isBlack(shot.at(x, y)), `upper half empty at ${x},${y}: ${shot.at(x, y)}`);
    } finally {
      await browser.close();
      await host.stop();
    }
  });
});

describe('the demo page with an engine that refuses the appId', () => {
  test('shows the failure, never "In channel"', async () => {
    const host = await startHost(['--module', realModule, '--fail', 'initialize,status=-101,times=-1']);
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      await page.goto(host.url);
      await waitFor(async () => (await page.getAttribute('#status', 'class')) === 'error', { what: 'the failure in the header' });
      const text = await page.textContent('#status');
      assert.match(text, /^Not joined: Error: engine_->initialize\(context\) failed with -101/);
      assert.doesNotMatch(text, /In channel/);
      // It stays a failure: later lines and events do not turn it into "In channel".
      await new Promise((r) => setTimeout(r, 500));
      assert.doesNotMatch(await page.textContent('#status'), /In channel/);
    } finally {
      await browser.close();
      await host.stop();
    }
  });
});

describe('the demo page on an element the module refuses', () => {
  test('says why', async () => {
    // The demo page with its element's channel left out.
    const folder = mkdtempSync(path.join(tmpdir(), 'wf-demo-'));
    const demo = path.join(repoRoot, 'web', 'demo');
    for (const file of readdirSync(demo)) copyFileSync(path.join(demo, file), path.join(folder, file));
    const html = readFileSync(path.join(demo, 'index.html'), 'utf8');
    writeFileSync(path.join(folder, 'index.html'), html.replace(' channel="wrenfeather-demo"', ''));
    const host = await startHost(['--module', realModule, '--no-peer', folder]);
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      await page.goto(host.url);
      await waitFor(async () => (await page.getAttribute('#status', 'class')) === 'error', { what: 'the refusal in the header' });
      assert.match(await page.textContent('#status'), /^Refused: .*no channel/);
      await host.waitForLine(/refused: the module refused the element \(no channel/);
    } finally {
      await browser.close();
      await host.stop();
      rmSync(folder, { recursive: true, force: true });
    }
  });
});
