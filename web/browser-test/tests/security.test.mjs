// Who the server answers: only its own origin and host name, only files under the served
// folder. Raw requests show the status codes; a page of another origin shows what a browser
// gets.
import assert from 'node:assert/strict';
import http from 'node:http';
import { mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { after, before, describe, test } from 'node:test';
import { launchBrowser, probeModule, startHost, waitFor } from '../harness.mjs';

// One raw request; the path is sent exactly as given (no normalisation of "..").
function request(url, { path: target, headers = {} }) {
  const { hostname, port } = new URL(url);
  return new Promise((resolve, reject) => {
    const req = http.request({ hostname, port, path: target, headers, agent: false }, (res) => {
      let body = '';
      res.setEncoding('utf8');
      res.on('data', (chunk) => { body += chunk; });
      res.on('end', () => resolve({ status: res.statusCode, body }));
    });
    req.on('upgrade', (res, socket) => {
      socket.destroy();
      resolve({ status: res.statusCode, body: '' });
    });
    req.on('error', reject);
    req.end();
  });
}

const upgrade = (origin) => ({
  Connection: 'Upgrade', Upgrade: 'websocket', 'Sec-WebSocket-Version': '13',
  'Sec-WebSocket-Key': 'dGhlIHNhbXBsZSBub25jZQ==', ...(origin ? { Origin: origin } : {}),
});

describe('requests the server refuses', () => {
  let site;
  let host;

  before(async () => {
    // A folder with a page, a secret beside it, and links that lead out.
    site = mkdtempSync(path.join(tmpdir(), 'wf-serve-site-'));
    mkdirSync(path.join(site, 'public'));
    mkdirSync(path.join(site, 'private'));
    writeFileSync(path.join(site, 'public', 'index.html'), '<!doctype html><title>ok</title><p>public page</p>');
    writeFileSync(path.join(site, 'private', 'secret.txt'), 'the secret');
    symlinkSync(path.join(site, 'private'), path.join(site, 'public', 'out'));
    symlinkSync(path.join(site, 'private', 'secret.txt'), path.join(site, 'public', 'secret.txt'));
    host = await startHost(['--module', probeModule, '--no-peer', path.join(site, 'public')]);
  });

  after(async () => {
    await host?.stop();
    rmSync(site, { recursive: true, force: true });
  });

  test('the served page and the bridge scripts are there', async () => {
    for (const target of ['/', '/index.html', '/_wrenfeather/wrenfeather-bridge.js', '/_wrenfeather/wrenfeather-client.js']) {
      const { status } = await request(host.url, { path: target, headers: { Origin: host.origin } });
      assert.equal(status, 200, target);
    }
  });

  test('paths that would leave the folder are refused, encoded or not, and through links', async () => {
    const targets = ['/../private/secret.txt', '/%2e%2e/private/secret.txt', '/%2E%2E%2Fprivate%2Fsecret.txt',
      '/..%2fprivate%2fsecret.txt', '/x/../../private/secret.txt', '/..\\private\\secret.txt', '/out/secret.txt',
      '/secret.txt', '/_wrenfeather/../../private/secret.txt'];
    for (const target of targets) {
      const { status, body } = await request(host.url, { path: target });
      assert.ok(status === 403 || status === 404, `${target}: ${status}`);
      assert.doesNotMatch(body, /the secret/, target);
      if (!target.startsWith('/_wrenfeather/')) assert.equal(status, 403, target);
    }
    await host.waitForLine(/^refused GET \/\.\.\/private\/secret\.txt: 403/);
  });

  test('another origin, another host name, and a bridge request without Origin are refused', async () => {
    const cases = [
      { path: '/', headers: { Origin: 'http://evil.example' }, status: 403 },
      { path: '/', headers: { Origin: host.origin.replace('127.0.0.1', 'localhost') }, status: 403 },
      { path: '/', headers: { Host: `localhost:${new URL(host.url).port}` }, status: 403 },
      { path: '/', headers: { Host: 'evil.example' }, status: 403 },
      { path: '/_wrenfeather/bridge', headers: upgrade('http://evil.example'), status: 403 },
      { path: '/_wrenfeather/bridge', headers: upgrade(null), status: 403 },
      { path: '/_wrenfeather/bridge', headers: upgrade(host.origin), status: 101 },
    ];
    for (const c of cases) {
      const { status } = await request(host.url, c);
      assert.equal(status, c.status, JSON.stringify(c.headers));
    }
  });

  test('a page of another origin cannot open the bridge', async () => {
    const other = http.createServer((req, res) => {
      res.setHeader('content-type', 'text/html');
      res.end('<!doctype html><title>other</title>');
    });
    await new Promise((resolve) => other.listen(0, '127.0.0.1', resolve));
    const browser = await launchBrowser();
    try {
      const page = await browser.newPage();
      await page.goto(`http://127.0.0.1:${other.address().port}/`);
      const outcome = await page.evaluate((url) => new Promise((resolve) => {
        const socket = new WebSocket(url);
        socket.onopen = () => resolve('opened');
        socket.onclose = (event) => resolve(`closed ${event.code}`);
      }), `${host.url.replace('http:', 'ws:')}_wrenfeather/bridge`);
      assert.equal(outcome, 'closed 1006');
      await waitFor(() => host.lines.some((l) => /^refused GET \/_wrenfeather\/bridge: 403 the bridge takes pages of/.test(l)),
        { what: 'the refusal in the host log' });
      assert.equal((await host.status()).instances, 0);
    } finally {
      await browser.close();
      other.close();
    }
  });
});
