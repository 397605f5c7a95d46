#!/bin/sh
# Runs the program as a user does, in a virtual display of its own: waits for the
# start report's last line, then ends it with SIGTERM (SDL turns it into the
# window's quit, which runs the exit command), and prints what it printed.
# With MAPS_FILE, what the started program had mapped (/proc/PID/maps) is kept
# there just before its end.
#   program_run.sh PROGRAM OUTPUT_FILE [MAPS_FILE]
prog=$1 out=$2 maps=${3:-/dev/null}
# In a sanitizer build the leak check is off for the window's run: the display
# libraries SDL loads and unloads leave allocations of modules no longer mapped,
# which it cannot tell from ours (the runs without a window keep the check).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec xvfb-run -a -s "-screen 0 800x700x24 -nolisten tcp" sh -c '
  "$1" > "$2" 2>&1 & p=$!
  i=0
  while [ $i -lt 300 ] && kill -0 $p 2>/dev/null && ! grep -q "^  Temporary files:" "$2"; do
    sleep 0.1; i=$((i + 1))
  done
  cat /proc/$p/maps > "$3" 2>/dev/null
  kill -TERM $p 2>/dev/null
  wait $p; s=$?
  cat "$2"; echo "exit $s"' run "$prog" "$out" "$maps"
