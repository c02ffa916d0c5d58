#!/usr/bin/env bash
# Configures and builds the framework, Orbilo and the examples.
#
#   scripts/build.sh [cmake options...]
#       optimised (with debug information), into ./build
#   scripts/build.sh --checked [cmake options...]
#       a debug build with AddressSanitizer and UndefinedBehaviorSanitizer,
#       into ./build-asan: the build the tests run on, where a memory error
#       or undefined behaviour ends the program that made it
set -euo pipefail
cd "$(dirname "$0")/.."
if [ "${1:-}" = "--checked" ]; then
  shift
  # No vptr check: JavaScriptCore, which is not instrumented, releases its
  # own shared objects through the libstdc++ code inlined in our programs,
  # and the check takes JavaScriptCore's types for wrong ones.
  flags="-fsanitize=address,undefined -fno-sanitize=vptr -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
  # Assertions stay on; -O1 (as the sanitizers' own guides advise) and line
  # tables only keep the build and the suite under the sanitizers within the
  # test command's time. The framework's layers are shared libraries here:
  # linked statically, every test program carried its own 80 MB copy of the
  # instrumented framework, and the build outgrew a CI machine's disk.
  cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_C_FLAGS="$flags" \
    -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g1" -DCMAKE_C_FLAGS_DEBUG="-O1 -g1" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DCMAKE_SHARED_LINKER_FLAGS="-fsanitize=address,undefined" \
    -DBUILD_SHARED_LIBS=ON "$@" >/dev/null
  cmake --build build-asan -j "$(nproc)"
else
  cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
  cmake --build build -j "$(nproc)"
fi
