#!/usr/bin/env bash
# Checks a built Debian package: lintian finds no errors, the control fields hold what the
# package promises, and the unpacked tree has the files of a desktop program and a window that
# starts.
#   tests/install/check_package.sh DEB [VERSION]
# VERSION defaults to the project version in the top-level CMakeLists.txt.
set -euo pipefail
if [ $# -lt 1 ] || [ $# -gt 2 ]; then
    echo "usage: $0 DEB [VERSION]" >&2
    exit 2
fi
deb=$(realpath "$1")
here=$(dirname "$0")
# shellcheck source=tests/install/common.sh
source "$here/common.sh"
version=${2:-$(sed -n 's/^project(tarkelo VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")}
[ -n "$version" ] || { echo "cannot read the project version; pass VERSION" >&2; exit 2; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Lintian's warnings are shown for the reader; only errors fail the check.
lintian --fail-on error "$deb" || fail "lintian reports errors"

field() { dpkg-deb -f "$deb" "$1"; }
arch=$(dpkg --print-architecture)
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)', not $version"
# CPack names the file from the control fields, so this also checks Package and Architecture.
[ "$(basename "$deb")" = "tarkelo_${version}_${arch}.deb" ] || fail "file name $(basename "$deb") is not tarkelo_${version}_${arch}.deb"
# Depends comes from dpkg-shlibdeps: every program needs the C library, the window Qt's.
depends=$(field Depends)
grep -Eq '(^|, )libc6( |,|$)' <<<"$depends" || fail "Depends lacks libc6: '$depends'"
grep -Eq '(^|, )libqt6widgets6( |,|$)' <<<"$depends" || fail "Depends lacks libqt6widgets6: '$depends'"
# The production record's SQLite driver is a plugin: named by hand.
grep -Eq '(^|, )libqt6sql6-sqlite( |,|$)' <<<"$depends" || fail "Depends lacks libqt6sql6-sqlite: '$depends'"
# So are Qt's translations of its own texts, read as data.
grep -Eq '(^|, )qt6-translations-l10n( |,|$)' <<<"$depends" || fail "Depends lacks qt6-translations-l10n: '$depends'"
recommends=$(field Recommends)
for font in fonts-wine fonts-liberation; do
    grep -Eq "(^|, )$font( |,|$)" <<<"$recommends" || fail "Recommends lacks $font: '$recommends'"
done

root=$scratch/root
dpkg-deb -x "$deb" "$root"
check_tree "$root/usr" "$version"
# The changelog's newest entry names the version the package carries.
changelog=$root/usr/share/doc/tarkelo/changelog.gz
if [ -f "$changelog" ]; then
    top=$(zcat "$changelog" | sed -n '1s/^tarkelo (\([^)]*\)).*/\1/p')
    [ "$top" = "$version" ] || fail "the changelog's newest entry is '$top', not $version"
else
    fail "usr/share/doc/tarkelo/changelog.gz is missing"
fi
[ -x "$root/usr/bin/tarkelo" ] && check_window "$root/usr/bin/tarkelo" "$version" "$scratch"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "package OK: $deb"
