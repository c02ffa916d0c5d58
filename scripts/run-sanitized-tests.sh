#!/usr/bin/env bash
# Builds the framework, Orbilo and the tests once more, unoptimised, with
# AddressSanitizer and UndefinedBehaviorSanitizer, into ./build-asan, and runs
# the whole suite on that build under Xvfb with a private session bus.
# A memory error or undefined behaviour ends the test that caused it. Not
# part of the test command yet: it doubles the build.
#
#   scripts/run-sanitized-tests.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh
# No vptr check: JavaScriptCore, which is not instrumented, releases its own
# shared objects through the libstdc++ code inlined in our programs, and the
# check takes JavaScriptCore's types for wrong ones.
flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVELORO_BUILD_TESTS=ON \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
  -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build build-asan -j "$(nproc)"
cd build-asan
# Leaks are looked for when a test program ends (scenario processes end with
# _exit, and are not looked at).
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  env GSETTINGS_BACKEND=memory ctest --output-on-failure --timeout 600 -j 2 "$@"
