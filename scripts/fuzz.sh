#!/usr/bin/env bash
# Builds the fuzz targets with AFL++'s GCC plugin (afl-g++-fast, ASan and
# UBSan on) into ./build-fuzz and runs each for a while, one at a time, then
# prints per target: executions, executions per second, edges, crashes and
# hangs. A crash or hang is kept in build-fuzz/findings/<target>/default/.
#
#   scripts/fuzz.sh [seconds per target, default 60] [target ...]
#
# Targets are named after fuzz/targets/<name>.cpp (all of them by default).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true

scripts/packages.sh afl++
out=$root/build-fuzz
mkdir -p "$out"

# Debian's afl++ 4.04c checks that its GCC plugin was built by the very same
# GCC package; a later GCC point release (12.2.0-14+deb12u1 against the
# plugin's 12.2.0-14) makes it stop every compilation with "GCC and plugin
# have incompatible versions". Such a plugin gets a copy in which that check
# answers yes; the plugin's interface is the same within a GCC release.
afl_dir=$out/afl
plugin_ok() {
  echo 'int main() { return 0; }' >"$out/probe.c"
  AFL_PATH=$afl_dir AFL_QUIET=1 afl-gcc-fast "$out/probe.c" -o "$out/probe" >"$out/probe.log" 2>&1
}
rm -rf "$afl_dir" && mkdir -p "$afl_dir"
ln -s /usr/lib/afl/* "$afl_dir/"
if ! plugin_ok; then
  if ! grep -q "incompatible versions" "$out/probe.log"; then
    cat "$out/probe.log" >&2
    exit 1
  fi
  plugin=$afl_dir/afl-gcc-pass.so
  rm "$plugin" && cp /usr/lib/afl/afl-gcc-pass.so "$plugin"
  call=$(objdump -d "$plugin" |
    awk '/call.*<plugin_default_version_check@plt>/ && !found { sub(":", "", $1); print $1; found = 1 }')
  read -r text_address text_offset < <(readelf -SW "$plugin" | awk '$2 == ".text" { print $4, $5 }')
  # "call plugin_default_version_check" becomes "mov $1, %eax" (same 5 bytes).
  printf '\xb8\x01\x00\x00\x00' |
    dd of="$plugin" bs=1 seek=$((0x$call - 0x$text_address + 0x$text_offset)) conv=notrunc status=none
  plugin_ok || { cat "$out/probe.log" >&2; exit 1; }
fi
export AFL_PATH=$afl_dir AFL_QUIET=1

sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
cmake -S . -B "$out" -G Ninja -DVELORO_FUZZ=ON -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER=afl-gcc-fast -DCMAKE_CXX_COMPILER=afl-g++-fast \
  -DCMAKE_C_FLAGS="-O1 $sanitizers" -DCMAKE_CXX_FLAGS="-O1 $sanitizers" >/dev/null
nice -n 10 cmake --build "$out" -j "$(nproc)"

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for file in fuzz/targets/*.cpp; do targets+=("$(basename "$file" .cpp)"); done
fi

# afl-fuzz sets the sanitizers' options it needs itself, and refuses to run
# under options of the test command's (ASAN_OPTIONS without symbolize=0).
unset ASAN_OPTIONS UBSAN_OPTIONS
export AFL_SKIP_CPUFREQ=1 AFL_NO_UI=1 AFL_NO_AFFINITY=1 AFL_I_DONT_CARE_ABOUT_MISSING_CRASHES=1
stat_of() { awk -F' *: *' -v key="$2" '$1 == key { print $2 }' "$1"; }
rows=()
for target in "${targets[@]}"; do
  findings=$out/findings/$target
  rm -rf "$findings" && mkdir -p "$out/findings"
  # A hang is an input that runs for more than a second.
  nice -n 10 afl-fuzz -i "fuzz/corpus/$target" -o "$findings" -V "$seconds" -t 1000 -m none \
    -- "$out/fuzz/fuzz_$target" >"$out/afl-$target.log" 2>&1 ||
    { echo "$target: afl-fuzz failed, see $out/afl-$target.log" >&2; rows+=("$target failed - - - - -"); continue; }
  stats=$findings/default/fuzzer_stats
  rows+=("$target $(stat_of "$stats" execs_done) $(stat_of "$stats" execs_per_sec) \
$(stat_of "$stats" edges_found) $(stat_of "$stats" saved_crashes) $(stat_of "$stats" saved_hangs)")
done

printf '\n%-18s %12s %10s %7s %8s %6s\n' target executions exec/s edges crashes hangs
for row in "${rows[@]}"; do
  # shellcheck disable=SC2086
  printf '%-18s %12s %10s %7s %8s %6s\n' $row
done
