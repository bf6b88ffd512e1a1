#!/usr/bin/env bash
# Builds the Debian package with scripts/package-linux (which fails when lintian reports an
# error), checks what it declares and holds, lets apt resolve its dependencies without
# installing anything, then unpacks it into a folder and runs the programs from there: the
# converter must write the same icons as REFERENCE, the converter of the test build.
#
#   debian_package_test.sh SOURCE_DIR WORK_DIR REFERENCE
#
# Then, as root on a machine that has no glyphwright package of its own, apt installs the
# package for real, the installed converter must write the same icons, and the package is
# purged again on every way out. A package already installed (the user's) is never touched,
# and without root the unpacked programs stand for the installed ones: they find the same
# system libraries.
set -euo pipefail
src=$1 work=$2 reference=$3

for tool in dpkg-deb dpkg-shlibdeps lintian apt-get; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIPPED: $tool is not installed (scripts/deps installs dpkg-dev and lintian)"
    exit 0
  fi
done

fail() { echo "FAILED: $*" >&2; exit 1; }

mkdir -p "$work"
log=$work/package.log
if ! PACKAGE_BUILD_DIR=$work/build PACKAGE_OUT_DIR=$work/out "$src/scripts/package-linux" >"$log" 2>&1; then
  tail -n 40 "$log" >&2
  fail "scripts/package-linux failed"
fi
grep -E '^[EWI]: ' "$log" || true  # lintian's findings, for the record
deb=$(tail -n 1 "$log")
[ -f "$deb" ] || fail "no package at '$deb'"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
declared=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for lib in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6; do
  grep -qxF "$lib" <<<"$declared" || fail "Depends lacks $lib"
done

listing=$(dpkg-deb -c "$deb" | awk '{print $NF}')
for path in ./usr/bin/glyphwright ./usr/bin/glyphwright-convert \
  ./usr/share/applications/org.example.glyphwright.desktop \
  ./usr/share/icons/hicolor/32x32/apps/org.example.glyphwright.png \
  ./usr/share/metainfo/org.example.glyphwright.metainfo.xml \
  ./usr/share/man/man1/glyphwright-convert.1.gz ./usr/share/doc/glyphwright/copyright; do
  grep -qxF "$path" <<<"$listing" || fail "the package lacks $path"
done

# apt as it would install the file on this machine: every dependency either there or
# available from the archive, nothing in conflict.
simulation=$(apt-get install --simulate --no-install-recommends "$deb" 2>&1) ||
  { echo "$simulation" >&2; fail "apt cannot install the package"; }
grep -qE '^Inst glyphwright ' <<<"$simulation" || { echo "$simulation" >&2; fail "apt would not install it"; }

root=$work/root
rm -rf "$root" && dpkg -x "$deb" "$root"
convert=$root/usr/bin/glyphwright-convert
[ "$("$convert" --version)" = "$("$reference" --version)" ] || fail "--version differs"
scratch=$work/samples
rm -rf "$scratch" && mkdir -p "$scratch"
cp "$src"/examples/*.bmp "$scratch"
for sample in badge-16 rosette-256; do
  (cd "$scratch" && "$convert" "$sample.bmp" "$sample.ico" --pick 0,0 --toggle 5,7 &&
    "$reference" "$sample.bmp" "$sample-reference.ico" --pick 0,0 --toggle 5,7)
  cmp "$scratch/$sample.ico" "$scratch/$sample-reference.ico" || fail "$sample: icons differ"
  echo "$sample: the packaged converter writes the test build's icon"
done

# The window's libraries all resolve: without a display it gets as far as saying so.
status=0
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/usr/bin/glyphwright" 2>"$work/window.err" || status=$?
[ "$status" -eq 2 ] && grep -q 'no display to open' "$work/window.err" ||
  { cat "$work/window.err" >&2; fail "the packaged window did not start (status $status)"; }
status_before=$(dpkg-query -W -f='${Status}' glyphwright 2>/dev/null || true)
if [ "$(id -u)" -ne 0 ]; then
  echo "not installed for real: that needs root"
elif [ -n "$status_before" ] && [ "$status_before" != "unknown ok not-installed" ]; then
  echo "not installed for real: this machine has a glyphwright package of its own ($status_before)"
else
  # apt waits for the package system's lock, which another apt run may hold for a while.
  apt=(env DEBIAN_FRONTEND=noninteractive apt-get -y -o DPkg::Lock::Timeout=300)
  trap '"${apt[@]}" purge glyphwright </dev/null >/dev/null 2>&1 || true' EXIT
  "${apt[@]}" install --no-install-recommends "$deb" \
    </dev/null >"$work/apt.log" 2>&1 || { tail -n 30 "$work/apt.log" >&2; fail "apt could not install the package"; }
  [ "$(command -v glyphwright-convert)" = /usr/bin/glyphwright-convert ] ||
    fail "the installed converter is not the one on the PATH"
  for sample in badge-16 rosette-256; do
    (cd "$scratch" && glyphwright-convert "$sample.bmp" "$sample-installed.ico" --pick 0,0 --toggle 5,7)
    cmp "$scratch/$sample-installed.ico" "$scratch/$sample-reference.ico" || fail "$sample: the installed converter's icon differs"
  done
  [ -f /usr/share/man/man1/glyphwright-convert.1.gz ] || fail "the manual page was not installed"
  "${apt[@]}" purge glyphwright </dev/null >"$work/purge.log" 2>&1 ||
    { cat "$work/purge.log" >&2; fail "apt could not purge the package"; }
  trap - EXIT
  [ ! -e /usr/bin/glyphwright-convert ] || fail "the purged package left its converter behind"
  echo "apt installed the package, its converter wrote the test build's icons, and it was purged"
fi
echo "the package is sound: $deb"
