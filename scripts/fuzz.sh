#!/usr/bin/env bash
# Fuzzes every libFuzzer program of an asan-preset build for a while:
#   scripts/fuzz.sh [--build DIR] [seconds] [jobs]
# Each program runs for the given seconds (60 by default) over its own corpus, the one its replay
# test names, under the sanitizer options of test.sh; `jobs` programs run at once (the machine's
# cores by default). The build folder is this checkout's build/asan, configured and built first,
# unless --build names another build of the asan preset (brought up to date, never configured
# here). New coverage goes to a scratch corpus, never into the tree; a finding (crash, leak,
# time-out, out of memory) is kept under <build>/fuzz-findings/<run>/<program>/, one folder per run
# named by its start time and process, so that earlier runs' findings stay, to be added to the program's corpus
# as a regression input once mended. Prints a table of programs, executions and findings, and
# exits 1 when any program found something.
set -euo pipefail
source "$(dirname "$0")/common.sh"

usage() {
    echo "usage: scripts/fuzz.sh [--build DIR] [seconds] [jobs]" >&2
    exit 2
}

mirel_build_env
build=""
if [ "${1:-}" = "--build" ]; then
    [ $# -ge 2 ] || usage
    build="$(cd "$2" 2>/dev/null && pwd)" || { echo "scripts/fuzz.sh: no build folder $2" >&2; exit 2; }
    shift 2
fi
seconds="${1:-60}"
jobs="${2:-$MIREL_JOBS}"
case "$seconds$jobs" in
    *[!0-9]*) usage ;;
esac

mirel_install_missing_packages
if [ -z "$build" ]; then
    mirel_build_preset asan
    build="$MIREL_ROOT/build/asan"
else
    [ -f "$build/build.ninja" ] || { echo "scripts/fuzz.sh: $build is not a configured build" >&2; exit 2; }
    cmake --build "$build" -j "$MIREL_JOBS"
fi

run="$(date -u +%Y%m%dT%H%M%SZ)-$$"
findings="$build/fuzz-findings/$run"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$findings"

# One line per program: name, program, corpus folder, extra environment (NAME=VALUE;...), taken
# from the replay tests that ctest knows, so the corpora are named in one place only.
ctest --test-dir "$build" --show-only=json-v1 > "$scratch/tests.json"
python3 - "$scratch/tests.json" > "$scratch/programs" <<'EOF'
import json, sys
for test in json.load(open(sys.argv[1]))["tests"]:
    name = test["name"]
    command = test.get("command") or []
    if not name.endswith("FuzzerReplay") or len(command) < 3 or command[1] != "-runs=0":
        continue
    env = []
    for prop in test.get("properties", []):
        if prop["name"] == "ENVIRONMENT":
            env = prop["value"]
    print("\t".join([name[: -len("Replay")], command[0], command[2], ";".join(env)]))
EOF

fuzz_one() {
    local name="$1" program="$2" corpus="$3" env="$4"
    local work="$scratch/$name"
    local artifacts="$findings/$name"
    mkdir -p "$work/corpus" "$artifacts"
    local extra=()
    if [ -n "$env" ]; then
        IFS=';' read -r -a extra <<< "$env"
    fi
    local status=0
    env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
        "${extra[@]}" "$program" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$artifacts/" "$work/corpus" "$corpus" \
        > "$work/log" 2>&1 || status=$?
    local runs
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/log" | tail -1)"
    local found
    found="$(find "$artifacts" -type f | wc -l)"
    if [ "$status" -ne 0 ]; then
        cp "$work/log" "$artifacts/log.txt"
        [ "$found" -eq 0 ] && found=1
    else
        rmdir "$artifacts"
    fi
    printf '%s\t%s\t%s\n' "$name" "${runs:-?}" "$found" > "$work/result"
}
export -f fuzz_one
export seconds scratch findings

echo "== fuzzing $(wc -l < "$scratch/programs") programs for $seconds s each, $jobs at once"
tr '\n' '\0' < "$scratch/programs" |
    xargs -0 -P "$jobs" -I{} bash -c 'IFS=$'"'\t'"' read -r n p c e <<< "$1"; fuzz_one "$n" "$p" "$c" "$e"' _ {}

total=0
printf '%-44s %12s %9s\n' program executions findings
while IFS=$'\t' read -r name _; do
    IFS=$'\t' read -r _ runs found < "$scratch/$name/result"
    printf '%-44s %12s %9s\n' "$name" "$runs" "$found"
    total=$((total + found))
done < "$scratch/programs"
if [ "$total" -ne 0 ]; then
    echo "== $total finding(s), kept under $findings"
    exit 1
fi
rmdir "$findings"
echo "== no findings"
