#!/usr/bin/env bash
# A dry run on a real pseudo-terminal with tarkelo-sim on the other side prints exactly what the
# virtual-time run prints for the same job. The period leaves the simulator ample time to answer
# each poll before the next tick, even on a loaded machine under the sanitizers.
set -euo pipefail
dryrun=$(realpath "$1")
sim=$(realpath "$2")
job=$(realpath "$3")
work=$(mktemp -d)
trap 'kill "$sim_pid" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT

"$sim" --link "$work/controller" >"$work/sim.out" 2>&1 &
sim_pid=$!
for _ in $(seq 50); do [ -e "$work/controller" ] && break; sleep 0.1; done

"$dryrun" --separator , --set Edit2=2 --interval 150 "$job" >"$work/virtual"
"$dryrun" --separator , --set Edit2=2 --interval 150 --port "COM$work/controller" "$job" >"$work/port"
if ! diff -u "$work/virtual" "$work/port"; then
    echo "the run on the port differs from the virtual run"
    exit 1
fi
grep -q '^#finished=1$' "$work/port"
echo "port run matches the virtual run ($(grep -c $'\t' "$work/port") frames)"
