// Pages that misbehave: bridge messages the bridge does not speak, connections that drop in the
// middle of a call, more elements than the host runs, a flood of messages. Each ends that one
// element with a clear error or serves it in full; the host stays up and keeps nothing of it.
import assert from 'node:assert/strict';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { launchBrowser, probeModule, startHost, waitFor } from '../harness.mjs';

const pages = path.join(path.dirname(fileURLToPath(import.meta.url)), '..', 'pages');
const MAX_ELEMENTS = 3;

describe('bad input from pages', () => {
  let host;
  let browser;
  let page;
  let baseline;

  before(async () => {
    host = await startHost(['--module', probeModule, '--no-peer', '--max-elements', String(MAX_ELEMENTS), pages]);
    browser = await launchBrowser();
    page = await browser.newPage();
    await page.goto(`${host.url}blank.html`);
    baseline = await host.status();
  });

  after(async () => {
    await browser?.close();
    const exit = await host?.stop();
    assert.deepEqual(exit, { code: 0, signal: null }, `the host ends cleanly; stderr: ${host?.stderr}`);
  });

  const settled = (what) => waitFor(async () => {
    const s = await host.status();
    return s.instances === baseline.instances && s.vars === baseline.vars && s.resources === baseline.resources && s;
  }, { what: `nothing left after ${what}` });

  test('a message the bridge does not speak gets an error and ends that connection', async () => {
    const create = JSON.stringify({ op: 'create', attributes: [['channel', 'x']], width: 64, height: 48, scale: 1 });
    const cases = [
      { name: 'not JSON', send: ['hello'], error: /not JSON/ },
      { name: 'a binary message', send: [new Uint8Array([1, 2, 3])], error: /binary message/ },
      { name: 'a view before create', send: [JSON.stringify({ op: 'view', width: 1, height: 1, scale: 1 })], error: /first message must be "create"/ },
      { name: 'an unknown op', send: [create, JSON.stringify({ op: 'explode' })], error: /unknown op "explode"/ },
      { name: 'a second create', send: [create, create], error: /second "create"/ },
      { name: 'a malformed value', send: [create, JSON.stringify({ op: 'message', value: ['d'] })], error: /unknown tagged form/ },
      { name: 'an ack of no picture', send: [create, JSON.stringify({ op: 'ack', sequence: 99 })], error: /not in flight/ },
      { name: 'a huge element', send: [JSON.stringify({ op: 'create', attributes: [], width: 5000, height: 10, scale: 1 })], error: /"width" must be/ },
    ];
    for (const c of cases) {
      const outcome = await page.evaluate(({ url, send }) => new Promise((resolve) => {
        const socket = new WebSocket(url);
        const texts = [];
        socket.binaryType = 'arraybuffer';
        socket.onopen = () => {
          for (const item of send) socket.send(typeof item === 'string' ? item : new Uint8Array(item));
        };
        socket.onmessage = (event) => texts.push(typeof event.data === 'string' ? JSON.parse(event.data) : 'binary');
        socket.onclose = (event) => resolve({ code: event.code, texts });
      }), { url: `${host.url.replace('http:', 'ws:')}_wrenfeather/bridge`, send: c.send.map((s) => (typeof s === 'string' ? s : Array.from(s))) });
      assert.equal(outcome.code, 1008, c.name);
      const error = outcome.texts.find((t) => t.op === 'error');
      assert.ok(error, `${c.name}: an error message before the close (${JSON.stringify(outcome.texts)})`);
      assert.match(error.text, c.error, c.name);
    }
    await settled('protocol errors');
  });

  test('connections that drop mid-call end their instances', async () => {
    // Closed straight after create and a request, before any answer could come.
    await page.evaluate((url) => {
      for (let i = 0; i < 5; i += 1) {
        const socket = new WebSocket(url);
        socket.onopen = () => {
          socket.send(JSON.stringify({ op: 'create', attributes: [['channel', 'x']], width: 64, height: 48, scale: 1 }));
          socket.send(JSON.stringify({ op: 'message', value: { type: 'draw', r: 1, g: 0, b: 0 } }));
          socket.send(JSON.stringify({ op: 'message', value: { type: 'echo', value: ['a', 1, 2] } }));
          socket.close();
        };
      }
    }, `${host.url.replace('http:', 'ws:')}_wrenfeather/bridge`);
    await settled('closed sockets');

    // A whole tab going away while its element draws.
    const tab = await browser.newPage();
    await tab.goto(`${host.url}blank.html`);
    await tab.evaluate(() => new Promise((resolve) => {
      const embed = document.createElement('embed');
      embed.setAttribute('type', 'application/x-wrenfeather');
      embed.setAttribute('width', '320');
      embed.setAttribute('height', '240');
      embed.addEventListener('load', () => {
        // Keeps a swap in flight most of the time.
        embed.addEventListener('message', () => embed.postMessage({ type: 'draw', r: 0, g: 0, b: 1 }));
        embed.postMessage({ type: 'draw', r: 0, g: 0, b: 1 });
        resolve();
      }, { once: true });
      document.body.append(embed);
    }));
    assert.equal((await host.status()).instances, baseline.instances + 1);
    await tab.close({ runBeforeUnload: false });
    await settled('a closed tab');
  });

  test('elements beyond the limit are refused with a clear error; the others run', async () => {
    page.consoleMessages.length = 0;
    const outcomes = await page.evaluate((count) => Promise.all(Array.from({ length: count }, (_, i) => new Promise((resolve) => {
      const embed = document.createElement('embed');
      embed.setAttribute('type', 'application/x-wrenfeather');
      embed.setAttribute('width', '32');
      embed.setAttribute('height', '32');
      embed.className = 'many';
      embed.addEventListener('load', () => resolve('load'), { once: true });
      embed.addEventListener('error', () => resolve('error'), { once: true });
      document.body.append(embed);
      void i;
    }))), MAX_ELEMENTS + 2);
    assert.deepEqual(outcomes.filter((o) => o === 'load').length, MAX_ELEMENTS);
    assert.deepEqual(outcomes.filter((o) => o === 'error').length, 2);
    const refusals = page.consoleMessages.filter((m) => m.type === 'error' && /^wrenfeather bridge: the host runs at most 3 elements/.test(m.text));
    assert.equal(refusals.length, 2);
    assert.equal((await host.status()).instances, baseline.instances + MAX_ELEMENTS);
    await page.evaluate(() => document.querySelectorAll('embed.many').forEach((e) => e.remove()));
    await settled('removing them');
  });

  test('a flood of messages is answered in full and in order', async () => {
    const COUNT = 3000;
    const got = await page.evaluate((count) => new Promise((resolve) => {
      const embed = document.createElement('embed');
      embed.setAttribute('type', 'application/x-wrenfeather');
      const seen = [];
      embed.addEventListener('message', (event) => {
        if (event.data.type !== 'echo') return;
        seen.push(event.data.value);
        if (seen.length === count) resolve(seen);
      });
      embed.addEventListener('load', () => {
        for (let i = 0; i < count; i += 1) embed.postMessage({ type: 'echo', value: i });
      }, { once: true });
      document.body.append(embed);
    }), COUNT);
    assert.equal(got.length, COUNT);
    assert.ok(got.every((v, i) => v === i), 'in posting order');
    await page.evaluate(() => document.querySelectorAll('embed').forEach((e) => e.remove()));
    await settled('the flood');
  });
});
