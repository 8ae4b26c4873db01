#!/bin/sh
# Runs a command in a private session bus with a GNOME keyring of its own: an empty login
# keyring unlocked with a throwaway password and named the default, in temporary folders that
# go when the command ends. Usage: with_keyring.sh COMMAND [ARGS...]
exec dbus-run-session -- sh -c '
  set -e
  XDG_RUNTIME_DIR=$(mktemp -d) XDG_DATA_HOME=$(mktemp -d)
  export XDG_RUNTIME_DIR XDG_DATA_HOME
  trap "rm -rf \"$XDG_RUNTIME_DIR\" \"$XDG_DATA_HOME\"" EXIT
  mkdir -p "$XDG_DATA_HOME/keyrings"
  printf login > "$XDG_DATA_HOME/keyrings/default"
  printf kordal | gnome-keyring-daemon --unlock --components=secrets > /dev/null
  # The unlocking daemon claims the secret service name a moment after it returns: a test that
  # asks before then has the bus start a second daemon, whose keyring is locked.
  tries=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
      org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q "boolean true"; do
    tries=$((tries + 1))
    [ "$tries" -lt 100 ] || { echo "with_keyring.sh: the keyring daemon never took the secret service" >&2; exit 1; }
    sleep 0.1
  done
  "$@"
' sh "$@"
