#!/usr/bin/env bash
# Makes Pailtap's intro clip, assets/video/intro.mp4: the farm fades in, the logo pops in with a bounce
# and "a farm game" appears under it, ending on the picture the main screen opens with.
# Needs a build of the game (make build) and the ffmpeg command line (both in tools/install-deps.sh).
# The farm and the logo are drawn by the game itself, headless, from copies of our assets in which
# the pictures that do not belong in a layer are blanked: the clip cannot drift from the scene.
# Usage: tools/make-intro.sh [OUT.mp4] [BUILD_DIR]
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/assets/video/intro.mp4}"
GAME="${2:-$ROOT/build/default}/apps/pailtap"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
W=540
H=960
SECONDS_LONG=3
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
if [ ! -x "$GAME" ]; then
  echo "make-intro: $GAME is not built (make build)" >&2
  exit 1
fi

# layer NAME KEEP SKY: a copy of the assets where every SVG not matching the regex KEEP is blank
# (same root size, so the layout holds), and the sky is SKY (a colour) or left as drawn (empty).
layer() {
  local dir="$WORK/$1"
  cp -r "$ROOT/assets" "$dir"
  python3 - "$dir" "$2" "$3" <<'PY'
import pathlib, re, sys
root, keep, sky = pathlib.Path(sys.argv[1]), re.compile(sys.argv[2]), sys.argv[3]
for f in root.rglob("*.svg"):
    rel = f.relative_to(root).as_posix()
    svg = re.search(r"<svg\b[^>]*>", f.read_text(encoding="utf-8")).group(0)
    if rel == "scenes/game/sky.svg" and sky:
        box = re.search(r'viewBox="([^"]+)"', svg).group(1).split()
        f.write_text(f'<!-- flat sky -->\n{svg}<rect x="{box[0]}" y="{box[1]}" width="{box[2]}" '
                     f'height="{box[3]}" fill="{sky}"/></svg>\n', encoding="utf-8")
    elif not keep.search(rel):
        f.write_text(f"<!-- blank -->\n{svg}</svg>\n", encoding="utf-8")
PY
}

# shot NAME WxH: the main screen as the game draws it on its third frame, without text.
shot() {
  PAILTAP_ASSETS_DIR="$WORK/$1" PAILTAP_FONT=/nonexistent.ttf "$GAME" --headless --scene GameScene \
    --frames 3 --seed 1 --size "$2" --data-dir "$WORK/data" --screenshot "2:$WORK/$1.png" \
    >>"$WORK/game.log" 2>&1 || { cat "$WORK/game.log" >&2; exit 1; }
}

mkdir -p "$WORK/data"
layer farm '^scenes/game/(?!title)' ''
shot farm "${W}x${H}"
# The logo twice the clip's size, over black and over white: the two give its exact coverage.
layer logo-black '^scenes/game/title\.svg$' '#000000'
layer logo-white '^scenes/game/title\.svg$' '#ffffff'
shot logo-black "$((2 * W))x$((2 * H))"
shot logo-white "$((2 * W))x$((2 * H))"
ffmpeg -hide_banner -loglevel error -y -i "$WORK/logo-black.png" -i "$WORK/logo-white.png" \
  -filter_complex "[1:v][0:v]blend=all_mode=difference,format=gray,negate[a];[0:v]format=rgba[c];[c][a]alphamerge,unpremultiply=inplace=1" \
  "$WORK/logo-frame.png"
CROP="$(ffmpeg -hide_banner -i "$WORK/logo-frame.png" -vf "alphaextract,bbox=min_val=8" -f null - 2>&1 |
  sed -n 's/.*crop=\([0-9:]*\).*/\1/p' | tail -n 1)"
IFS=: read -r LOGO_W2 LOGO_H2 LOGO_X2 LOGO_Y2 <<<"$CROP"
ffmpeg -hide_banner -loglevel error -y -i "$WORK/logo-frame.png" -vf "crop=$CROP" "$WORK/logo.png"

# The logo settles at its place on the main screen; the subtitle sits where "tap to start" will be.
LOGO_W=$(( LOGO_W2 / 2 ))
LOGO_Y=$(( (LOGO_Y2 + LOGO_H2 / 2) / 2 ))
SUB_Y=$(( H / 2 - 5350 * H / 20838 ))
# Elastic pop from 0.3 s: width follows 1 - e^(-7u) cos(10u), settling on the logo's width.
POP="if(lt(t,0.3),2,max(2,$LOGO_W*(1-exp(-7*(t-0.3))*cos(10*(t-0.3)))))"

ENCODERS="$(ffmpeg -hide_banner -encoders 2>/dev/null || true)"
if [[ "$ENCODERS" == *" libx264 "* ]]; then
  # One reference picture and no B-pictures: the player then holds two decoded pictures, not a dozen.
  CODEC=(-c:v libx264 -preset slow -crf 24 -tune animation -refs 1 -bf 0)
else
  CODEC=(-c:v mpeg4 -q:v 4)
fi

ffmpeg -hide_banner -loglevel error -y \
  -loop 1 -framerate 25 -t "$SECONDS_LONG" -i "$WORK/farm.png" \
  -loop 1 -framerate 25 -t "$SECONDS_LONG" -i "$WORK/logo.png" \
  -filter_complex "
    [0:v]format=rgba,fade=t=in:st=0:d=0.4[farm];
    [1:v]format=rgba,scale=w='$POP':h=-1:eval=frame[logo];
    [farm][logo]overlay=x='(W-w)/2':y='$LOGO_Y-h/2':eval=frame[withlogo];
    [withlogo]drawtext=fontfile=$FONT:text='a farm game':fontsize=34:fontcolor=white:borderw=4:bordercolor=0x3C2314:
      x=(w-text_w)/2:y=$SUB_Y-text_h/2:alpha='min(1,max(0,(t-1.2)/0.5))',format=yuv420p[v]" \
  -map "[v]" -r 25 -t "$SECONDS_LONG" "${CODEC[@]}" -pix_fmt yuv420p -movflags +faststart -an "$OUT"

echo "$OUT: $(stat -c %s "$OUT") bytes"
