# Sourced: starts a private Xvfb and exports DISPLAY; the server is stopped
# when the sourcing shell exits. The server picks its own free display
# number, so runs started at the same moment never share one. Key
# auto-repeat is off: a key held across slow frames is then one press,
# however long.
start_private_xvfb() {
  local number_file number
  number_file=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -r 3>"$number_file" >/dev/null 2>&1 &
  XVFB_PID=$!
  trap 'kill "$XVFB_PID" 2>/dev/null; wait "$XVFB_PID" 2>/dev/null' EXIT
  # The number is written once the server takes connections.
  for _ in $(seq 300); do
    [ -s "$number_file" ] || ! kill -0 "$XVFB_PID" 2>/dev/null && break
    sleep 0.1
  done
  number=$(cat "$number_file")
  rm -f "$number_file"
  if [ -z "$number" ]; then
    echo "Xvfb did not start" >&2
    return 1
  fi
  export DISPLAY=":$number"
}
