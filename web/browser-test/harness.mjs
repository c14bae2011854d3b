// Shared pieces of the browser tests: the host as a subprocess (`wrenfeather-host serve`),
// Debian's Chromium through playwright-core, and small readers for what the tests look at.
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const here = path.dirname(fileURLToPath(import.meta.url));
export const repoRoot = path.resolve(here, '..', '..');
export const buildDir = path.resolve(repoRoot, process.env.WRENFEATHER_BUILD_DIR || 'build/default');
export const hostBinary = path.join(buildDir, 'bin', 'wrenfeather-host');
export const probeModule = path.join(buildDir, 'tests', 'host', 'modules', 'wfhost_probe_module.so');
export const realModule = path.join(buildDir, 'bin', 'wrenfeather.node');

/** The chromium to drive: WRENFEATHER_CHROMIUM, or the first chromium on PATH. */
export function findChromium() {
  if (process.env.WRENFEATHER_CHROMIUM) return process.env.WRENFEATHER_CHROMIUM;
  for (const dir of (process.env.PATH || '').split(path.delimiter)) {
    for (const name of ['chromium', 'chromium-browser']) {
      const candidate = path.join(dir, name);
      if (dir && existsSync(candidate)) return candidate;
    }
  }
  throw new Error('no chromium on PATH (set WRENFEATHER_CHROMIUM, or run web/browser-test/run.sh)');
}

/**
 * Starts `wrenfeather-host serve --port 0 ...args` and resolves once it printed its address.
 * The returned host keeps every line it printed in `lines`.
 */
export async function startHost(args = [], { timeout = 20000 } = {}) {
  const child = spawn(hostBinary, ['serve', '--port', '0', ...args], { stdio: ['ignore', 'pipe', 'pipe'] });
  const host = {
    child,
    lines: [],
    stderr: '',
    url: null,
    origin: null,
    exited: null,
    /** Resolves with the first printed line that matches, waiting for it if need be. */
    async waitForLine(pattern, ms = 10000) {
      const deadline = Date.now() + ms;
      for (;;) {
        const line = host.lines.find((l) => pattern.test(l));
        if (line) return line;
        if (host.exited) throw new Error(`the host exited (${host.exited.code}) before printing ${pattern}: ${host.stderr}`);
        if (Date.now() > deadline) throw new Error(`the host printed no line matching ${pattern}; it printed:\n${host.lines.join('\n')}`);
        await new Promise((r) => setTimeout(r, 20));
      }
    },
    async status() {
      const response = await fetch(`${host.url}_wrenfeather/status`);
      return response.json();
    },
    /** SIGTERM, then waits for the exit; resolves with { code, signal }. */
    async stop() {
      if (!host.exited) child.kill('SIGTERM');
      return exitedPromise;
    },
  };
  let pending = '';
  child.stdout.setEncoding('utf8');
  child.stdout.on('data', (chunk) => {
    pending += chunk;
    const parts = pending.split('\n');
    pending = parts.pop();
    host.lines.push(...parts);
  });
  child.stderr.setEncoding('utf8');
  child.stderr.on('data', (chunk) => { host.stderr += chunk; });
  const exitedPromise = new Promise((resolve) => {
    child.on('exit', (code, signal) => {
      host.exited = { code, signal };
      resolve(host.exited);
    });
  });
  const line = await host.waitForLine(/^Serving .* at http:\/\/127\.0\.0\.1:\d+\/$/, timeout);
  host.url = line.slice(line.lastIndexOf(' ') + 1);
  host.origin = host.url.replace(/\/$/, '');
  return host;
}

/** Launches headless Chromium with a fresh profile; close() also removes the profile. */
export async function launchBrowser() {
  const profile = mkdtempSync(path.join(tmpdir(), 'wf-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: findChromium(),
    headless: true,
    viewport: { width: 1280, height: 900 },
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
      '--disable-component-update', '--disable-sync'],
  });
  return {
    context,
    async newPage() {
      const page = await context.newPage();
      page.consoleMessages = [];
      page.on('console', (message) => page.consoleMessages.push({ type: message.type(), text: message.text() }));
      page.on('pageerror', (error) => page.consoleMessages.push({ type: 'pageerror', text: error.message }));
      return page;
    },
    async close() {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

/** Polls fn until it answers a truthy value (which it returns) or the time runs out. */
export async function waitFor(fn, { timeout = 10000, interval = 50, what = 'a condition' } = {}) {
  const deadline = Date.now() + timeout;
  let last;
  for (;;) {
    last = await fn();
    if (last) return last;
    if (Date.now() > deadline) throw new Error(`timed out waiting for ${what}; last: ${JSON.stringify(last)}`);
    await new Promise((r) => setTimeout(r, interval));
  }
}

/**
 * Waits until a served page has settled: every plugin element live (with a picture on its
 * canvas) or refused, and the document unchanged for `quiet` ms. Resolves with true, or with
 * false when `timeout` ms passed first.
 */
export async function waitUntilSettled(page, { quiet = 500, timeout = 15000 } = {}) {
  return page.evaluate(async ({ quiet, timeout }) => {
    const { bridgeOf } = await import('/_wrenfeather/wrenfeather-bridge.js');
    let changedAt = performance.now();
    const observer = new MutationObserver(() => { changedAt = performance.now(); });
    observer.observe(document, { subtree: true, childList: true, attributes: true, characterData: true });
    const elementsSettled = () => Array.from(document.querySelectorAll('embed[type="application/x-wrenfeather"]'))
      .every((embed) => {
        const bridge = bridgeOf(embed);
        return bridge && (bridge.state === 'refused' || (bridge.state === 'live' && bridge.framesDrawn > 0));
      });
    const deadline = performance.now() + timeout;
    try {
      for (;;) {
        const now = performance.now();
        if (elementsSettled() && now - changedAt >= quiet) return true;
        if (now > deadline) return false;
        await new Promise((r) => setTimeout(r, 50));
      }
    } finally {
      observer.disconnect();
    }
  }, { quiet, timeout });
}
