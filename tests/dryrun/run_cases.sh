#!/usr/bin/env bash
# Runs tarkelo-dryrun on every case folder and compares its whole output.
# A case folder holds job.txt, optional args (one argument a line), optional scenario,
# expected (stdout, @VERSION@ standing for the program's version) or mentions (texts stdout must
# contain, one a line), optional stderr (a text stderr must contain) and optional status (exit
# code). A case with articles.csv runs on a fresh folder whose production record holds those
# articles (imported by the window program, the optional fourth argument), @RECORD@ in args
# standing for that folder, and gives no job file: its args name the article to run.
set -u
dryrun=$(realpath "$1")
cases=$(realpath "$2")
version=$3
tarkelo=${4:-}
failed=0
passed=0
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for dir in "$cases"/*/; do
    name=$(basename "$dir")
    folder="$work/record-$name"
    job="$dir/job.txt"
    [ -f "$dir/jobpath" ] && job=$(cat "$dir/jobpath")
    if [ -f "$dir/articles.csv" ]; then
        mkdir -p "$folder"
        [ -f "$dir/Setup.ini" ] && cp "$dir/Setup.ini" "$folder/Setup.ini"
        if ! "$tarkelo" --settings "$folder/Setup.ini" --import-articles "$dir/articles.csv" >/dev/null; then
            echo "FAIL $name: articles not imported"; failed=$((failed + 1)); continue
        fi
        job=""
    fi
    args=()
    if [ -f "$dir/args" ]; then
        while IFS= read -r line || [ -n "$line" ]; do
            line=${line//@CASE@/$dir}; args+=("${line//@RECORD@/$folder}")
        done < "$dir/args"
    fi
    [ -f "$dir/scenario" ] && args+=(--scenario "$dir/scenario")
    (cd "$work" && "$dryrun" "${args[@]}" ${job:+"$job"} >"$work/out" 2>"$work/err")
    status=$?
    want_status=0
    [ -f "$dir/status" ] && want_status=$(cat "$dir/status")
    ok=1
    if [ "$status" != "$want_status" ]; then
        echo "FAIL $name: exit status $status, expected $want_status"; cat "$work/err"; ok=0
    fi
    if [ -f "$dir/expected" ]; then
        sed "s/@VERSION@/$version/g" "$dir/expected" >"$work/expected"
        if ! diff -u "$work/expected" "$work/out" >"$work/diff"; then
            echo "FAIL $name: output differs"; head -40 "$work/diff"; ok=0
        fi
    elif [ -f "$dir/mentions" ]; then
        while IFS= read -r text || [ -n "$text" ]; do
            if ! grep -qF -- "$text" "$work/out"; then
                echo "FAIL $name: output lacks \"$text\""; ok=0
            fi
        done < "$dir/mentions"
    else
        echo "FAIL $name: neither expected nor mentions"; ok=0
    fi
    if [ -f "$dir/stderr" ] && ! grep -qF -- "$(cat "$dir/stderr")" "$work/err"; then
        echo "FAIL $name: stderr lacks \"$(cat "$dir/stderr")\""; cat "$work/err"; ok=0
    fi
    if [ $ok = 1 ]; then passed=$((passed + 1)); else failed=$((failed + 1)); fi
done
echo "dryrun cases: $passed passed, $failed failed"
[ $failed = 0 ]
