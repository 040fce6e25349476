#!/usr/bin/env bash
# `make tidy`: clang-tidy (the checks in .clang-tidy) over every source of ours in the build's
# compile_commands.json, then a count of the findings per check and per file.
# Usage: tools/run-tidy.sh [BUILD_DIR] [JOBS] [PATH_REGEX...]
# The regexes pick sources by path (default: all of ours); the log and the summary land in
# BUILD_DIR/tidy/. Exits 1 when there is any finding, so it can gate a branch.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="$(cd "${1:-$ROOT/build/default}" && pwd)"
JOBS="${2:-$(nproc)}"
shift $(( $# > 2 ? 2 : $# ))
if [ $# -eq 0 ]; then
  set -- "^$ROOT/(engine|game|BaseService|MonetizationManager|ads_adapter|server|apps|examples|bench|tests)/"
fi

if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
  echo "run-tidy: $BUILD_DIR/compile_commands.json is missing; configure the build first" >&2
  exit 2
fi
RUNNER="$(command -v run-clang-tidy || command -v run-clang-tidy-14 || true)"
if [ -z "$RUNNER" ] || ! command -v clang-tidy >/dev/null; then
  echo "run-tidy: clang-tidy is not installed (tools/install-deps.sh installs it)" >&2
  exit 2
fi

OUT="$BUILD_DIR/tidy"
mkdir -p "$OUT"
# The header filter lives in .clang-tidy; -quiet drops the per-file banner, the runner's own
# "N warnings generated" lines go to stderr. A build configured with PAILTAP_WERROR would turn
# clang's own warnings into errors that stop a file's checks, so they stay warnings here.
set +e
"$RUNNER" -p "$BUILD_DIR" -j "$JOBS" -quiet -extra-arg=-Wno-error "$@" >"$OUT/tidy.log" \
  2>"$OUT/tidy.stderr"
RC=$?
set -e

python3 "$ROOT/tools/tidy-summary.py" "$ROOT" "$OUT/tidy.log" | tee "$OUT/summary.txt"
FINDINGS=$(head -n 1 "$OUT/summary.txt" | awk '{print $1}')
echo "run-tidy: full log in $OUT/tidy.log"
if [ "$RC" -ne 0 ] && [ "$FINDINGS" = "0" ]; then
  echo "run-tidy: clang-tidy failed without a finding; see $OUT/tidy.stderr" >&2
  exit 2
fi
[ "$FINDINGS" = "0" ]
