# Sourced by the end-to-end scripts: driving the viewer through X input and
# reading its mirrored log (log.txt in the current folder). On a busy
# machine a frame can take seconds: nothing here waits a fixed time for the
# viewer, every wait is for what the viewer shows or prints, with a limit.
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits until the mirrored log holds a text (fixed string), up to a time
# limit; gives up at once when the viewer ($viewer, when set) has ended.
wait_log() {
  local text=$1 end=$((SECONDS + ${2:-60}))
  until grep -qF -- "$text" log.txt; do
    if [ "$SECONDS" -ge "$end" ] || { [ -n "${viewer:-}" ] && ! kill -0 "$viewer" 2>/dev/null; }; then
      fail "log never showed: $text"
      return 1
    fi
    sleep 0.1
  done
}

# Waits until a text (fixed string) stands in the log more often than before.
wait_more() {
  local text=$1 before=$2 end=$((SECONDS + 60))
  until [ "$(grep -cF -- "$text" log.txt)" -gt "$before" ]; do
    if [ "$SECONDS" -ge "$end" ]; then
      fail "log never showed another: $text"
      return 1
    fi
    sleep 0.1
  done
}

# Actions are read once per frame: hold the key across several frames. A
# press is never lost (the viewer keeps a press released before its frame).
hold() { xdotool keydown "$1"; sleep "${2:-0.4}"; xdotool keyup "$1"; sleep 0.3; }
command_line() { xdotool type --delay 40 "$1"; xdotool key Return; }
# The screen as NAME.png; the pixels are what a plain import writes, the
# file is compressed less.
screenshot() { /usr/bin/import -window root -quality 10 "$1.png"; }
mean() { /usr/bin/convert "$1.png" -colorspace Gray -format "%[fx:mean]" info:; }

# Screenshots NAME.png until "CHECK NAME" passes, for 60 seconds at most:
# the frames that show what was asked for may come seconds later.
shot_until() {
  local name=$1 end=$((SECONDS + 60))
  shift
  screenshot "$name"
  until "$@" "$name" || [ "$SECONDS" -ge "$end" ]; do
    sleep 0.2
    screenshot "$name"
  done
}

# Quits with Escape (held for the given seconds) and checks that the viewer
# ($viewer) ends, with status 0, within 60 seconds.
quit_viewer() {
  hold Escape "${1:-0.4}"
  local end=$((SECONDS + 60))
  while kill -0 "$viewer" 2>/dev/null && [ "$SECONDS" -lt "$end" ]; do sleep 0.1; done
  if kill -0 "$viewer" 2>/dev/null; then
    fail "viewer still runs after Escape"
  else
    wait "$viewer"; local status=$?
    [ "$status" -eq 0 ] || fail "viewer exited with $status"
  fi
}

# Return on the empty input line: an open console answers "Unknown command"
# at its next frame, a closed one lets the key go (it is bound to nothing).
# True when the answer came within the given seconds (and the viewer,
# $viewer when set, still runs).
console_answers() {
  local before end=$((SECONDS + $1))
  before=$(grep -c "^Unknown command" log.txt)
  xdotool key Return
  until [ "$(grep -c "^Unknown command" log.txt)" -gt "$before" ]; do
    [ "$SECONDS" -ge "$end" ] && return 1
    [ -n "${viewer:-}" ] && ! kill -0 "$viewer" 2>/dev/null && return 1
    sleep 0.1
  done
}

# Opens the closed console and waits until it takes typed text: letters
# typed before the frame that opens it would reach the actions instead.
open_console() {
  hold grave
  local end=$((SECONDS + 60))
  until console_answers 1; do
    [ "$SECONDS" -ge "$end" ] && { fail "the console never opened"; return 1; }
  done
}

# Closes the open console: the viewer sees every press, at its next frame
# however long that takes, so one press closes the console that answers.
close_console() {
  console_answers 60 || { fail "the console was not open to close"; return 1; }
  hold grave
}

# Land from the command line closes the console once it shows: waits for
# that, then the console key opens the console (open_console fails on one
# that was open: the key would close it) and closes it again.
console_closed_by_land() {
  wait_log "Press F12 to save a screenshot" 120 || return 1
  # Each says its own failure (open_console's status is not its verdict).
  open_console
  close_console
}

# Share of a screenshot NAME.png (cut to the window's WIDTHxHEIGHT when
# given) that is land: pixels clearly greener or redder than blue.
land_share() {
  /usr/bin/convert "$1.png" ${2:+-crop "$2+0+0" +repage} -scale 25% \
    -fx "(g > b + 0.04 || r > b + 0.04) ? 1 : 0" -format "%[fx:mean]" info:
}

# Screenshots NAME.png until land covers more than 30 % of it (a minute at
# most); the last share is left in $share.
wait_for_land() {
  local end=$((SECONDS + 60))
  while :; do
    screenshot "$1"
    share=$(land_share "$1" "${2:-}")
    awk -v s="$share" 'BEGIN { exit !(s > 0.3) }' && return 0
    [ "$SECONDS" -ge "$end" ] && return 1
    sleep 0.5
  done
}

# Writes FILE: an ASCII grid of 129 x 129 samples 30 m apart, rolling hills
# 50 to 550 m high, with no coordinate system.
write_hills() {
  awk 'BEGIN {
    n = 129; printf "ncols %d\nnrows %d\nxllcorner 500000\nyllcorner 4000000\ncellsize 30\n", n, n
    for (r = 0; r < n; r++) {
      for (c = 0; c < n; c++) printf "%.1f ", 300 + 200 * sin(c * 0.07) * cos(r * 0.05) + 40 * sin(c * 0.31 + r * 0.23)
      printf "\n"
    }
  }' >"$1"
}
