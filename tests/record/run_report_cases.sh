#!/usr/bin/env bash
# Runs `tarkelo --settings FOLDER/Setup.ini ...` on every case folder and compares its whole
# output. A fresh folder holds the record each case asks for: the known one (known_record) unless
# the case has a file `record` saying "none" (no record) or "damaged" (bytes that are no SQLite
# file), and the case's own Setup.ini (the shift plan of --oee) when it has one. A case folder
# holds args (one argument a line, after --settings), optional env (VAR=value lines), expected
# (stdout), optional stderr (a text stderr must contain), optional status and optional Setup.ini.
# Every case runs with TZ=UTC, so the local days and hours are the same everywhere.
set -u
program=$(realpath "$1")
known_record=$(realpath "$2")
cases=$(realpath "$3")
failed=0
passed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for dir in "$cases"/*/; do
    name=$(basename "$dir")
    folder="$work/$name"
    mkdir -p "$folder"
    record=known
    [ -f "$dir/record" ] && record=$(cat "$dir/record")
    case $record in
        known) "$known_record" "$folder/Vyroba.sqlite" || { echo "FAIL $name: no record"; failed=$((failed + 1)); continue; } ;;
        orders) "$known_record" --orders "$folder/Vyroba.sqlite" || { echo "FAIL $name: no record"; failed=$((failed + 1)); continue; } ;;
        damaged) head -c 4096 /dev/urandom >"$folder/Vyroba.sqlite" ;;
        none) ;;
    esac
    [ -f "$dir/Setup.ini" ] && cp "$dir/Setup.ini" "$folder/Setup.ini"
    args=()
    if [ -f "$dir/args" ]; then
        while IFS= read -r line || [ -n "$line" ]; do args+=("$line"); done < "$dir/args"
    fi
    environment=(TZ=UTC LANG=C.UTF-8)
    if [ -f "$dir/env" ]; then
        while IFS= read -r line || [ -n "$line" ]; do environment+=("$line"); done < "$dir/env"
    fi
    (cd "$work" && env -u LC_ALL -u LC_NUMERIC -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM \
        "${environment[@]}" "$program" --settings "$folder/Setup.ini" "${args[@]}" \
        >"$work/out" 2>"$work/err")
    status=$?
    want_status=0
    [ -f "$dir/status" ] && want_status=$(cat "$dir/status")
    ok=1
    if [ "$status" != "$want_status" ]; then
        echo "FAIL $name: exit status $status, expected $want_status"; cat "$work/err"; ok=0
    fi
    if ! diff -u "$dir/expected" "$work/out" >"$work/diff"; then
        echo "FAIL $name: output differs"; head -40 "$work/diff"; ok=0
    fi
    if [ -f "$dir/stderr" ] && ! grep -qF -- "$(cat "$dir/stderr")" "$work/err"; then
        echo "FAIL $name: stderr lacks \"$(cat "$dir/stderr")\""; cat "$work/err"; ok=0
    fi
    if [ ! -f "$dir/stderr" ] && [ -s "$work/err" ]; then
        echo "FAIL $name: unexpected stderr"; cat "$work/err"; ok=0
    fi
    if [ $ok = 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "report cases: $passed passed, $failed failed"
[ $failed = 0 ]
