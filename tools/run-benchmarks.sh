#!/usr/bin/env bash
# `make bench`: builds, runs every Google Benchmark program of the build, then whole-process
# headless rounds and start-ups of the game alternately with the bare SDL2 loop under
# /usr/bin/time -v, and prints a summary with the ratio of each pair of our code against the bare
# library it wraps, and the same as a markdown table.
# Usage: tools/run-benchmarks.sh [--update-readme [FILE]] [BUILD_DIR]
#   --update-readme writes the table into FILE (default README.md) between its
#   <!-- bench-report:begin --> and <!-- bench-report:end --> lines; `make bench REPORT=README.md`
#   does the same.
# Tuning: BENCH_MIN_TIME (seconds per benchmark, default 0.5), BENCH_FILTER (a --benchmark_filter
# regex), BENCH_ROUNDS (whole rounds per size and side, default 3), BENCH_STARTUPS (start-ups per
# side, default 9), BENCH_SIZES (default "540x960 1080x1920 1440x2560").
# Results: BUILD_DIR/bench-results/<program>.{txt,json}, round-*, startup-*, summary.txt, report.md.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
README="${REPORT:-}"
BUILD_DIR=""
while [ $# -gt 0 ]; do
  case "$1" in
    --update-readme)
      README="$ROOT/README.md"
      if [ $# -gt 1 ] && [ -f "$2" ]; then README="$2"; shift; fi
      ;;
    -h | --help) sed -n '2,13p' "$0"; exit 0 ;;
    *) BUILD_DIR="$1" ;;
  esac
  shift
done
BUILD_DIR="${BUILD_DIR:-$ROOT/build/default}"
MIN_TIME="${BENCH_MIN_TIME:-0.5}"
FILTER="${BENCH_FILTER:-.}"
ROUNDS="${BENCH_ROUNDS:-3}"
STARTUPS="${BENCH_STARTUPS:-9}"
SIZES="${BENCH_SIZES:-540x960 1080x1920 1440x2560}"
FRAMES=320
OUT="$BUILD_DIR/bench-results"
if [ -n "$README" ] && [ ! -f "$README" ] && [ -f "$ROOT/$README" ]; then README="$ROOT/$README"; fi
if [ -n "$README" ] && ! grep -q '<!-- bench-report:begin -->' "$README"; then
  echo "run-benchmarks: $README has no <!-- bench-report:begin --> line" >&2
  exit 2
fi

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
# What the summary's caption says of the run: the commit, the allocator's settings, the load.
{
  echo "commit=$(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo '?')$(
    git -C "$ROOT" diff --quiet HEAD 2>/dev/null || echo '+changes')"
  echo "date=$(date -u '+%Y-%m-%d %H:%M UTC')"
  echo "cpu=$(sed -n 's/^model name[[:space:]]*: //p' /proc/cpuinfo | head -1)"
  echo "glibc=$(getconf GNU_LIBC_VERSION 2>/dev/null || echo '?')"
  echo "pugixml=$(dpkg-query -W -f='${Version}' libpugixml-dev 2>/dev/null || echo '?')"
  echo "sdl2=$(pkg-config --modversion sdl2 2>/dev/null || echo '?')"
  echo "malloc_env=$(env | grep -E '^(GLIBC_TUNABLES|MALLOC_[A-Z_]+|LD_PRELOAD)=' | tr '\n' ' ')"
  echo "load_start=$(cut -d' ' -f1-3 /proc/loadavg)"
} >"$OUT/run.env"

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

# The decoder against the bare parse once more with the heap keeping its memory: under glibc's
# defaults a large page's buffers come from fresh pages each time, and the page faults weigh on
# the bare parse more than on the decoder.
TUNED="glibc.malloc.mmap_threshold=67108864:glibc.malloc.trim_threshold=268435456"
echo "tuned_malloc=$TUNED" >>"$OUT/run.env"
if [ -x "$BUILD_DIR/bench/bench_baseservice" ] && echo BM_DecodeVsBareParse | grep -qE "$FILTER"; then
  echo "== bench_baseservice, decoder against the bare parse with GLIBC_TUNABLES=$TUNED"
  if ! GLIBC_TUNABLES="$TUNED" "$BUILD_DIR/bench/bench_baseservice" \
      --benchmark_min_time="$MIN_TIME" --benchmark_filter=BM_DecodeVsBareParse \
      --benchmark_out="$OUT/bench_baseservice_tuned.json" --benchmark_out_format=json 2>&1 |
      tee "$OUT/bench_baseservice_tuned.txt"; then
    echo "run-benchmarks: bench_baseservice with GLIBC_TUNABLES failed" >&2
    FAILED=1
  fi
fi

# Runs "$@" under /usr/bin/time -v into $OUT/$tag.{time,log}; the nanosecond clock around it
# goes into $tag.wall, since time -v rounds to 10 ms and a start-up is a few of those.
timed() {
  local tag="$1"
  shift
  local t0 t1
  t0="$(date +%s%N)"
  if ! /usr/bin/time -v -o "$OUT/$tag.time" "$@" >"$OUT/$tag.log" 2>&1; then
    echo "run-benchmarks: $tag failed; see $OUT/$tag.log" >&2
    FAILED=1
  fi
  t1="$(date +%s%N)"
  echo $(((t1 - t0) / 1000)) >"$OUT/$tag.wall"
}

# The whole game as a player sees it, against the bare loop over as many frames: one scripted
# round per screen size, the two programs alternately so a change in the machine's load falls on
# both.
GAME="$BUILD_DIR/apps/pailtap"
BARE="$BUILD_DIR/bench/bare_sdl_loop"
if [ -x "$GAME" ] && [ -x "$BARE" ]; then
  for size in $SIZES; do
    for i in $(seq 1 "$ROUNDS"); do
      echo "== whole round at $size, $i of $ROUNDS: pailtap, then bare_sdl_loop"
      data="$(mktemp -d)"
      timed "round-$size-$i" "$GAME" --headless --scene GameScene --frames "$FRAMES" \
        --input "$ROOT/tools/demo-round-game.txt" --size "$size" --data-dir "$data"
      rm -rf "$data"
      timed "bare-$size-$i" "$BARE" --size "$size" --frames "$FRAMES"
    done
  done
  # Start-up to the first drawn frame of the main screen, against the bare program opening its
  # off-screen target and drawing one frame.
  for size in $SIZES; do
    echo "== start-up at $size, $STARTUPS times each, alternately"
    for i in $(seq 1 "$STARTUPS"); do
      data="$(mktemp -d)"
      timed "startup-game-$size-$i" "$GAME" --headless --scene GameScene --frames 1 \
        --size "$size" --data-dir "$data"
      rm -rf "$data"
      timed "startup-bare-$size-$i" "$BARE" --size "$size" --frames 1
    done
  done
else
  echo "run-benchmarks: $GAME or $BARE is not built; no whole-process figures" >&2
  FAILED=1
fi
echo "load_end=$(cut -d' ' -f1-3 /proc/loadavg)" >>"$OUT/run.env"

python3 "$ROOT/tools/bench-summary.py" "$OUT" "$BUILD_TYPE" --markdown "$OUT/report.md" \
  ${README:+--readme "$README"} | tee "$OUT/summary.txt"
echo "run-benchmarks: results in $OUT/"
exit "$FAILED"
