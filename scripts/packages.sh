#!/usr/bin/env bash
# Installs the Debian 12 packages Orbilo needs to build, run and test, and
# those named as arguments (scripts/packages.sh lintian ...).
set -euo pipefail

packages=(
  cmake ninja-build pkg-config g++
  libgtk-3-dev libwebkit2gtk-4.1-dev libsoup-3.0-dev libglib2.0-dev
  libbrotli-dev nlohmann-json3-dev libx11-dev libxtst-dev
  libgtest-dev googletest
  xvfb xauth dbus dbus-x11 webkit2gtk-driver metacity
  weston  # the Wayland tests run a private headless Weston
  imagemagick  # import: scripts/screenshot.sh
  node-typescript  # tsc: the page API's declarations are type-checked by a test
  "$@"
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
