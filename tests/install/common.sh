# Checks shared by check_install.sh and check_package.sh: the installed tree under a prefix and
# the installed window. Sourced, not run.

app_id=cz.tarkelo.Tarkelo
programs=(tarkelo tarkelo-dryrun tarkelo-sim)
failures=0

fail() {
    echo "FAIL: $*" >&2
    failures=$((failures + 1))
}

# Checks the installed tree under PREFIX (e.g. a staging folder or an unpacked root's usr/) for
# project version VERSION.
check_tree() {
    local prefix=$1 version=$2
    local desktop=$prefix/share/applications/$app_id.desktop
    local icon=$prefix/share/icons/hicolor/scalable/apps/$app_id.svg
    local metainfo=$prefix/share/metainfo/$app_id.metainfo.xml

    local program page
    for program in "${programs[@]}"; do
        [ -x "$prefix/bin/$program" ] || fail "bin/$program is missing or not executable"
    done
    # Every installed program needs a page, not only the three known ones.
    for program in "$prefix"/bin/*; do
        page=$prefix/share/man/man1/$(basename "$program").1.gz
        if [ ! -f "$page" ]; then
            fail "no manual page for bin/$(basename "$program")"
        elif ! gzip -t "$page"; then
            fail "$page is not a valid gzip file"
        else
            # man prints troff's warnings on stderr; a clean page prints nothing there.
            local warnings
            warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || fail "man cannot render $page"
            [ -z "$warnings" ] || fail "$page renders with warnings: $warnings"
        fi
    done

    for file in "$desktop" "$icon" "$metainfo"; do
        [ -f "$file" ] || fail "${file#"$prefix"/} is missing"
    done
    [ -f "$desktop" ] && [ -f "$icon" ] && [ -f "$metainfo" ] || return 0

    # desktop-file-validate exits 0 on warnings, so any output counts as a failure.
    local report
    if ! report=$(desktop-file-validate "$desktop" 2>&1) || [ -n "$report" ]; then
        fail "desktop-file-validate: ${report:-failed without a message}"
    fi
    appstreamcli validate --no-net "$metainfo" >/dev/null 2>&1 ||
        fail "appstreamcli validate: $(appstreamcli validate --no-net "$metainfo" 2>&1)"

    # The three files name each other and the program; a rename in one must not break the menu.
    local exec_name icon_name launchable
    exec_name=$(sed -n 's/^Exec=\([^ ]*\).*/\1/p' "$desktop")
    [ -x "$prefix/bin/$exec_name" ] || fail "the desktop entry starts '$exec_name', which is not in bin/"
    icon_name=$(sed -n 's/^Icon=//p' "$desktop")
    [ "$icon_name.svg" = "$(basename "$icon")" ] || fail "the desktop entry's icon '$icon_name' is not the installed icon"
    launchable=$(sed -n 's:.*<launchable type="desktop-id">\(.*\)</launchable>.*:\1:p' "$metainfo")
    [ "$launchable" = "$(basename "$desktop")" ] || fail "the metainfo launches '$launchable', not $(basename "$desktop")"
    # Software centres show the newest release; it must be this version.
    grep -q "<release version=\"$version\"" "$metainfo" || fail "the metainfo has no release entry for $version"
}

# Starts the installed window PROGRAM with a home folder under SCRATCH: first --version, which must
# print VERSION, then the window offscreen, which must still run after two seconds and end on
# SIGTERM.
check_window() {
    local program=$1 version=$2 scratch=$3
    local home=$scratch/home
    mkdir -p "$home/config"
    mkdir -m 700 "$scratch/runtime"
    local env=(env HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_RUNTIME_DIR="$scratch/runtime"
               QT_QPA_PLATFORM=offscreen)

    local output
    if output=$(timeout 10 "${env[@]}" "$program" --version 2>&1); then
        # The version must stand on its own, not as the start of a longer number.
        grep -Eq "(^|[^0-9.])${version//./\\.}([^0-9.]|$)" <<<"$output" ||
            fail "$program --version printed '$output', not version $version"
    else
        fail "$program --version failed (status $?): $output"
    fi

    local log=$scratch/window.log
    "${env[@]}" "$program" >"$log" 2>&1 &
    local pid=$!
    sleep 2
    if ! kill -0 "$pid" 2>/dev/null; then
        local status=0
        wait "$pid" || status=$?
        fail "$program ended within 2 s (status $status): $(cat "$log")"
        return 0
    fi
    kill -TERM "$pid"
    # A window that ignores SIGTERM would hang the check; give it 5 s, then kill it.
    for _ in $(seq 50); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.1
    done
    if kill -0 "$pid" 2>/dev/null; then
        kill -KILL "$pid"
        fail "$program did not end within 5 s of SIGTERM"
    fi
    wait "$pid" 2>/dev/null || true
}
