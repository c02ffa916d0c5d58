#!/usr/bin/env bash
# Installs what is missing, builds Orbilo and starts it. Without a display it
# starts it under Xvfb (a virtual X server) and says so.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh
scripts/build.sh -DVELORO_BUILD_TESTS=OFF
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec build/app/orbilo
fi
echo "No display found: starting Orbilo under Xvfb (a virtual X server); nothing will be visible."
exec xvfb-run -a -s "-screen 0 1920x1080x24" build/app/orbilo
