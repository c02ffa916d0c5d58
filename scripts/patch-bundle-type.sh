#!/bin/sh
# Sets the package type a built Veloro program reports to its pages
# (`plugin:app|bundle_type`): overwrites, in place, the three letters that
# follow the program's bundle-type marker.
#
#   scripts/patch-bundle-type.sh PROGRAM CODE
#
# CODE is three capital letters: DEB, RPM, APP (AppImage), MSI or NSS
# (NSIS); any other code makes the program report no package type. The
# program file must hold the marker exactly once, otherwise nothing is
# written. Only those three bytes change; the file keeps its size, mode and
# every other byte. Exit status 0 once the new code has been read back.
set -eu

prefix=__VELORO_BUNDLE_TYPE_VAR_
export LC_ALL=C

fail() {
  echo "patch-bundle-type: $*" >&2
  exit 1
}

[ $# -eq 2 ] || fail "usage: patch-bundle-type.sh PROGRAM CODE (CODE: three capital letters, e.g. DEB)"
program=$1
code=$2

case $code in
  [A-Z][A-Z][A-Z]) ;;
  *) fail "the code must be three capital letters, not '$code'" ;;
esac
[ -f "$program" ] || fail "$program: no such file"
if [ ! -r "$program" ] || [ ! -w "$program" ]; then fail "$program: cannot be read and written"; fi

# One line per marker found: "<byte offset>:<marker>".
found=$(grep -a -o -b -e "${prefix}[A-Z][A-Z][A-Z]" "$program" || true)
count=$(printf '%s' "$found" | grep -c '' || true)
[ "$count" -eq 1 ] || fail "$program: expected the marker ${prefix}??? exactly once, found it $count times; nothing written"

offset=${found%%:*}
code_offset=$((offset + ${#prefix}))
printf '%s' "$code" | dd of="$program" bs=1 seek="$code_offset" count=3 conv=notrunc status=none

written=$(dd if="$program" bs=1 skip="$code_offset" count=3 status=none)
[ "$written" = "$code" ] || fail "$program: reading back gave '$written' instead of '$code'"
echo "$program: bundle type code set to $code"
