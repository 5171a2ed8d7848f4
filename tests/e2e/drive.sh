# Sourced by the end-to-end scripts: driving the viewer through X input and
# reading its mirrored log (log.txt in the current folder).
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Waits until the mirrored log holds a text (fixed string), up to a time
# limit; gives up at once when the viewer ($viewer, when set) has ended.
wait_log() {
  local text=$1 limit=${2:-30}
  for _ in $(seq $((limit * 10))); do
    grep -qF -- "$text" log.txt && return 0
    [ -z "${viewer:-}" ] || kill -0 "$viewer" 2>/dev/null || break
    sleep 0.1
  done
  fail "log never showed: $text"
  return 1
}

# Waits until a text (fixed string) stands in the log more often than before.
wait_more() {
  local text=$1 before=$2
  for _ in $(seq 300); do
    [ "$(grep -cF -- "$text" log.txt)" -gt "$before" ] && return 0
    sleep 0.1
  done
  fail "log never showed another: $text"
}

# Actions are read once per frame: hold the key across several frames.
hold() { xdotool keydown "$1"; sleep "${2:-0.4}"; xdotool keyup "$1"; sleep 0.3; }
command_line() { xdotool type --delay 40 "$1"; xdotool key Return; }
shot() { sleep 1; /usr/bin/import -window root "$1.png"; }
mean() { /usr/bin/convert "$1.png" -colorspace Gray -format "%[fx:mean]" info:; }

# Quits with Escape (held for the given seconds) and checks that the viewer
# ($viewer) ends, with status 0, within 30 seconds.
quit_viewer() {
  hold Escape "${1:-0.4}"
  for _ in $(seq 300); do kill -0 "$viewer" 2>/dev/null || break; sleep 0.1; done
  if kill -0 "$viewer" 2>/dev/null; then
    fail "viewer still runs after Escape"
  else
    wait "$viewer"; local status=$?
    [ "$status" -eq 0 ] || fail "viewer exited with $status"
  fi
}

# Closes the console. On a busy machine a frame can take seconds: the key is
# held across them (one press, the private server does not repeat keys),
# and after each try a typed "autotype" + Enter tells: an open console logs
# the switch at its next frame, a closed one does not (its letters then only
# launch and pause the demonstration probe).
close_console() {
  local switched open=1
  for _ in 1 2 3 4 5; do
    hold grave 3
    switched=$(grep -c "Autotype" log.txt)
    command_line "autotype"
    open=0
    for _ in $(seq 150); do
      [ "$(grep -c "Autotype" log.txt)" -gt "$switched" ] && { open=1; break; }
      sleep 0.1
    done
    [ "$open" -eq 0 ] && return 0
  done
  fail "the console never closed"
}

# Share of a screenshot NAME.png (cut to the window's WIDTHxHEIGHT when
# given) that is land: pixels clearly greener or redder than blue.
land_share() {
  /usr/bin/convert "$1.png" ${2:+-crop "$2+0+0" +repage} -scale 25% \
    -fx "(g > b + 0.04 || r > b + 0.04) ? 1 : 0" -format "%[fx:mean]" info:
}

# Screenshots NAME.png until land covers more than 30 % of it (20 s at
# most); the last share is left in $share.
wait_for_land() {
  share=0
  for _ in $(seq 10); do
    sleep 2
    /usr/bin/import -window root "$1.png"
    share=$(land_share "$1" "${2:-}")
    awk -v s="$share" 'BEGIN { exit !(s > 0.3) }' && return 0
  done
  return 1
}
