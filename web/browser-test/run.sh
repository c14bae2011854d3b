#!/usr/bin/env bash
# Runs the browser tests: pages served by `wrenfeather-host serve`, in headless Chromium driven
# by playwright-core. Installs what is missing first: Debian's chromium (apt-get) and the npm
# dependencies (playwright-core only, without any browser download). The host must be built
# (./run build); WRENFEATHER_BUILD_DIR names another build folder than build/default.
set -euo pipefail
cd "$(dirname "$0")"

sudo=()
[[ $(id -u) -ne 0 ]] && sudo=(sudo)

if ! command -v chromium >/dev/null 2>&1 && [[ -z "${WRENFEATHER_CHROMIUM:-}" ]]; then
  echo "Installing Debian's chromium for the browser tests"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends chromium
fi

if [[ ! -d node_modules/playwright-core ]]; then
  echo "Installing the browser tests' npm dependencies"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm ci --no-audit --no-fund
fi

build_dir="../../${WRENFEATHER_BUILD_DIR:-build/default}"
if [[ "${WRENFEATHER_BUILD_DIR:-}" == /* ]]; then build_dir="${WRENFEATHER_BUILD_DIR}"; fi
if [[ ! -x "${build_dir}/bin/wrenfeather-host" ]]; then
  echo "web/browser-test/run.sh: ${build_dir}/bin/wrenfeather-host is missing; build first (./run build)" >&2
  exit 2
fi

# Listed explicitly: Node versions differ in how they expand a directory argument. One file at
# a time keeps two browsers from sharing the machine's two cores.
shopt -s nullglob
tests=(tests/*.test.mjs)
exec node --test --test-concurrency=1 "${tests[@]}"
