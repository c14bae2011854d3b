#!/usr/bin/env node
// Screenshots a page under `wrenfeather-host serve` once it has settled: every plugin element
// live with a picture (or refused) and the document quiet for half a second.
//
//   node web/browser-test/screenshot.mjs FOLDER [--page PATH] [--out FILE.png] [--size WxH] [-- SERVE OPTIONS...]
//   node web/browser-test/screenshot.mjs http://127.0.0.1:PORT/PATH [--out FILE.png] [--size WxH]
//
// With a FOLDER it serves it on the real module of the build (build/default, or
// WRENFEATHER_BUILD_DIR), with the serve options after `--` (`--user ...`, `--fail ...`); with an
// address it takes a server that runs already. The picture goes to FILE.png (screenshot.png).
import path from 'node:path';
import { parseArgs } from 'node:util';
import { launchBrowser, realModule, startHost, waitUntilSettled } from './harness.mjs';

const usage = 'usage: screenshot.mjs FOLDER|URL [--page PATH] [--out FILE.png] [--size WxH] [--timeout SECONDS] [-- SERVE OPTIONS...]';
let parsed;
try {
  parsed = parseArgs({
    allowPositionals: true,
    options: {
      page: { type: 'string', default: '/' },
      out: { type: 'string', default: 'screenshot.png' },
      size: { type: 'string', default: '1200x780' },
      timeout: { type: 'string', default: '15' },
    },
  });
} catch (error) {
  console.error(`${error.message}\n${usage}`);
  process.exit(2);
}
const { values, positionals } = parsed;
const [target, ...serveArgs] = positionals;
const size = /^(\d+)x(\d+)$/.exec(values.size);
const timeout = Number(values.timeout) * 1000;
if (!target || !size || !(timeout > 0)) {
  console.error(usage);
  process.exit(2);
}

const remote = /^https?:\/\//.test(target);
if (remote && serveArgs.length > 0) {
  console.error('serve options need a FOLDER, not an address');
  process.exit(2);
}
const host = remote ? null : await startHost(['--module', realModule, path.resolve(target), ...serveArgs]);
const url = remote ? target : new URL(values.page.replace(/^\/?/, ''), host.url).href;
const browser = await launchBrowser();
let status = 0;
try {
  const page = await browser.newPage();
  await page.setViewportSize({ width: Number(size[1]), height: Number(size[2]) });
  await page.goto(url);
  if (!(await waitUntilSettled(page, { timeout }))) {
    console.error(`the page had not settled after ${values.timeout} s; the picture shows it as it was`);
  }
  const output = path.resolve(values.out);
  await page.screenshot({ path: output });
  console.log(`wrote ${output}`);
} catch (error) {
  console.error(`screenshot.mjs: ${error.message}`);
  status = 1;
} finally {
  await browser.close();
  if (host) await host.stop();
}
process.exit(status);
