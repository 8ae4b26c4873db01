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
  "$@"
' sh "$@"
