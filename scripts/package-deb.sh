#!/usr/bin/env bash
# Builds Orbilo's Debian package and prints its path.
#
#   scripts/package-deb.sh [BUILD_DIR]
#
# Without BUILD_DIR: installs what is missing, configures ./build-deb with
# Debian's build flags (hardened), builds the program alone and makes
# build-deb/orbilo-desktop_<version>_<arch>.deb. With BUILD_DIR (an already
# configured build tree, such as ./build after scripts/build.sh): builds the
# program there and packages it as it is configured.
set -euo pipefail
cd "$(dirname "$0")/.."

build_dir=${1:-build-deb}
if [ $# -eq 0 ]; then
  scripts/packages.sh dpkg-dev  # dpkg-buildflags: the hardened flags
  if [ ! -f "$build_dir/CMakeCache.txt" ]; then
    export DEB_BUILD_MAINT_OPTIONS=hardening=+all
    export DEB_CXXFLAGS_MAINT_STRIP=-g  # stripped from the package anyway
    CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)" \
      LDFLAGS="$(dpkg-buildflags --get LDFLAGS)" \
      cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DVELORO_BUILD_TESTS=OFF -DCMAKE_SKIP_INSTALL_ALL_DEPENDENCY=ON >/dev/null
  fi
elif [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "package-deb: $build_dir is not a configured build tree" >&2
  exit 1
fi

cmake --build "$build_dir" --target orbilo -j "$(nproc)" >&2
# Only the package file's name goes to standard output.
(cd "$build_dir" && cpack -G DEB) >&2
field() { sed -n "s/^ *\"$1\": *\"\([^\"]*\)\".*/\1/p" app/veloro.conf.json | head -n 1; }
package="$build_dir/$(field name)_$(field version)_$(dpkg --print-architecture).deb"
[ -f "$package" ] || { echo "package-deb: $package was not made" >&2; exit 1; }
realpath "$package"
