#!/usr/bin/env node
// Takes the picture of the demo page in docs/serve.md (docs/demo-page.png): the host serves the demo on
// the real module with a simulated remote user; Chromium shows it, with the last camera chosen,
// once it has settled (screenshot.mjs does the same for any page).
//
//   node web/browser-test/screenshot-demo.mjs [OUTPUT.png]
import path from 'node:path';
import { launchBrowser, realModule, repoRoot, startHost, waitUntilSettled } from './harness.mjs';

const output = path.resolve(process.argv[2] || path.join(repoRoot, 'docs', 'demo-page.png'));
const host = await startHost(['--module', realModule]);
const browser = await launchBrowser();
try {
  const page = await browser.newPage();
  await page.setViewportSize({ width: 1200, height: 780 });
  await page.goto(host.url);
  await page.evaluate(() => window.wrenfeatherDemo.ready);
  await page.evaluate(async () => {
    const { client } = window.wrenfeatherDemo;
    const cameras = (await client.getAllDevices()).filter((d) => d.kind === 'videoinput');
    const select = document.getElementById('videoinput');
    select.value = cameras[cameras.length - 1].deviceId;
    select.dispatchEvent(new Event('change'));
  });
  await waitUntilSettled(page);
  await page.screenshot({ path: output });
  console.log(`wrote ${output}`);
} finally {
  await browser.close();
  await host.stop();
}
