#!/bin/sh
# Runs the program as a user does, in a virtual display of its own: waits for its
# window to show (a new user's start asks the language there and prints its
# report only once answered) or for the start report's last line, then ends it
# with SIGTERM (the window's quit, which runs the exit command; a start still
# under way ends the same way once its window is up), and prints what it printed.
# With MAPS_FILE, it waits for the start report's last line (the whole start,
# plug-ins loaded; the language must be chosen already), and what the program
# had mapped then (/proc/PID/maps) is kept there.
#   program_run.sh PROGRAM OUTPUT_FILE [MAPS_FILE]
prog=$1 out=$2 maps=${3:-/dev/null}
# In a sanitizer build the leak check is off for the window's run: the display
# libraries SDL loads and unloads leave allocations of modules no longer mapped,
# which it cannot tell from ours (the runs without a window keep the check).
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
exec sh "$(dirname "$0")/private_display.sh" sh -c '
  "$1" > "$2" 2>&1 & p=$!
  # Bounded only so that a start that hangs fails instead of holding the run.
  i=0
  while [ $i -lt 1200 ] && kill -0 $p 2>/dev/null && ! grep -q "^  Temporary files:" "$2" &&
        { [ "$3" != /dev/null ] || ! xdotool search --onlyvisible --name "^Tarvolin\$" > /dev/null 2>&1; }; do
    sleep 0.1; i=$((i + 1))
  done
  cat /proc/$p/maps > "$3" 2>/dev/null
  kill -TERM $p 2>/dev/null
  wait $p; s=$?
  cat "$2"; echo "exit $s"' run "$prog" "$out" "$maps"
