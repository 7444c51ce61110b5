#!/usr/bin/env bash
# Start-up time and resident memory of a program run from the command line, for the player and the
# bare headless program it is set against.
#
#   scripts/player-footprint.sh startup RUNS -- COMMAND...   wall and user+sys seconds of each run,
#                                                           then their medians
#   scripts/player-footprint.sh memory -- COMMAND...         peak resident size, and the last sample of
#                                                           /proc/PID/status and smaps_rollup but one
#                                                           taken while the program ran (every 20 ms)
set -euo pipefail

mode=${1:?mode: startup or memory}
shift
runs=5
if [[ $mode == startup ]]; then
    runs=${1:?runs}
    shift
fi
[[ ${1:-} == -- ]] && shift
(($# > 0)) || { echo "no command" >&2; exit 2; }

median() { sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

case $mode in
startup)
    walls=() cpus=()
    for ((i = 0; i < runs; ++i)); do
        timing=$(mktemp)
        /usr/bin/time -f '%e %U %S' -o "$timing" "$@" >/dev/null 2>&1 || true
        read -r wall user sys < <(tail -1 "$timing")
        rm -f "$timing"
        cpu=$(awk -v u="$user" -v s="$sys" 'BEGIN {printf "%.2f", u + s}')
        echo "run $i: wall $wall s, user+sys $cpu s"
        walls+=("$wall") cpus+=("$cpu")
    done
    echo "median: wall $(printf '%s\n' "${walls[@]}" | median) s, user+sys $(printf '%s\n' "${cpus[@]}" | median) s"
    ;;
memory)
    sample=$(mktemp)
    trap 'rm -f "$sample" "$sample.new" "$sample.time"' EXIT
    /usr/bin/time -f '%M' -o "$sample.time" "$@" >/dev/null 2>&1 &
    timer=$!
    # The program is the time command's child.
    pid=""
    for ((i = 0; i < 200; ++i)); do
        pid=$(pgrep -P "$timer" | head -1 || true)
        [[ -z $pid ]] || break
        sleep 0.005
    done
    while [[ -n $pid ]] && kill -0 "$pid" 2>/dev/null; do
        snapshot=$( { grep -E '^(VmRSS|RssAnon|RssFile|RssShmem):' "/proc/$pid/status";
                      grep -E '^(Pss|Pss_Anon|Pss_File):' "/proc/$pid/smaps_rollup"; } 2>/dev/null || true)
        # The sample before the last: the last may have caught the program's shut-down.
        [[ -n $snapshot ]] && { [[ -f $sample.new ]] && mv "$sample.new" "$sample"; printf '%s\n' "$snapshot" >"$sample.new"; }
        sleep 0.02
    done
    wait "$timer" || true
    echo "peak resident: $(( $(cat "$sample.time" | tail -1) / 1024 )) MiB"
    echo "last running sample:"
    awk '{printf "  %-10s %8.1f MiB\n", $1, $2 / 1024}' "$sample"
    ;;
*)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
