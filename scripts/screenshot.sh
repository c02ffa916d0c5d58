#!/usr/bin/env bash
# Takes a screenshot of Orbilo's window under Xvfb (a virtual X server), or
# of Weston's whole screen with Orbilo on it under a private headless Weston.
# Without network Orbilo shows its French holding page, which is what the
# committed docs/screenshots/orbilo-offline.png and orbilo-wayland.png show.
#
#   scripts/screenshot.sh [output.png]
#   scripts/screenshot.sh --wayland [output.png]
#
# Orbilo runs with a throw-away HOME, so no site data of the user is touched.
set -euo pipefail
cd "$(dirname "$0")/.."

build_orbilo() {
  scripts/packages.sh
  [ -f build/build.ninja ] || cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build --target orbilo
}

# Starts Orbilo with its home and data in $sandbox, behind the command words
# given (an environment, a session bus); sets orbilo_pid.
start_orbilo() {
  HOME="$sandbox" XDG_DATA_HOME="$sandbox/data" XDG_CACHE_HOME="$sandbox/cache" XDG_CONFIG_HOME="$sandbox/config" \
    "$@" build/app/orbilo 2>"$sandbox/orbilo.err" &
  orbilo_pid=$!
}

# Ends the script, with what Orbilo said, when it is no longer running.
orbilo_still_running() {
  kill -0 "$orbilo_pid" 2>/dev/null && return 0
  echo "orbilo ended before its page showed:" >&2
  cat "$sandbox/orbilo.err" >&2
  exit 1
}

if [ "${1:-}" = "--wayland" ]; then
  output=$(realpath -m "${2:-docs/screenshots/orbilo-wayland.png}")
  build_orbilo
  mkdir -p "$(dirname "$output")"
  sandbox=$(mktemp -d /tmp/orbilo-screenshot-XXXXXX)
  weston_pid="" orbilo_pid=""
  cleanup() {
    # Orbilo's session bus and what it started go with it: a process group.
    [ -n "$orbilo_pid" ] && kill -- "-$orbilo_pid" 2>/dev/null
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null
    fusermount3 -u -q "$XDG_RUNTIME_DIR/doc" 2>/dev/null || true
    rm -rf "$sandbox"
  }
  trap cleanup EXIT
  mkdir -m 700 "$sandbox/runtime"
  export XDG_RUNTIME_DIR=$sandbox/runtime WAYLAND_DISPLAY=orbilo-screenshot
  # --debug lets weston-screenshooter take the picture.
  weston --backend=headless-backend.so --use-pixman --socket="$WAYLAND_DISPLAY" --idle-time=0 \
    --width=1600 --height=1000 --debug >"$sandbox/weston.log" 2>&1 &
  weston_pid=$!
  scene() { weston-debug scene-graph 2>/dev/null || true; }
  for _ in $(seq 1 150); do [ -S "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" ] && break; sleep 0.2; done
  start_orbilo env GDK_BACKEND=wayland NO_AT_BRIDGE=1 setsid dbus-run-session --
  # The holding page is painted once its dark background (#0B0B0F) shows
  # inside the window, whose place (shadows included) the scene graph gives.
  for _ in $(seq 1 150); do
    orbilo_still_running
    read -r left top < <(scene | grep -A1 "top-level window 'Orbilo'" |
      sed -n 's/.*position: (\([0-9-]*\), \([0-9-]*\)).*/\1 \2/p') || true
    if [ -n "${left:-}" ]; then
      rm -f "$sandbox"/wayland-screenshot-*.png
      (cd "$sandbox" && timeout 20 weston-screenshooter) || true
      shot=$(ls "$sandbox"/wayland-screenshot-*.png 2>/dev/null | head -n 1)
      if [ -n "$shot" ] &&
         convert "$shot" -crop "1x1+$((left + 80))+$((top + 160))" txt:- 2>/dev/null | grep -q 'srgb(11,11,15)'; then
        mv "$shot" "$output"
        echo "wrote $output"
        exit 0
      fi
    fi
    sleep 0.4
  done
  echo "Orbilo's window did not show within a minute" >&2
  exit 1
fi

if [ "${1:-}" != "--inside-display" ]; then
  output=${1:-docs/screenshots/orbilo-offline.png}
  build_orbilo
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

start_orbilo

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
  orbilo_still_running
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
