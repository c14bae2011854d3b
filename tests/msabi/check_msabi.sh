#!/usr/bin/env bash
# The module's sources (plugin/, ppapi/) as the Microsoft toolchain sees them: clang's cl driver
# for 32-bit Windows in the Microsoft C++ ABI, /W4 /WX, against libc++'s headers and mingw-w64's
# C headers, syntax and layouts only (/Zs, so no object and no link), plus the compile-time
# layout checks of the boundary records (tests/windows/layout_checks.cc, msabi_layouts.cc).
# Prints the first errors of each source that fails; exits non-zero if any does.
set -euo pipefail
cd "$(dirname "$0")/../.."

jobs=${WRENFEATHER_JOBS:-4}
libcxx=${WF_LIBCXX_INCLUDE:-/usr/include/c++/v1}
mingw=${WF_MINGW_INCLUDE:-/usr/i686-w64-mingw32/include}
for dir in "${libcxx}" "${mingw}"; do
  [[ -d "${dir}" ]] || { echo "check_msabi: no ${dir} (packages libc++-dev, mingw-w64-i686-dev)" >&2; exit 1; }
done

# _X86_ is what mingw-w64's headers test for x86 (GCC predefines it, the Microsoft target does
# not); _UCRT: the Microsoft toolchain's C library is the Universal CRT; _LIBCPP_NO_VCRUNTIME:
# libc++ declares exceptions and operator new itself instead of taking Visual C++'s headers.
flags=(
  --driver-mode=cl --target=i686-pc-windows-msvc -fms-compatibility-version=19.30
  /Zs /std:c++17 /EHsc /W4 /WX /X /Zc:twoPhase
  /imsvc "$PWD/tests/msabi/include" /imsvc "${libcxx}" /imsvc "${mingw}"
  -D_X86_=1 -D_UCRT -D_LIBCPP_NO_VCRUNTIME
  -I"$PWD/plugin" -I"$PWD/ppapi/include" -I"$PWD/engine/include"
  -DWF_DEFAULT_APP_ID=\"msabi-check\"
)

# One source: nothing on success; its name and first errors on failure. "--" ends the options,
# as the cl driver takes a path that begins with / for one.
compile() {
  local out
  out=$(clang "${@:2}" -- "$1" 2>&1) && return 0
  printf 'FAILED: %s\n%s\n' "$1" "$(head -n 12 <<<"${out}")"
  return 1
}
export -f compile

# check TITLE SOURCES FLAGS...: compiles each source; prints the failures and one summary line.
failed_total=0
check() {
  local title=$1 sources=$2 report failed
  shift 2
  report=$(xargs -P "${jobs}" -I{} bash -c 'compile "$@"' _ {} "$@" <<<"${sources}") || true
  failed=$(grep -c '^FAILED: ' <<<"${report}" || true)
  [[ -n "${report}" ]] && echo "${report}"
  echo "check_msabi: ${title}: $(wc -l <<<"${sources}") sources for i686-pc-windows-msvc at /W4 /WX, ${failed} failed"
  failed_total=$((failed_total + failed))
}

module_sources=$(find plugin ppapi -name '*.cc' | sort)
check "our engine declarations" \
  "${module_sources}"$'\n'tests/windows/layout_checks.cc$'\n'tests/msabi/msabi_layouts.cc "${flags[@]}"
# The module on the stand-in vendor header, found on a system include path as the build finds it.
check "the stand-in vendor header" "${module_sources}"$'\n'tests/msabi/msabi_layouts.cc "${flags[@]}" \
  /imsvc "$PWD/tests/vendor/include" "-DWF_ENGINE_VENDOR_HEADER=<IKorsuRtcEngine.h>"
((failed_total == 0))
