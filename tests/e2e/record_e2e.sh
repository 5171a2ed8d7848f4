#!/usr/bin/env bash
# Recorded flights end to end: a one-second flight at 10 frames a second
# over hills written here is recorded twice into folders whose names need
# no shell (a blank, a "%"): 11 frames each, byte for byte the same, sky
# above and land below, a progress line per frame, and an H.264 video of 11
# frames when ffmpeg is installed; without ffmpeg on PATH the frames alone
# and one line. An image beside the land is dropped with one ERROR line and
# the frames are the undraped land's. A bad flight file (a line short, a
# time past a day, an escape sequence, shown escaped), a recording without
# --path, --bands without --image, an image that is missing, no raster,
# short of the bands asked, or on a server that lacks it or cannot be
# reached: one line, exit code 2, nothing made.
# Usage: record_e2e.sh RUN_DIR XVFB_HELPER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
run_dir=$1
. "$2"

start_private_xvfb || exit 1
work=$(mktemp -d)
server=
trap 'kill $server "$XVFB_PID" 2>/dev/null; [ -n "${QS_KEEP_SHOTS:-}" ] && cp -r "$work"/run* "$QS_KEEP_SHOTS"/; rm -rf "$work"' EXIT
cp -r "$run_dir"/. "$work"/
cd "$work"
. "$here/drive.sh"
# A node cache of this run's own: nothing left by an earlier run, nothing shared with one beside it.
export ALSOFT_DRIVERS=null QUADSCAPE_ECHO_LOG=1 XDG_CACHE_HOME=$work/cache

write_hills hills.asc
cat >flight.txt <<'EOF'
# time  x   y    z      heading pitch roll
0       0   900  -2500  350     -15   0
0.5     200 800  -1500  15      -12   5
1       400 700  -600   30      -10   0
EOF

record() { # FOLDER [env...]: records into FOLDER, output in FOLDER.out and FOLDER.log
  local folder=$1; shift
  env "$@" ./quadscape hills.asc --record "$folder" --path flight.txt --fps 10 --size 160x120 \
    >"$folder.out" 2>"$folder.log"
}

# Mean of a colour channel over one row of a frame (0 to 1).
row_mean() { /usr/bin/convert "$1" -crop "160x1+0+$2" +repage -format "%[fx:mean.$3]" info:; }

first="run a" second="run b 100%"
for folder in "$first" "$second"; do
  record "$folder" || fail "recording into '$folder' exited with $?"
  count=$(ls "$folder" | grep -c '^frame_[0-9]\{5\}\.png$')
  [ "$count" -eq 11 ] || fail "'$folder' holds $count frames, not 11"
  grep -qx "Recording frame 11 of 11, about 0 s left" "$folder.out" || fail "no progress line for the last frame of '$folder'"
  grep -q "Recording frame 1 of 11" "$folder.log" || fail "the progress of '$folder' is not in the console log"
done
for frame in "$first"/frame_*.png; do
  cmp -s "$frame" "$second/$(basename "$frame")" || fail "$(basename "$frame") differs between two runs"
done
for frame in "$first/frame_00001.png" "$first/frame_00011.png"; do
  colours=$(/usr/bin/identify -format "%k" "$frame")
  [ "$colours" -gt 100 ] || fail "$frame has only $colours colours"
  # The top row first: sky (blue over green) above, land (green over blue) below.
  awk -v b="$(row_mean "$frame" 0 b)" -v g="$(row_mean "$frame" 0 g)" 'BEGIN { exit !(b > g) }' ||
    fail "$frame: the top row is not sky"
  awk -v b="$(row_mean "$frame" 119 b)" -v g="$(row_mean "$frame" 119 g)" 'BEGIN { exit !(g > b) }' ||
    fail "$frame: the bottom row is not land"
done

if command -v ffmpeg >/dev/null; then
  video=$(ffprobe -v error -select_streams v:0 -count_frames \
    -show_entries stream=codec_name,pix_fmt,width,height,r_frame_rate,nb_read_frames -of csv=p=0 "$first/flight.mp4")
  [ "$video" = "h264,160,120,yuv420p,10/1,11" ] || fail "the video is '$video', not 11 H.264 frames of 160x120 at 10/s"
  grep -qxF "Video saved to $first/flight.mp4" "$first.out" || fail "the video is not announced"
else
  echo "ffmpeg is not installed here: the video is not checked"
fi

# Without ffmpeg on PATH (the viewer needs nothing else from it).
record "run c" PATH=/nonexistent || fail "a recording without ffmpeg exited with $?"
grep -qxF "ffmpeg is not installed: the frames are in run c" "run c.out" || fail "no line says ffmpeg is missing"
[ ! -e "run c/flight.mp4" ] || fail "a video without ffmpeg"
cmp -s "$first/frame_00006.png" "run c/frame_00006.png" || fail "the third run's frames differ"

# Refused before a window opens: one line, exit code 2, no folder.
printf '0 0 900 0 0 0 0\n# next\n1 0 900 0 0 0\n' >bad.txt
./quadscape hills.asc --record "run d" --path bad.txt >bad.out 2>bad.log
[ $? -eq 2 ] || fail "a bad flight file does not exit with 2"
[ "$(cat bad.log)" = "quadscape: bad.txt:3: expected 7 numbers (time x y z heading pitch roll), found 6" ] ||
  fail "a bad flight file gets: $(cat bad.log)"
./quadscape hills.asc --record "run d" >bad.out 2>bad.log
[ $? -eq 2 ] || fail "--record without --path does not exit with 2"
[ "$(wc -l <bad.log)" -eq 1 ] && grep -q -- "--path FLIGHT" bad.log || fail "--record without --path gets: $(cat bad.log)"
[ ! -s bad.out ] && [ ! -e "run d" ] || fail "a refused recording printed or made something"

# An image elsewhere on Earth costs the image, not the land: one ERROR
# line, and the frames of the land without it.
awk 'BEGIN { printf "ncols 4\nnrows 4\nxllcorner 900000\nyllcorner 4000000\ncellsize 30\n"
             for (i = 0; i < 16; i++) printf "%d ", i * 16; printf "\n" }' >elsewhere.asc
./quadscape hills.asc --record "run e" --path flight.txt --fps 10 --size 160x120 --image elsewhere.asc \
  >"run e.out" 2>"run e.log"
[ $? -eq 0 ] || fail "a recording with an image beside the land exited with $?"
[ "$(grep -c "^ERROR" "run e.log")" -eq 1 ] &&
  grep -q "^ERROR: Could not drape image elsewhere.asc (the land opens without it): .*does not overlap" "run e.log" ||
  fail "an image beside the land gets: $(grep ERROR "run e.log")"
cmp -s "$first/frame_00006.png" "run e/frame_00006.png" || fail "the land without its image differs from the bare land"

# A web server on loopback that has no image, and a port where none answers.
mkdir www
free_port() { /usr/bin/python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
port=$(free_port) closed=$(free_port)
(cd www && exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 >/dev/null 2>&1) &
server=$!
for _ in $(seq 100); do curl -s -o /dev/null "http://127.0.0.1:$port/" && break; sleep 0.1; done

# Refused before a window opens: exactly the one line, exit code 2, nothing made.
refused() { # LINE ARGUMENTS...
  local line=$1; shift
  ./quadscape hills.asc --record "run d" --path flight.txt "$@" >bad.out 2>bad.log
  local code=$?
  [ "$code" -eq 2 ] || fail "$* exits with $code, not 2"
  [ "$(cat bad.log)" = "quadscape: $line" ] || fail "$* gets: $(cat -v bad.log)"
  [ ! -s bad.out ] && [ ! -e "run d" ] || fail "$* printed or made something"
}
printf '0 0 900 0 0 0 0\n1e308 0 900 0 0 0 0\n' >long.txt
printf '0 0 900 0 0 0 0\n1 \033]0;owned\007\033[31m 900 0 0 0 0\n' >escape.txt
refused "long.txt:2: time 1e+308 is out of range: a flight's times run from 0 to 86400 seconds (a day)" --path long.txt
refused "escape.txt:2: '\\x1b]0;owned\\x07\\x1b[31m' is not a number" --path escape.txt
grep -q $'\033' bad.log && fail "an escape sequence reached the terminal"
refused "--bands goes with --image IMAGE: it names the image's red, green and blue bands" --bands 3,2,1
refused "missing.tif: no such file" --image missing.tif
refused "flight.txt is not a raster GDAL can read (no driver took it)" --image flight.txt
refused "elsewhere.asc has 1 band: there is no band 9" --image elsewhere.asc --bands 9,9,9
refused "http://127.0.0.1:$port/image.tif: the server has no such file (HTTP 404)" --image "http://127.0.0.1:$port/image.tif"
./quadscape hills.asc --image "http://127.0.0.1:$closed/image.tif" >bad.out 2>bad.log
[ $? -eq 2 ] && [ "$(wc -l <bad.log)" -eq 1 ] &&
  grep -q "^quadscape: http://127.0.0.1:$closed/image.tif: the server 127.0.0.1:$closed cannot be reached (" bad.log ||
  fail "an image on a server that cannot be reached gets: $(cat bad.log)"
kill "$server"
server=

# A track of a vector layer followed and recorded twice: the same frames.
gdal_translate -q -a_srs EPSG:32633 hills.asc hills.tif || fail "gdal_translate failed"
cat >track.geojson <<'EOF'
{"type": "FeatureCollection", "crs": {"type": "name", "properties": {"name": "urn:ogc:def:crs:EPSG::32633"}},
 "features": [{"type": "Feature", "properties": {}, "geometry": {"type": "LineString",
   "coordinates": [[500600, 4000600], [501500, 4001400], [502600, 4001900]]}}]}
EOF
for run in "follow a" "follow b"; do
  ./quadscape hills.tif --follow track.geojson --follow-speed 600 --record "$run" --fps 2 --size 160x120 \
    >"$run.out" 2>"$run.log" || fail "following the track exited with $?: $(tail -n 3 "$run.log")"
done
followed=$(find "follow a" -name 'frame_*.png' | wc -l)
[ "$followed" -ge 20 ] || fail "the followed track made $followed frames"
for frame in "follow a"/frame_*.png; do
  cmp -s "$frame" "follow b/$(basename "$frame")" || fail "$(basename "$frame") of the followed track differs between two runs"
done

if [ "$failures" -ne 0 ]; then
  echo "---- log ----"; tail -n 20 "$first.log"
  exit 1
fi
echo "recorded flight end-to-end run passed (11 frames twice the same, $colours colours in the last)"
