#!/usr/bin/env bash
# `make bench`: builds, runs every Google Benchmark program of the build, then two whole-process
# headless rounds under /usr/bin/time -v, and prints a summary with the ratio of each pair of
# our code against the bare library it wraps.
# Usage: tools/run-benchmarks.sh [BUILD_DIR]
# BENCH_MIN_TIME (seconds per benchmark, default 1) and BENCH_FILTER (a --benchmark_filter
# regex) tune the run. Results: BUILD_DIR/bench-results/<program>.{txt,json}, round-WxH.{time,log}
# and summary.txt.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-$ROOT/build/default}"
MIN_TIME="${BENCH_MIN_TIME:-1}"
FILTER="${BENCH_FILTER:-.}"
OUT="$BUILD_DIR/bench-results"

cmake --build "$BUILD_DIR" -j "${JOBS:-4}"
BUILD_TYPE="$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$BUILD_DIR/CMakeCache.txt")"
case "$BUILD_TYPE" in
  Release | RelWithDebInfo) ;;
  *) echo "run-benchmarks: warning: a $BUILD_TYPE build; figures are not representative" >&2 ;;
esac

shopt -s nullglob
PROGRAMS=()
for p in "$BUILD_DIR"/bench/bench_*; do
  [ -f "$p" ] && [ -x "$p" ] && PROGRAMS+=("$p")
done
if [ ${#PROGRAMS[@]} -eq 0 ]; then
  echo "run-benchmarks: no benchmark program under $BUILD_DIR/bench (PAILTAP_BUILD_BENCH off?)" >&2
  exit 1
fi

rm -rf "$OUT"
mkdir -p "$OUT"
FAILED=0
for p in "${PROGRAMS[@]}"; do
  name="$(basename "$p")"
  echo "== $name"
  # A program that fails still leaves the others' figures; the run as a whole then fails.
  if ! "$p" --benchmark_min_time="$MIN_TIME" --benchmark_filter="$FILTER" \
      --benchmark_out="$OUT/$name.json" --benchmark_out_format=json 2>&1 | tee "$OUT/$name.txt"; then
    echo "run-benchmarks: $name failed" >&2
    FAILED=1
  fi
done

# The whole game as a player sees it: one scripted round, headless, per screen size.
GAME="$BUILD_DIR/apps/pailtap"
if [ -x "$GAME" ]; then
  for size in 540x960 1080x1920; do
    echo "== pailtap headless round at $size"
    data="$(mktemp -d)"
    if ! /usr/bin/time -v -o "$OUT/round-$size.time" "$GAME" --headless --scene GameScene \
        --frames 320 --input "$ROOT/tools/demo-round-game.txt" --size "$size" --data-dir "$data" \
        >"$OUT/round-$size.log" 2>&1; then
      echo "run-benchmarks: the round at $size failed; see $OUT/round-$size.log" >&2
      FAILED=1
    fi
    rm -rf "$data"
  done
else
  echo "run-benchmarks: $GAME is not built; no whole-process figures" >&2
  FAILED=1
fi

python3 "$ROOT/tools/bench-summary.py" "$OUT" "$BUILD_TYPE" | tee "$OUT/summary.txt"
echo "run-benchmarks: results in $OUT/"
exit "$FAILED"
