#!/usr/bin/env bash
# Installs what is missing, builds everything once, unoptimised with
# assertions and the address and undefined-behaviour sanitizers, packages the
# program for Debian from an optimised build of its own and checks the
# package on a clean Debian 12 root, then runs the whole test suite on the
# checked build under Xvfb with a private session bus, ending with CTest's
# summary. Fails when the package check or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh
scripts/build.sh --checked -DVELORO_BUILD_TESTS=ON
package_status=0
package=$(scripts/package-deb.sh) && scripts/check-deb.sh "$package" || package_status=$?
cd build-asan
# A memory error, a leak found when a test program ends, or undefined
# behaviour ends the program with a report. (Scenario children end with
# _exit, so leaks are looked for in the test programs themselves.)
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
# -noreset: between two tests the shared X server may have no client left;
# without it, it would reset then and refuse a test connecting meanwhile
# ("Failed to initialize GTK"). Each test runs once: a test that fails fails
# the run.
tests_status=0
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  env GSETTINGS_BACKEND=memory ctest --output-on-failure --timeout 300 -j 2 \
  || tests_status=$?
if [ "$package_status" -ne 0 ]; then
  echo "The Debian package check failed (status $package_status); its report is above the tests'." >&2
  exit "$package_status"
fi
exit "$tests_status"
