#!/usr/bin/env bash
# Every item of every menu of the menu bar, clicked in the program's real window
# under a private Xvfb (menu_crawl.py): each one opens a window or dialog,
# changes the picture or a state, or says why it cannot, and Escape closes what
# opened; no caption is empty, marked or repeated in its menu. Then each element
# kind's tap-and-hold menu opens, and so do the panels', the thermal frame's and
# those of an edited line and of line editing beside the lines; every item of
# the hold menus of a list's row (maps, waypoints, routes) and of a waypoint with
# a link is chosen and does something or says why not; route editing and the
# place at a tap are entered, used and left with Escape; every caption
# the program drew on the way (menus, dialog titles, buttons, labels, tabs) is a
# text of its language file.
#   menu_crawl_test.sh PROGRAM SCRATCH
# MENU_CRAWL_ONLY=Menus crawls the menu bar alone, MENU_CRAWL_ONLY=Holds the hold
# menus and the tap modes alone (menu_crawl.py); unset, both.
# Screenshots after each click: SCRATCH/shots/, caption crops: SCRATCH/crops/.
set -u
PROG=${1:?usage: menu_crawl_test.sh PROGRAM SCRATCH}; OUT=${2:?usage: menu_crawl_test.sh PROGRAM SCRATCH}
HERE=$(cd "$(dirname "$0")" && pwd)
PROG=$(cd "$(dirname "$PROG")" && pwd)/$(basename "$PROG")
# shapelib's tools write the shapefile whose lines are edited
for t in Xvfb xdotool shpcreate shpadd dbfcreate dbfadd; do
  command -v $t >/dev/null || { echo "FAIL $t is not installed"; exit 1; }
done
# The system's python3 (the Debian packages' modules), whatever python3 the PATH finds first.
PY=
for p in ${PYTHON:-} /usr/bin/python3 $(type -ap python3); do
  "$p" -c 'import Xlib, PIL, numpy' 2>/dev/null && { PY=$p; break; }
done
[ -n "$PY" ] || { echo "FAIL python3-xlib, python3-pil and python3-numpy are needed"; exit 1; }
rm -rf "$OUT"; mkdir -p "$OUT"; OUT=$(cd "$OUT" && pwd)
exec 5>"$OUT/display.txt"
Xvfb -displayfd 5 -screen 0 1024x768x24 -nolisten tcp -noreset >"$OUT/xvfb.txt" 2>&1 & XPID=$!
exec 5>&-
trap 'kill $XPID 2>/dev/null' EXIT
for i in $(seq 1 50); do [ -s "$OUT/display.txt" ] && break; sleep 0.1; done
[ -s "$OUT/display.txt" ] || { echo "FAIL Xvfb did not start"; exit 1; }
export DISPLAY=:$(head -n 1 "$OUT/display.txt")
# The crawl stops trying items after MENU_CRAWL_BUDGET seconds (1500 unless set;
# an item not tried fails the test); it is ended 50 s after that, within the
# test's 1620 s. Both halves took some 1,500 s together on a machine at a load of
# 50, so the tests run each half on its own budget.
export MENU_CRAWL_BUDGET=${MENU_CRAWL_BUDGET:-1500}
timeout -k 10 $((MENU_CRAWL_BUDGET + 50)) "$PY" "$HERE/menu_crawl.py" "$PROG" "$OUT" > "$OUT/crawl.txt" 2>&1
c=$?
cat "$OUT/crawl.txt"
[ $c -eq 124 ] && { echo "FAIL the crawl did not finish within $((MENU_CRAWL_BUDGET + 50)) s"; exit 1; }
grep -q '^items [0-9]*, no effect' "$OUT/crawl.txt" || { echo "FAIL the crawl did not run to its end"; exit 1; }
fail=0
while IFS= read -r line; do
  case "$line" in
    *" BAD: "*) echo "FAIL bad caption: $line"; fail=1 ;;
  esac
  case "$line" in
    *"(placeholder row of an empty list)"*) ;;  # the "--" row of an empty recent-files list
    *"has no handler"*|*"| no effect"*|*"| changed no"*) echo "FAIL does nothing: $line"; fail=1 ;;
    # an item the crawl could not reach is an item not checked
    *"| not tried (time budget)"*|*"| menu did not open"*) echo "FAIL not checked: $line"; fail=1 ;;
  esac
done < <(grep ' | id ' "$OUT/crawl.txt")
while IFS= read -r line; do
  case "$line" in
    *"TEXTS OUTSIDE THE LANGUAGE FILE"*) echo "FAIL text not from the language file: $line"; fail=1 ;;
  esac
  case "$line" in
    "hold "*"| menu did not open"*|"hold "*"| not tried"*) echo "FAIL hold menu not checked: $line"; fail=1 ;;
  esac
done < "$OUT/crawl.txt"
case ",${MENU_CRAWL_ONLY:-Holds}," in
  *,Holds,*)
    grep -q '^hold line editing |' "$OUT/crawl.txt" || { echo "FAIL the crawl did not reach the hold menus"; fail=1; }
    grep -q '^mode address lookup |' "$OUT/crawl.txt" || { echo "FAIL the crawl did not reach the tap modes"; fail=1; }
    ;;
esac
[ $fail -eq 0 ] && echo "PASS every item crawled (${MENU_CRAWL_ONLY:-menus and holds}) does something or says why it cannot, every hold menu crawled opens, and every text shown is the language file's"
exit $fail
