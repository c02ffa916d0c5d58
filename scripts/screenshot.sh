#!/usr/bin/env bash
# Takes a screenshot of Orbilo's window under Xvfb (a virtual X server).
# Without network Orbilo shows its French holding page, which is what the
# committed docs/screenshots/orbilo-offline.png shows.
#
#   scripts/screenshot.sh [output.png]
#
# Orbilo runs with a throw-away HOME, so no site data of the user is touched.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${1:-}" != "--inside-display" ]; then
  output=${1:-docs/screenshots/orbilo-offline.png}
  scripts/packages.sh
  [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target orbilo
  mkdir -p "$(dirname "$output")"
  exec xvfb-run -a -s "-screen 0 1600x1000x24" dbus-run-session -- "$0" --inside-display "$output"
fi

# From here on: inside the virtual display.
output=$2
sandbox=$(mktemp -d /tmp/orbilo-screenshot-XXXXXX)
orbilo_pid=""
cleanup() {
  if [ -n "$orbilo_pid" ]; then kill "$orbilo_pid" 2>/dev/null || true; fi
  rm -rf "$sandbox"
}
trap cleanup EXIT

HOME="$sandbox" XDG_DATA_HOME="$sandbox/data" XDG_CACHE_HOME="$sandbox/cache" XDG_CONFIG_HOME="$sandbox/config" \
  build/app/orbilo 2>"$sandbox/orbilo.err" &
orbilo_pid=$!

# Orbilo's window: 1280 x 820, centred on the 1600 x 1000 screen (there is no
# window manager, so no frame). Captured from the root window: ImageMagick
# cannot read the toplevel by name here.
geometry=1280x820+160+90

# One pixel near the window's top-left corner, in ImageMagick's text form
# ("0,0: (...) #... srgb(11,11,15)").
corner_pixel() {
  timeout 20 import -silent -window root -crop 1x1+184+114 txt:- 2>/dev/null | tail -n 1 || true
}

# The holding page is painted once its dark background (#0B0B0F) shows.
for _ in $(seq 1 300); do
  if ! kill -0 "$orbilo_pid" 2>/dev/null; then
    echo "orbilo ended before its page showed:" >&2
    cat "$sandbox/orbilo.err" >&2
    exit 1
  fi
  if corner_pixel | grep -q 'srgb(11,11,15)'; then
    sleep 1  # let the text finish painting
    timeout 20 import -silent -window root -crop "$geometry" +repage "$output"
    echo "wrote $output"
    exit 0
  fi
  sleep 0.2
done
echo "the holding page did not show within a minute" >&2
exit 1
