#!/usr/bin/env bash
# Installs what is missing, builds and runs every test: the whole suite in the default build, the
# whole suite again under ASan+UBSan, compiled by clang with the libFuzzer programs (so that an
# error only clang reports is caught too), the threaded suites under TSan and the script runtime's
# suites under GC stress (over the default build, switched on by the environment). Each stage prints
# its elapsed time.
set -euo pipefail
source "$(dirname "$0")/scripts/common.sh"

MIREL_TEST_START=$SECONDS
mirel_stage() {
    local name="$1"
    shift
    local start=$SECONDS
    echo "== $name"
    "$@"
    echo "== $name: $((SECONDS - start)) s (total $((SECONDS - MIREL_TEST_START)) s)"
}

mirel_stage "packages" mirel_install_missing_packages
mirel_build_env

mirel_stage "default: build" mirel_build_preset default
mirel_stage "default: tests" ctest --test-dir "$MIREL_ROOT/build/default" -j "$MIREL_JOBS" --output-on-failure

# The fuzz targets are built as libFuzzer programs here, not run; their corpora replay as tests.
# The leak check does not follow __tls_get_addr: with it, its reading of the dynamic TLS that
# Mesa's EGL driver sets up in the headless player walks off the end of glibc's TLS vector and the
# checker itself crashes at exit ("Tracer caught signal 11"). Static TLS is still scanned.
mirel_stage "asan: build" mirel_build_preset asan
mirel_stage "asan: tests" env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:intercept_tls_get_addr=0 \
    UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir "$MIREL_ROOT/build/asan" -j "$MIREL_JOBS" --output-on-failure

# The suites whose code shares memory between threads: those their CMakeLists mark TSAN.
mirel_stage "tsan: build" mirel_build_preset tsan --target MirelTsanSuites
mirel_stage "tsan: tests" env TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir "$MIREL_ROOT/build/tsan" -j "$MIREL_JOBS" -L '^tsan$' --output-on-failure

# The script runtime's and the scripting bridge's suites with a collection at every managed
# allocation: those marked GC_STRESS, over the default build (a GC-stress build differs from it only
# in that switch, which the environment turns on, so it is not compiled again).
mirel_stage "gcstress: tests" env MIREL_GC_STRESS=1 \
    ctest --test-dir "$MIREL_ROOT/build/default" -j "$MIREL_JOBS" -L '^gcstress$' --output-on-failure
