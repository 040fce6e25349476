#!/usr/bin/env bash
# Starts the game for `make run`: in a window where a display is available, otherwise a short
# scripted round headless whose screenshots land in <build dir>/demo-screenshots/.
set -euo pipefail
BUILD_DIR="${1:-build/default}"
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
GAME="$BUILD_DIR/apps/pailtap"
if [ ! -x "$GAME" ]; then
  echo "run-game: $GAME is not built" >&2
  exit 1
fi

if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && "$GAME" --probe-window; then
  exec "$GAME"
fi

echo "No display available: playing a short scripted demo round headless instead."
OUT="$BUILD_DIR/demo-screenshots"
mkdir -p "$OUT"
rm -f "$OUT"/*.png
DATA="$(mktemp -d)"
trap 'rm -rf "$DATA"' EXIT
if "$GAME" --list-scenes | grep -qx GameScene; then
  SCENE=GameScene
  SCRIPT="$ROOT/tools/demo-round-game.txt"
else
  SCENE=DemoScene
  SCRIPT="$ROOT/tools/demo-round-demo.txt"
fi
SHOTS=()
for f in 10 60 120 240 319; do SHOTS+=(--screenshot "$f:$OUT/frame-$f.png"); done
"$GAME" --headless --scene "$SCENE" --frames 320 --input "$SCRIPT" --data-dir "$DATA" "${SHOTS[@]}" 2>"$OUT/log.txt" || {
  cat "$OUT/log.txt" >&2
  exit 1
}
echo "Demo round ($SCENE) played; screenshots are in $OUT/"
