#!/usr/bin/env bash
# Checks Orbilo's Debian package as a user meets it.
#
#   scripts/check-deb.sh [PACKAGE.deb]     (default: makes it with scripts/package-deb.sh)
#
# 1. lintian reports no error; the desktop entry and the AppStream metadata
#    validate; the entry's icon is there at 32, 128 and 256 pixels; Depends
#    was computed from the program's shared libraries.
# 2. In a clean Debian 12 root made with mmdebstrap from this machine's
#    Debian mirror, `apt-get install ./<package>.deb` installs it with the
#    dependencies it declares (without recommended packages, so that these
#    alone must do); the installed program reports the "deb" package type;
#    started as a user from the desktop entry's Exec line, on an X server of
#    its own (Xvfb), it shows its window "Orbilo", whose class is the entry's
#    StartupWMClass.
# 3. `apt-get remove` leaves none of the package's files behind: nothing of
#    its file list is left that was not there before it was installed, and no
#    file outside the users' homes and the package database still names it.
#
# Needs root (chroot, mounts); uses sudo otherwise. Every wait is bounded.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" -ne 0 ]; then
  exec sudo --preserve-env=PATH "$0" "$@"
fi

package=${1:-}
if [ -z "$package" ]; then
  package=$(scripts/package-deb.sh)
fi
package=$(realpath "$package")
[ -f "$package" ] || { echo "check-deb: $package: no such file" >&2; exit 1; }

scripts/packages.sh lintian appstream desktop-file-utils mmdebstrap xvfb xdotool x11-utils file

name=$(dpkg-deb --field "$package" Package)
suite=bookworm
export LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive
started=$SECONDS
step() { printf '\n== check-deb [%3ds] %s\n' $((SECONDS - started)) "$*"; }
fail() { echo "check-deb: FAILED: $*" >&2; exit 1; }

work=$(mktemp -d /var/tmp/orbilo-check-deb.XXXXXX)
root=$work/root
mounted=()
xvfb_pid=""
program_pid=""

# Processes whose root directory is the test root: the program and its
# WebKit helpers.
processes_in_root() {
  local p
  for p in /proc/[0-9]*; do
    [ "$(readlink "$p/root" 2>/dev/null)" = "$root" ] && echo "${p#/proc/}"
  done
  return 0
}

cleanup() {
  local status=$? pid target
  step "cleaning up"
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null
  for pid in $(processes_in_root); do kill "$pid" 2>/dev/null || true; done
  for pid in $(processes_in_root); do timeout 10 tail --pid="$pid" -f /dev/null || kill -9 "$pid" 2>/dev/null || true; done
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  for ((i = ${#mounted[@]} - 1; i >= 0; i--)); do
    target=${mounted[i]}
    umount "$target" 2>/dev/null || umount -l "$target" || echo "check-deb: cannot unmount $target" >&2
  done
  # Never delete through a mount point that is still there (/dev, /sys...).
  if findmnt -rn -o TARGET | grep -q -F "$root"; then
    echo "check-deb: mounts remain under $root; $work left in place" >&2
  else
    rm -rf --one-file-system "$work"
  fi
  step "done"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mount_in_root() {  # mount_in_root TARGET MOUNT-ARGUMENTS...
  local target=$root$1
  shift
  mkdir -p "$target"
  mount "$@" "$target"
  mounted+=("$target")
}

in_root() { chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8 DEBIAN_FRONTEND=noninteractive "$@"; }

# The root's files, minus the places that change on their own (logs, the
# package database and caches, the users' homes, mounted file systems).
file_list() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./tmp -o -path ./run \
    -o -path ./home -o -path ./root -o -path ./var/log -o -path ./var/cache -o -path ./var/lib/apt \
    -o -path ./var/lib/dpkg \) -prune -o -print | sed 's|^\.||' | sort)
}

# -- 1. The package file ------------------------------------------------------
step "lintian $(basename "$package")"
lintian --fail-on error --display-info "$package" 2> >(grep -v 'running with root privileges' >&2) \
  || fail "lintian reports errors"

contents=$work/contents
dpkg-deb -x "$package" "$contents"
desktop_files=("$contents"/usr/share/applications/*.desktop)
metainfo_files=("$contents"/usr/share/metainfo/*.metainfo.xml)
[ ${#desktop_files[@]} -eq 1 ] && [ -f "${desktop_files[0]}" ] || fail "expected one desktop entry"
[ ${#metainfo_files[@]} -eq 1 ] && [ -f "${metainfo_files[0]}" ] || fail "expected one AppStream file"
desktop=${desktop_files[0]}
step "desktop-file-validate $(basename "$desktop")"
desktop-file-validate "$desktop" || fail "desktop entry invalid"
step "appstreamcli validate $(basename "${metainfo_files[0]}")"
appstreamcli validate --no-net "${metainfo_files[0]}" || fail "AppStream metadata invalid"
grep -q '<screenshot' "${metainfo_files[0]}" || fail "AppStream metadata has no screenshot"

# The menu finds the entry's icon in the hicolor theme at each size, and the
# software centre finds the entry named by the metadata.
icon=$(sed -n 's/^Icon=//p' "$desktop" | head -n 1)
for size in 32 128 256; do
  file "$contents/usr/share/icons/hicolor/${size}x${size}/apps/$icon.png" 2>/dev/null \
    | grep -q "PNG image data, $size x $size" || fail "no ${size}x${size} PNG icon named $icon"
done
grep -q "<launchable type=\"desktop-id\">$(basename "$desktop")</launchable>" "${metainfo_files[0]}" \
  || fail "the AppStream metadata does not name $(basename "$desktop")"

depends=$(dpkg-deb --field "$package" Depends)
echo "Depends: $depends"
grep -q 'libwebkit2gtk-4\.1-0' <<<"$depends" || fail "Depends does not name the WebKitGTK library"

exec_line=$(sed -n 's/^Exec=//p' "$desktop" | head -n 1)
exec_line=$(sed -E 's/ *%[fFuUdDnNickvm]//g' <<<"$exec_line")  # no file or URL to open
wm_class=$(sed -n 's/^StartupWMClass=//p' "$desktop" | head -n 1)
[ -n "$exec_line" ] && [ -n "$wm_class" ] || fail "desktop entry lacks Exec or StartupWMClass"

# -- 2. Installed on a clean Debian 12 -----------------------------------------
# The same sources as this machine: the package's dependencies were built
# against its updates and security suites.
sources=/etc/apt/sources.list.d/debian.sources
[ -f "$sources" ] || sources="deb http://deb.debian.org/debian $suite main"
# In memory: dpkg's many syncs cost nothing there, and clean-up is an unmount.
mount_in_root "" -t tmpfs -o size=4G,mode=755 tmpfs
step "mmdebstrap --variant=minbase $suite from ${sources}"
mmdebstrap --variant=minbase --quiet "$suite" "$root" "$sources" >"$work/mmdebstrap.log" 2>&1 \
  || { tail -n 20 "$work/mmdebstrap.log" >&2; fail "mmdebstrap"; }
# No service is started in the root.
printf '#!/bin/sh\nexit 101\n' >"$root/usr/sbin/policy-rc.d"
chmod 755 "$root/usr/sbin/policy-rc.d"

mount_in_root /proc -t proc proc
mount_in_root /sys -t sysfs sysfs
mount_in_root /dev --bind /dev
mount_in_root /dev/pts --bind /dev/pts
mount_in_root /dev/shm -t tmpfs -o mode=1777 tmpfs
mount_in_root /tmp -t tmpfs -o mode=1777 tmpfs

in_root apt-get update -qq
in_root useradd --create-home --shell /bin/sh tester
before=$work/files-before
file_list >"$before"

step "apt-get install ./$(basename "$package")"
cp "$package" "$root/tmp/"
chmod 644 "$root/tmp/$(basename "$package")"
in_root sh -c "cd /tmp && apt-get install -y -q --no-install-recommends ./$(basename "$package")" >"$work/install.log" 2>&1 \
  || { tail -n 30 "$work/install.log" >&2; fail "apt-get install"; }
grep -E '^[0-9]+ upgraded' "$work/install.log" || true
in_root dpkg-query -W -f='${Status}\n' "$name" | grep -q 'install ok installed' || fail "$name not installed"
package_files=$work/package-files
in_root dpkg -L "$name" | sort >"$package_files"

program=$(sed -n "s|^\(/usr/bin/[^/]*\)$|\1|p" "$package_files" | head -n 1)
marker=$(grep -a -o '__VELORO_BUNDLE_TYPE_VAR_[A-Z][A-Z][A-Z]' "$root$program" || true)
echo "$program: $marker"
[ "$marker" = "__VELORO_BUNDLE_TYPE_VAR_DEB" ] || fail "$program does not report the deb package type"

step "start '$exec_line' (desktop entry's Exec) under Xvfb; wait for the window"
# On a machine where no X server has run yet, the socket directory is not
# there to be shared: made as X servers make it.
mkdir -p /tmp/.X11-unix && chmod 1777 /tmp/.X11-unix
mkdir -p "$root/tmp/.X11-unix"
mount_in_root /tmp/.X11-unix --bind /tmp/.X11-unix
mkfifo "$work/display"
Xvfb -displayfd 3 -nolisten tcp -screen 0 1920x1080x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
display=$(timeout 30 head -n 1 "$work/display" || true)
[ -n "$display" ] || { cat "$work/xvfb.log" >&2; fail "Xvfb did not start"; }
export DISPLAY=:$display

chroot --userspec=tester:tester "$root" /usr/bin/env -i HOME=/home/tester USER=tester LANG=C.UTF-8 \
  PATH=/usr/local/bin:/usr/bin:/bin DISPLAY="$DISPLAY" \
  /bin/sh -c "cd /home/tester && exec $exec_line" >"$work/program.log" 2>&1 &
program_pid=$!
window=$(timeout 90 xdotool search --sync --onlyvisible --name '^Orbilo$' 2>/dev/null | head -n 1 || true)
if [ -z "$window" ]; then
  cat "$work/program.log" >&2
  fail "no window titled Orbilo within 90 s"
fi
kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
class=$(xprop -id "$window" WM_CLASS)
echo "window $window: $(xprop -id "$window" WM_NAME | sed 's/^[^=]*= //'), $class"
grep -q -F "\"$wm_class\"" <<<"$class" || fail "window class is not StartupWMClass=$wm_class"

kill "$program_pid"
timeout 30 tail --pid="$program_pid" -f /dev/null || fail "the program did not end on SIGTERM"
wait "$program_pid" 2>/dev/null || true
program_pid=""
# Its WebKit helpers end with it.
for pid in $(processes_in_root); do
  timeout 30 tail --pid="$pid" -f /dev/null || fail "process $pid ($(cat /proc/"$pid"/comm)) outlived the program"
done

# -- 3. Removed ----------------------------------------------------------------
step "apt-get remove $name"
in_root apt-get remove -y -q "$name" >"$work/remove.log" 2>&1 \
  || { tail -n 30 "$work/remove.log" >&2; fail "apt-get remove"; }
in_root dpkg-query -W -f='${Status}\n' "$name" 2>/dev/null | grep -q 'install ok installed' \
  && fail "$name still installed"
after=$work/files-after
file_list >"$after"
# Left behind: paths new since before the installation that were in the
# package's file list and that no installed package owns.
left=()
while IFS= read -r path; do
  in_root dpkg-query -S "$path" >/dev/null 2>&1 || left+=("$path")
done < <(comm -13 "$before" "$after" | comm -12 - "$package_files")
# Any other file named after the package or its application, or whose
# content names them: a stale cache entry, a link, a menu entry...
identifier=$(basename "$desktop" .desktop)
while IFS= read -r path; do
  left+=("$path")
done < <(grep -F -e "$name" -e "$identifier" "$after" || true)
while IFS= read -r path; do
  left+=("${path#"$root"}")
done < <(grep -r -l -s -F -e "$name" -e "$identifier" "$root" \
  --exclude-dir=proc --exclude-dir=sys --exclude-dir=dev --exclude-dir=tmp --exclude-dir=run \
  --exclude-dir=home --exclude-dir=log --exclude-dir=dpkg --exclude-dir=apt)
if [ ${#left[@]} -gt 0 ]; then
  printf '  left behind: %s\n' "${left[@]}" | sort -u >&2
  fail "apt-get remove left files of $name behind"
fi
echo "$(wc -l <"$package_files") paths installed, none left after removal"

step "passed"
