#!/bin/sh
# Runs a command on the current X display with a window manager (openbox) of its own, so that
# windows are given the keyboard focus as on a desktop; the window manager ends with the
# command. It runs with the system's settings without their key bindings (Alt+Space, Ctrl+Alt
# and the like would not reach the program). Fails when openbox does not take the display
# within 20 seconds. Usage: with_openbox.sh COMMAND [ARGS...]
rc=$(mktemp)
sed '/<keyboard>/,/<\/keyboard>/c\<keyboard/>' /etc/xdg/openbox/rc.xml >"$rc"
openbox --sm-disable --config-file "$rc" >/dev/null 2>&1 &
wm=$!
trap 'kill "$wm" 2>/dev/null; wait "$wm" 2>/dev/null; rm -f "$rc"' EXIT
tries=0
until xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
  tries=$((tries + 1))
  if [ "$tries" -gt 200 ] || ! kill -0 "$wm" 2>/dev/null; then
    echo "with_openbox.sh: openbox did not start on display $DISPLAY" >&2
    exit 1
  fi
  sleep 0.1
done
"$@"
