#!/usr/bin/env bash
# `make fuzz`: runs each fuzz program of a fuzz build for a while, starting from its committed seed
# corpus (fuzz/corpus/<name>, read only) plus what earlier runs found (BUILD_DIR/corpus/<name>).
# Usage: tools/run-fuzzers.sh BUILD_DIR SECONDS [NAME...]   (names without "fuzz_"; default: all)
# FUZZ_JOBS runs that many programs side by side (default 1); FUZZ_RUNS stops each after that many
# executions instead of the time. A crash, leak, hang or undefined behaviour leaves its input in
# BUILD_DIR/artifacts/<name>/ and fails the run.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(cd "${1:?build folder}" && pwd)"
RUN_SECONDS="${2:?seconds per program}"
shift 2
JOBS="${FUZZ_JOBS:-1}"

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for p in "$BUILD_DIR"/fuzz/fuzz_*; do
    [ -x "$p" ] && names+=("$(basename "$p" | sed 's/^fuzz_//')")
  done
fi
if [ ${#names[@]} -eq 0 ]; then
  echo "run-fuzzers: no fuzz program under $BUILD_DIR/fuzz (configure with the fuzz preset)" >&2
  exit 1
fi

# One program: its own corpus, artifact folder and log; prints one summary line.
run_one() {
  local name="$1" program="$BUILD_DIR/fuzz/fuzz_$1"
  local work="$BUILD_DIR/corpus/$name" artifacts="$BUILD_DIR/artifacts/$name"
  local log="$BUILD_DIR/fuzz-$name.log" seeds="$ROOT/fuzz/corpus/$name"
  mkdir -p "$work" "$artifacts"
  local args=(-print_final_stats=1 -timeout=10 -rss_limit_mb=2048 "-artifact_prefix=$artifacts/")
  if [ -n "${FUZZ_RUNS:-}" ]; then args+=("-runs=$FUZZ_RUNS"); else args+=("-max_total_time=$RUN_SECONDS"); fi
  [ -f "$ROOT/fuzz/$name.dict" ] && args+=("-dict=$ROOT/fuzz/$name.dict")
  local dirs=("$work")
  [ -d "$seeds" ] && dirs+=("$seeds")
  local rc=0
  ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}" UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}" \
    "$program" "${args[@]}" "${dirs[@]}" >"$log" 2>&1 || rc=$?
  local runs
  runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -1)"
  if [ "$rc" -eq 0 ]; then
    echo "fuzz_$name: ${runs:-?} executions, no finding"
  else
    echo "fuzz_$name: FAILED after ${runs:-?} executions (exit $rc); see $log and $artifacts/"
  fi
  return "$rc"
}
export -f run_one
export BUILD_DIR ROOT RUN_SECONDS FUZZ_RUNS

status=0
printf '%s\n' "${names[@]}" | xargs -P "$JOBS" -I{} bash -c 'run_one "$@"' _ {} || status=$?
exit "$status"
