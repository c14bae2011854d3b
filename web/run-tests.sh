#!/usr/bin/env bash
# Runs the page client's tests with Node's own test runner; exits non-zero when any fails.
# Called from anywhere; works from the repository root.
set -euo pipefail
cd "$(dirname "$0")/.."

if ! command -v node >/dev/null 2>&1; then
  echo "web/run-tests.sh: node (version 20 or later) is not installed" >&2
  exit 2
fi

# TypeScript (the client's compiler, a dev dependency pinned by package-lock.json).
if [[ ! -x web/node_modules/typescript/bin/tsc ]]; then
  echo "Installing the page client's npm dev dependencies"
  (cd web && npm ci --no-audit --no-fund)
fi

# The files are listed explicitly: Node versions differ in how they expand a directory argument.
shopt -s nullglob
tests=(web/test/*.test.mjs)
if ((${#tests[@]} == 0)); then
  echo "web/run-tests.sh: no test files in web/test/" >&2
  exit 2
fi
exec node --test "${tests[@]}"
