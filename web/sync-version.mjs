// Sets the client package's version (package.json and package-lock.json) to the project
// version, whose one source is `project(wrenfeather VERSION ...)` in the top-level
// CMakeLists.txt. `npm run version:sync`; test/shipped-output.test.mjs checks the result.
import { readFileSync, writeFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const web = path.dirname(fileURLToPath(import.meta.url));
const cmake = readFileSync(path.join(web, '..', 'CMakeLists.txt'), 'utf8');
const match = /project\(\s*wrenfeather\s+VERSION\s+([0-9.]+)/.exec(cmake);
if (!match) throw new Error('no project(wrenfeather VERSION ...) in CMakeLists.txt');
const version = match[1];
for (const file of ['package.json', 'package-lock.json']) {
  const full = path.join(web, file);
  const json = JSON.parse(readFileSync(full, 'utf8'));
  json.version = version;
  if (json.packages && json.packages['']) json.packages[''].version = version;
  writeFileSync(full, `${JSON.stringify(json, null, 2)}\n`);
}
console.log(`web/: version ${version}`);
