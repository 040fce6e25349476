#!/usr/bin/env bash
# Makes Pailtap's intro clip, assets/video/intro.mp4: the farm fades in, the logo pops in with a bounce
# and "a farm game" appears under it, ending on the picture the main screen opens with.
# Needs g++, the SDL2_image/SDL2_ttf development files and the ffmpeg command line (all in tools/install-deps.sh).
# The farm and the logo are rasterised from our own SVGs by tools/art-check, exactly as the game loads them.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
OUT="${1:-$ROOT/assets/video/intro.mp4}"
FONT=/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf
W=540
H=960
SECONDS_LONG=3
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

g++ -std=c++20 -O2 -o "$WORK/art-check" "$ROOT/tools/art-check/ArtCheck.cpp" $(pkg-config --cflags --libs SDL2_image SDL2_ttf)
"$WORK/art-check" backdrop "$ROOT/assets" "$WORK/farm.png" "$W" "$H"
# On the main screen the logo is 8.8 world units wide of the 20.84 the screen is tall: 405 px here; it is
# rasterised larger so the overshoot of the bounce stays sharp.
"$WORK/art-check" raster "$ROOT/assets/scenes/game/title.svg" "$WORK/logo.png" 480

# Logo centre on the main screen (world y 7.3 of a 10.42 half-height), subtitle where "tap to start" will be.
LOGO_Y=$(( H / 2 - 7300 * H / 20838 ))
SUB_Y=$(( H / 2 - 5350 * H / 20838 ))
# Elastic pop from 0.3 s: width follows 1 - e^(-7u) cos(10u), settling on 405 px.
POP="if(lt(t,0.3),2,max(2,405*(1-exp(-7*(t-0.3))*cos(10*(t-0.3)))))"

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
