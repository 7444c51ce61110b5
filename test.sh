#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the whole suite in the default build, then
# the libFuzzer programs built with clang, the whole suite again under ASan+UBSan, the threaded
# suites under TSan and the script runtime's suites under GC stress.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"
mirel_install_missing_packages
mirel_build_env

mirel_build_preset default
ctest --test-dir "$MIREL_ROOT/build/default" -j "$MIREL_JOBS" --output-on-failure

# The fuzz targets as libFuzzer programs: built, not run, so that clang compiles the engine, the
# tools and the targets, and an error only clang reports is caught here.
mirel_build_preset fuzz

mirel_build_preset asan
ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$MIREL_ROOT/build/asan" -j "$MIREL_JOBS" --output-on-failure

# The suites whose code shares memory between threads: those their CMakeLists mark TSAN.
mirel_build_preset tsan --target MirelTsanSuites
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$MIREL_ROOT/build/tsan" -j "$MIREL_JOBS" -L '^tsan$' --output-on-failure

# The script runtime's and the scripting bridge's suites with a collection at every managed
# allocation: those marked GC_STRESS.
mirel_build_preset gcstress --target MirelGcStressSuites
ctest --test-dir "$MIREL_ROOT/build/gcstress" -j "$MIREL_JOBS" -L '^gcstress$' --output-on-failure
