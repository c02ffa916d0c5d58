#!/usr/bin/env bash
# Installs what is missing, builds everything and runs the whole test suite
# under Xvfb with a private session bus, ending with CTest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh
scripts/build.sh -DVELORO_BUILD_TESTS=ON
cd build
# -noreset: between two tests the shared X server may have no client left;
# without it, it would reset then and refuse a test connecting meanwhile
# ("Failed to initialize GTK").
exec dbus-run-session -- xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" \
  env GSETTINGS_BACKEND=memory ctest --output-on-failure --timeout 180 -j 2 --repeat until-pass:3
