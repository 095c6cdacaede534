#!/usr/bin/env bash
# Installs a built tree into a scratch prefix and checks what a user would get: the programs,
# the desktop entry, icon and metainfo (validated), the manual pages, and a window that starts.
#   tests/install/check_install.sh BUILD_DIR VERSION
set -euo pipefail
[ $# -eq 2 ] || { echo "usage: $0 BUILD_DIR VERSION" >&2; exit 2; }
build=$1
version=$2
# shellcheck source=tests/install/common.sh
source "$(dirname "$0")/common.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" >"$scratch/install.log" ||
    { cat "$scratch/install.log" >&2; echo "FAIL: cmake --install failed" >&2; exit 1; }

check_tree "$prefix" "$version"
[ -x "$prefix/bin/tarkelo" ] && check_window "$prefix/bin/tarkelo" "$version" "$scratch"

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install layout OK"
