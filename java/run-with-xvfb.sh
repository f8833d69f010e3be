#!/bin/sh
# Runs a command with DISPLAY naming a private Xvfb server (one 1920x1080 screen), which it
# stops afterwards; the command's exit status is the script's. The server picks a free display
# number itself (-displayfd), so tests run in parallel without clashing.
#   run-with-xvfb.sh XVFB COMMAND [ARGUMENTS...]
set -eu
xvfb=$1
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$xvfb" -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset 3>"$work/display" \
  >"$work/server.log" 2>&1 &
server=$!
tries=0
while [ ! -s "$work/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "run-with-xvfb: Xvfb did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
status=0
DISPLAY=":$(head -n 1 "$work/display")" "$@" || status=$?
kill "$server" 2>/dev/null || true
wait "$server" 2>/dev/null || true
exit "$status"
