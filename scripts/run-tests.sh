#!/usr/bin/env bash
# Installs what is missing, builds everything, packages the program for
# Debian and checks the package on a clean Debian 12 root, then runs the whole
# test suite under Xvfb with a private session bus, ending with CTest's
# summary. Fails when the package check or a test fails.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh
scripts/build.sh -DVELORO_BUILD_TESTS=ON
package_status=0
package=$(scripts/package-deb.sh build) && scripts/check-deb.sh "$package" || package_status=$?
cd build
# -noreset: between two tests the shared X server may have no client left;
# without it, it would reset then and refuse a test connecting meanwhile
# ("Failed to initialize GTK"). Each test runs once: a test that fails fails
# the run.
tests_status=0
dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  env GSETTINGS_BACKEND=memory ctest --output-on-failure --timeout 180 -j 2 \
  || tests_status=$?
if [ "$package_status" -ne 0 ]; then
  echo "The Debian package check failed (status $package_status); its report is above the tests'." >&2
  exit "$package_status"
fi
exit "$tests_status"
