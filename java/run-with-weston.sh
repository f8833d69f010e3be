#!/bin/sh
# Runs a command with WAYLAND_DISPLAY and XDG_RUNTIME_DIR naming a private headless weston (one
# 1600x900 output), and DISPLAY unset, then stops the compositor; the command's exit status is
# the script's. Each run has a runtime directory of its own, so tests run in parallel.
#   run-with-weston.sh WESTON COMMAND [ARGUMENTS...]
set -eu
weston=$1
shift
work=$(mktemp -d)
chmod 700 "$work"
server=
cleanup() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null || true
    wait "$server" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
socket=dararuduv-java
XDG_RUNTIME_DIR=$work "$weston" --backend=headless-backend.so --socket=$socket --width=1600 \
  --height=900 --scale=1 --shell=kiosk-shell.so --no-config --idle-time=0 \
  >"$work/server.log" 2>&1 &
server=$!
tries=0
# The socket appears once weston listens on it.
while [ ! -S "$work/$socket" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$tries" -ge 200 ]; then
    echo "run-with-weston: weston did not start:" >&2
    cat "$work/server.log" >&2
    exit 1
  fi
  tries=$((tries + 1))
  sleep 0.05
done
status=0
env -u DISPLAY XDG_RUNTIME_DIR="$work" WAYLAND_DISPLAY=$socket "$@" || status=$?
exit "$status"
