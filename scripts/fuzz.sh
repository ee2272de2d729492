#!/usr/bin/env bash
# fuzz.sh TARGET [SECONDS [BUILD_DIR]]: runs a fuzz target of tests/fuzz (tests/fuzz/targets.cmake
# lists them): first once over every input that broke it before
# (tests/fuzz/regressions/TARGET), then for SECONDS (default: until interrupted) from its seeds,
# keeping what it learns in BUILD_DIR/fuzz-corpus/TARGET and what breaks it in
# BUILD_DIR/fuzz-crashes. The targets are built by scripts/build.sh.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?usage: fuzz.sh TARGET [SECONDS [BUILD_DIR]]}
seconds=${2:-0}
build_dir=$(realpath -m "${3:-$root/build}")

program="$build_dir/bin/fuzz/${target}_fuzz"
[ -x "$program" ] || { echo "fuzz.sh: $program is missing; run scripts/build.sh" >&2; exit 2; }
corpus="$build_dir/fuzz-corpus/$target"
crashes="$build_dir/fuzz-crashes"
mkdir -p "$corpus" "$crashes"
# Undefined behaviour stops a target (cmake/fuzz-half.cmake); its report shows the stack.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}

regressions="$root/tests/fuzz/regressions/$target"
if compgen -G "$regressions/*" >/dev/null; then
  "$program" -runs=1 "$regressions"/* 2>"$crashes/$target-regressions.log" ||
    { cat "$crashes/$target-regressions.log" >&2; exit 1; }
fi

# libFuzzer prints a line per new finding; the summary at the end is what matters here.
log="$crashes/$target.log"
status=0
"$program" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=4096 -print_final_stats=1 \
  -artifact_prefix="$crashes/$target-" "$corpus" "$root/tests/fuzz/seeds/$target" 2>"$log" || status=$?
grep -E '^(stat::number_of_executed_units|stat::new_units_added|Done)' "$log" || true
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log" >&2
  exit 1
fi
