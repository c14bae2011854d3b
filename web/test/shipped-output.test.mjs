// The shipped .js and .d.ts are what tsc makes of web/src/ and the bridge today, and both the
// client's source and a page that uses it pass `tsc --noEmit --strict`.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '..');
const tsc = path.join(web, 'node_modules', 'typescript', 'bin', 'tsc');

function runTsc(args) {
  try {
    execFileSync(process.execPath, [tsc, ...args], { cwd: web, encoding: 'utf8', stdio: 'pipe' });
  } catch (error) {
    assert.fail(`tsc ${args.join(' ')}:\n${error.stdout}${error.stderr}`);
  }
}

test('the shipped files are the compiler output of their sources', (t) => {
  const out = mkdtempSync(path.join(tmpdir(), 'wrenfeather-tsc-'));
  t.after(() => rmSync(out, { recursive: true, force: true }));
  runTsc(['-p', 'tsconfig.json', '--outDir', out]);
  runTsc(['-p', 'tsconfig.bridge.json', '--outDir', out]);
  for (const file of ['wrenfeather-client.js', 'wrenfeather-client.d.ts', 'wrenfeather-bridge.d.ts', 'wrenfeather-values.d.ts']) {
    assert.equal(readFileSync(path.join(web, file), 'utf8'), readFileSync(path.join(out, file), 'utf8'),
      `${file} is out of date: run \`npm run build\` in web/`);
  }
});

test('tsc --noEmit --strict passes on the client source and on pages that use it', () => {
  runTsc(['--noEmit', '--strict', '-p', 'tsconfig.json']);
  runTsc(['--noEmit', '--strict', '-p', 'test/types/tsconfig.json']);
  // Imported from /_wrenfeather/, with the tsconfig.json of web/README.md.
  runTsc(['--noEmit', '--strict', '-p', 'test/types/served/tsconfig.json']);
});

test('the package version is the project version of the top-level CMakeLists.txt', () => {
  const cmake = readFileSync(path.join(web, '..', 'CMakeLists.txt'), 'utf8');
  const match = /project\(\s*wrenfeather\s+VERSION\s+([0-9.]+)/.exec(cmake);
  assert.ok(match, 'no project(wrenfeather VERSION ...) in CMakeLists.txt');
  const pkg = JSON.parse(readFileSync(path.join(web, 'package.json'), 'utf8'));
  assert.equal(pkg.version, match[1], 'set web/package.json "version" to the project version (npm run version:sync)');
});
