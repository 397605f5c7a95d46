#!/bin/sh
# Runs a command on a virtual display of its own: Xvfb picks a free display
# number and writes it when it is ready (-displayfd), so two servers started at
# the same moment never take the same number, as a search for a free one can.
# The server never resets: by default it resets when its last client leaves,
# dropping a client whose connection it had just taken (a program starting
# while an xdotool query ends), which on a busy machine makes a start fail.
# The command's exit code is the script's.
#   private_display.sh COMMAND [ARGUMENT...]
d=$(mktemp -d) x=
trap 'kill $x 2>/dev/null; rm -rf "$d"' EXIT
Xvfb -displayfd 3 -screen 0 800x700x24 -nolisten tcp -noreset 3>"$d/display" >/dev/null 2>&1 & x=$!
i=0
while [ ! -s "$d/display" ] && [ $i -lt 300 ] && kill -0 $x 2>/dev/null; do sleep 0.1; i=$((i + 1)); done
[ -s "$d/display" ] || { echo "the virtual display did not start"; exit 1; }
DISPLAY=:$(cat "$d/display") "$@"
