// The bridge in a real browser, on the host's plain-C probe module: an element's attributes,
// values both ways, console levels, view changes (size and device pixel ratio), pictures on the
// canvas, and the end of the instance when the element goes.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { decodePng } from '../png.mjs';
import { launchBrowser, probeModule, startHost, waitFor } from '../harness.mjs';

const pages = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'pages');

// Adds an element to the test page and waits until its instance exists. Answers its id.
async function addElement(page, attributes, { wait = 'load' } = {}) {
  return page.evaluate(async ({ attributes, wait }) => {
    const embed = document.createElement('embed');
    for (const [name, value] of attributes) embed.setAttribute(name, value);
    embed.id = embed.id || `e${document.querySelectorAll('embed').length + 1}`;
    const settled = new Promise((resolve, reject) => {
      embed.addEventListener('load', () => resolve('load'), { once: true });
      embed.addEventListener('error', () => (wait === 'error' ? resolve('error') : reject(new Error('refused'))), { once: true });
    });
    embed.addEventListener('message', (event) => {
      (window.received ||= {})[embed.id] ||= [];
      window.received[embed.id].push(event.data);
    });
    document.getElementById('stage').append(embed);
    await settled;
    return embed.id;
  }, { attributes, wait });
}

const PLUGIN = ['type', 'application/x-wrenfeather'];

describe('bridge on the probe module', () => {
  let host;
  let browser;
  let page;

  before(async () => {
    host = await startHost(['--module', probeModule, '--no-peer', pages]);
    browser = await launchBrowser();
  });

  after(async () => {
    await browser?.close();
    const exit = await host?.stop();
    assert.deepEqual(exit, { code: 0, signal: null }, `the host ends cleanly; stderr: ${host?.stderr}`);
  });

  async function freshPage() {
    await page?.close();
    page = await browser.newPage();
    await page.goto(`${host.url}blank.html`);
    return page;
  }

  test('the instance gets every attribute in element order, and its console lines arrive at log level', async () => {
    await freshPage();
    await addElement(page, [PLUGIN, ['channel', 'room 7'], ['width', '320'], ['height', '240'], ['data-note', 'caf\u00e9 \u2713']]);
    const lines = await waitFor(() => {
      const logs = page.consoleMessages.filter((m) => m.type === 'log').map((m) => m.text);
      return logs.includes('DidChangeView 320x240 scale=1.00 css=1.00') && logs;
    }, { what: 'the first view change' });
    // setAttribute order, then the id the test gave it.
    assert.deepEqual(lines.slice(0, 7), ['DidCreate 6', 'attr type=application/x-wrenfeather', 'attr channel=room 7',
      'attr width=320', 'attr height=240', 'attr data-note=caf\u00e9 \u2713', 'attr id=e1']);
  });

  test('values travel to HandleMessage and back unchanged, nested, with the types a page can tell apart', async () => {
    await freshPage();
    const id = await addElement(page, [PLUGIN, ['width', '64'], ['height', '48']]);
    const result = await page.evaluate(async (id) => {
      const embed = document.getElementById(id);
      const bytes = new Uint8Array([0, 1, 127, 128, 255]);
      const values = [0, -7, 2147483647, -2147483648, 2147483648, 0.5, -0, NaN, Infinity, -Infinity, 1e300, '', 'caf\u00e9 \u2713 \u{1F426}',
        true, false, null, undefined, [], [1, [2, [3, []]]], [, 'hole'], {}, { nested: { list: [1.25, 'x', { deep: null }] }, __proto__key: 1 },
        bytes.buffer, { type: 'Request', command: 'GetAllDevices' }];
      // A form that keeps what JSON would lose: -0, NaN, undefined, holes, buffers.
      const show = (v) => {
        if (v === undefined) return '<undefined>';
        if (typeof v === 'number') return Object.is(v, -0) ? '<-0>' : Number.isNaN(v) ? '<NaN>' : String(v);
        if (v instanceof ArrayBuffer) return `<buffer ${Array.from(new Uint8Array(v)).join(',')}>`;
        if (Array.isArray(v)) return `[${Array.from(v, show).join(',')}]`;
        if (v && typeof v === 'object') return `{${Object.keys(v).map((k) => `${k}:${show(v[k])}`).join(',')}}`;
        return JSON.stringify(v);
      };
      window.received[id] = [];
      for (const value of values) embed.postMessage({ type: 'echo', value });
      const deadline = Date.now() + 5000;
      while (window.received[id].length < values.length && Date.now() < deadline) await new Promise((r) => setTimeout(r, 20));
      return { sent: values.map(show), got: window.received[id].map((m) => (m.type === 'echo' ? show(m.value) : `not an echo: ${show(m)}`)) };
    }, id);
    assert.deepEqual(result.got, result.sent);
  });

  test('postMessage refuses what cannot be sent, before anything leaves', async () => {
    await freshPage();
    const id = await addElement(page, [PLUGIN, ['width', '64'], ['height', '48']]);
    const errors = await page.evaluate((id) => {
      const embed = document.getElementById(id);
      const cyclic = { a: 1 };
      cyclic.self = cyclic;
      const out = [];
      for (const bad of [() => 1, Symbol('s'), 10n, cyclic]) {
        try {
          embed.postMessage({ type: 'echo', value: bad });
          out.push('sent');
        } catch (error) {
          out.push(error.name);
        }
      }
      return out;
    }, id);
    assert.deepEqual(errors, ['TypeError', 'TypeError', 'TypeError', 'TypeError']);
  });

  test('console lines keep their level: log, warning and error', async () => {
    await freshPage();
    const id = await addElement(page, [PLUGIN, ['width', '64'], ['height', '48']]);
    page.consoleMessages.length = 0;
    await page.evaluate((id) => {
      const embed = document.getElementById(id);
      embed.postMessage({ type: 'log-int' }); // the module writes the int 42 at warning level
      embed.postMessage({ type: 'cycle' }); // the host refuses a cyclic message with an error line
    }, id);
    const warning = await waitFor(() => page.consoleMessages.find((m) => m.type === 'warning'), { what: 'a warning' });
    assert.equal(warning.text, '42');
    const error = await waitFor(() => page.consoleMessages.find((m) => m.type === 'error'), { what: 'an error line' });
    assert.match(error.text, /cycl/);
  });

  test('a change of size or of device pixel ratio is a view change', async () => {
    await freshPage();
    const id = await addElement(page, [PLUGIN, ['width', '200'], ['height', '100']]);
    const views = () => page.evaluate((id) => window.received[id].filter((m) => m.type === 'view'), id);
    await waitFor(async () => (await views()).length === 1, { what: 'the first view' });
    assert.deepEqual((await views())[0], { type: 'view', width: 200, height: 100, deviceScale: 1 });

    await page.evaluate((id) => { document.getElementById(id).style.width = '300px'; }, id);
    await waitFor(async () => (await views()).some((v) => v.width === 300 && v.height === 100), { what: 'the wider view' });

    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setDeviceMetricsOverride', { width: 1280, height: 900, deviceScaleFactor: 2, mobile: false });
    const scaled = await waitFor(async () => (await views()).find((v) => v.deviceScale === 2), { what: 'the view at ratio 2' });
    assert.deepEqual(scaled, { type: 'view', width: 300, height: 100, deviceScale: 2 });
    await cdp.send('Emulation.clearDeviceMetricsOverride');
  });

  test('the presented picture is drawn on a canvas over the element', async () => {
    await freshPage();
    const id = await addElement(page, [PLUGIN, ['width', '160'], ['height', '120']]);
    await page.evaluate((id) => document.getElementById(id).postMessage({ type: 'draw', r: 0, g: 1, b: 0 }), id);
    await waitFor(() => page.evaluate(async (id) => {
      const { bridgeOf: of } = await import('/_wrenfeather/wrenfeather-bridge.js');
      return of(document.getElementById(id)).framesDrawn >= 1;
    }, id), { what: 'a picture on the canvas' });
    const box = await page.evaluate((id) => {
      const r = document.getElementById(id).getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    }, id);
    const shot = decodePng(await page.screenshot({ clip: box }));
    assert.equal(shot.width, 160);
    for (const [x, y] of [[1, 1], [80, 60], [158, 118]]) assert.deepEqual(shot.at(x, y), [0, 255, 0, 255], `pixel ${x},${y}`);
  });

  test('removing the element destroys its instance and leaves no var or resource behind', async () => {
    await freshPage();
    await waitFor(async () => (await host.status()).instances === 0, { what: 'no instance from earlier pages' });
    const baseline = await host.status();
    const id = await addElement(page, [PLUGIN, ['width', '64'], ['height', '48']]);
    await page.evaluate((id) => document.getElementById(id).postMessage({ type: 'draw', r: 1, g: 0, b: 0 }), id);
    await waitFor(() => page.evaluate((id) => window.received[id].some((m) => m.type === 'swapped'), id), { what: 'a swap' });
    const live = await host.status();
    assert.equal(live.instances, baseline.instances + 1);
    assert.ok(live.resources > baseline.resources, 'its 3D context is a live resource');

    await page.evaluate((id) => document.getElementById(id).remove(), id);
    const after = await waitFor(async () => {
      const s = await host.status();
      return s.instances === baseline.instances && s;
    }, { what: 'the instance to end' });
    assert.deepEqual(after, baseline);
    await host.waitForLine(/^\[log\] DidDestroy$/);
    assert.equal(await page.evaluate(() => document.querySelectorAll('canvas').length), 0, 'the canvas went with it');
  });
});
