#!/usr/bin/env bash
# Two clean Windows builds of the module from one source tree, copied into two folders of
# different names and depths, must give the same wrenfeather.node bytes (and the same debug file
# beside it). Compiles for real: ccache is off, so no object is shared between the two.
#   tests/windows/check_reproducible.sh [work folder]   (default build/reproducible)
set -euo pipefail
src=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:-${src}/build/reproducible}
jobs=${WRENFEATHER_JOBS:-$(nproc)}
export CCACHE_DISABLE=1
unset CMAKE_C_COMPILER_LAUNCHER CMAKE_CXX_COMPILER_LAUNCHER

rm -rf "${work}"
trees=("${work}/a" "${work}/second/checkout")
for tree in "${trees[@]}"; do
  mkdir -p "${tree}"
  # The working tree's files (tracked, and new ones not ignored), as a checkout holds them.
  (cd "${src}" && git ls-files -z --cached --others --exclude-standard | tar --null -cf - -T -) | tar -xf - -C "${tree}"
  (cd "${tree}" && cmake --preset windows -DWRENFEATHER_BUILD_TESTS=OFF >/dev/null &&
    cmake --build build/windows --target wrenfeather -j"${jobs}" >/dev/null)
done

status=0
for file in wrenfeather.node wrenfeather.node.debug; do
  a=${trees[0]}/build/windows/bin/${file}
  b=${trees[1]}/build/windows/bin/${file}
  if cmp -s "${a}" "${b}"; then
    echo "-- ${file}: identical ($(stat -c %s "${a}") bytes, sha256 $(sha256sum "${a}" | cut -c1-16)...)"
  else
    echo "-- ${file}: the two builds differ:" >&2
    cmp -l "${a}" "${b}" | head -5 >&2 || true
    status=1
  fi
done
[[ ${status} -ne 0 ]] || rm -rf "${work}"
exit "${status}"
