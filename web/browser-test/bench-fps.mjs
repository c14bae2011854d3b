#!/usr/bin/env node
// Benchmark, not a test: frames per second that reach the canvas of one element served by
// `wrenfeather-host serve`, on the real module with a simulated remote user, in headless
// Chromium. Counts the pictures the bridge put on the canvas over a measured span after a
// warm-up.
//
//   node web/browser-test/bench-fps.mjs [--seconds 10] [--width 640] [--height 480]
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { parseArgs } from 'node:util';
import { launchBrowser, realModule, startHost } from './harness.mjs';

const { values } = parseArgs({
  options: {
    seconds: { type: 'string', default: '10' },
    width: { type: 'string', default: '640' },
    height: { type: 'string', default: '480' },
    warmup: { type: 'string', default: '2' },
  },
});
const seconds = Number(values.seconds);
const pages = path.join(path.dirname(fileURLToPath(import.meta.url)), 'pages');

const host = await startHost(['--module', realModule, pages]);
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.goto(`${host.url}blank.html`);
  await page.evaluate(({ width, height }) => new Promise((resolve, reject) => {
    const embed = document.createElement('embed');
    embed.id = 'bench';
    embed.setAttribute('type', 'application/x-wrenfeather');
    embed.setAttribute('channel', 'fps-bench');
    embed.setAttribute('width', width);
    embed.setAttribute('height', height);
    embed.addEventListener('load', resolve, { once: true });
    embed.addEventListener('error', () => reject(new Error('refused')), { once: true });
    document.getElementById('stage').append(embed);
  }), { width: values.width, height: values.height });
  const frames = () => page.evaluate(async () => {
    const { bridgeOf } = await import('/_wrenfeather/wrenfeather-bridge.js');
    return bridgeOf(document.getElementById('bench')).framesDrawn;
  });
  await new Promise((r) => setTimeout(r, Number(values.warmup) * 1000));
  const start = await frames();
  const t0 = performance.now();
  await new Promise((r) => setTimeout(r, seconds * 1000));
  const end = await frames();
  const elapsed = (performance.now() - t0) / 1000;
  const fps = (end - start) / elapsed;
  console.log(`${values.width}x${values.height}: ${end - start} frames reached the canvas in ${elapsed.toFixed(2)} s: ${fps.toFixed(1)} fps`);
} finally {
  await browser.close();
  await host.stop();
}
