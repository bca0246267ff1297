#!/usr/bin/env bash
# Runs a command with a real, unlocked Secret Service (gnome-keyring) in a
# private D-Bus session, so credential-store code is exercised for real.
set -euo pipefail
if [ -z "${LUMARO_KEYRING_INNER:-}" ]; then
  export LUMARO_KEYRING_INNER=1
  home=$(mktemp -d /tmp/lumaro-keyring.XXXXXX)
  rc=0
  HOME="$home" XDG_DATA_HOME="$home/data" XDG_RUNTIME_DIR="$home/run" \
    dbus-run-session -- "$0" "$@" || rc=$?
  rm -rf "$home"
  exit $rc
fi
mkdir -p -m 0700 "$XDG_RUNTIME_DIR"
printf 'lumaro-test-keyring' | gnome-keyring-daemon --foreground --unlock --components=secrets \
  >"$HOME/keyring.log" 2>&1 &
keyring_pid=$!
trap 'kill "$keyring_pid" 2>/dev/null || true' EXIT
for _ in $(seq 200); do
  if dbus-send --session --print-reply --dest=org.freedesktop.DBus / \
      org.freedesktop.DBus.GetNameOwner string:org.freedesktop.secrets >/dev/null 2>&1; then
    break
  fi
  sleep 0.05
done
"$@"
