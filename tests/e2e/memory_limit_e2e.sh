#!/usr/bin/env bash
# The viewer under an address-space limit of about 1.3 GB asked for a map of
# 8192 (patch 16), with buffer objects and with system-memory arrays: it
# refuses with a clear line, keeps drawing the map it had, and quits with
# Escape and exit code 0. (Before the memory guard knew the driver, the
# buffer-object run passed the guard and died in the driver on the first
# frame, and the other one ended in std::bad_alloc.)
# Usage: memory_limit_e2e.sh RUN_DIR XVFB_HELPER
set -uo pipefail
run_dir=$(cd "$1" && pwd)
. "$2"

work=$(mktemp -d)
viewer=
start_private_xvfb || exit 1
trap 'kill "$viewer" 2>/dev/null; kill "$XVFB_PID" 2>/dev/null; rm -rf "$work"' EXIT
export ALSOFT_DRIVERS=null QUADSCAPE_ECHO_LOG=1

here=$(cd "$(dirname "$0")" && pwd)
. "$here/drive.sh"

for use_vbo in 1 0; do
  rm -rf "$work"/run; mkdir "$work"/run; cp -r "$run_dir"/. "$work"/run/
  cd "$work"/run
  sed -i "s/^UseVBO .*/UseVBO $use_vbo/" config.cfg
  # The start-up script loads a map of 1024; then the big one is asked for,
  # as if typed.
  echo "tercreatemap 8192 16" >>autoexec.csf
  (ulimit -v 1300000; exec ./quadscape) >stdout.txt 2>log.txt &
  viewer=$!
  wait_log "Available Console Commands:" 180
  grep -F "ERROR: Map size 8192" log.txt | grep -qF ", the old map is kept!" ||
    fail "UseVBO $use_vbo: no refusal that keeps the old map"
  [ "$(grep -cF "Terrain created" log.txt)" -eq 1 ] || fail "UseVBO $use_vbo: not just the first map was built"
  sleep 3
  kill -0 "$viewer" 2>/dev/null || fail "UseVBO $use_vbo: the viewer died"
  screenshot after
  awk -v m="$(mean after)" 'BEGIN { exit !(m > 0.03) }' || fail "UseVBO $use_vbo: no map drawn after the refusal"

  quit_viewer 1.5
  grep -F "ERROR: Map size 8192" log.txt
  if [ "$failures" -ne 0 ]; then
    echo "---- log (UseVBO $use_vbo) ----"; tail -n 40 log.txt
    exit 1
  fi
  cd "$work"
done
echo "memory-limit run passed"
