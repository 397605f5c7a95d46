#!/bin/sh
# The built program as a new user starts it, in a private Xvfb, N times:
#   start: from the process start to its window showing the map (the first
#     picture of the window with more than 200 colours; pictures are taken
#     one after another with ImageMagick's import, so a figure is late by up
#     to one import, which is printed too);
#   idle CPU: the processor time the program takes over 10 s while nothing
#     happens (no GPS source running), as a share of those 10 s.
#   bench/window_figures.sh PROGRAM [N]   (needs Xvfb, xdotool, ImageMagick)
prog=${1:?program}; n=${2:-5}
d=$(mktemp -d); trap 'kill $x 2>/dev/null; rm -rf "$d"' EXIT
# A free display: the server writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 800x700x24 -nolisten tcp 3>"$d/display" >/dev/null 2>&1 & x=$!
while [ ! -s "$d/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$d/display") SDL_AUDIODRIVER=dummy
ms() { date +%s%3N; }
t0=$(ms); import -window root "$d/x.png"; echo "one import: $(( $(ms) - t0 )) ms"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
hz=$(getconf CLK_TCK)
i=1
while [ $i -le "$n" ]; do
  r="$d/$i"; mkdir -p "$r/home" "$r/cfg" "$r/run"; chmod 700 "$r/run"
  t0=$(ms)
  HOME="$r" TARVOLIN_HOME="$r/home" TARVOLIN_CONFIG_DIR="$r/cfg" XDG_RUNTIME_DIR="$r/run" "$prog" >"$r/out" 2>&1 &
  p=$!
  w=""; while [ -z "$w" ]; do w=$(xdotool search --onlyvisible --pid $p 2>/dev/null | head -n 1); done
  c=0; while [ "$c" -le 200 ]; do
    import -window "$w" "$r/s.png" 2>/dev/null && c=$(convert "$r/s.png" -format %k info: 2>/dev/null)
  done
  t1=$(ms)
  sleep 2
  a=$(awk '{print $14 + $15}' /proc/$p/stat); sleep 10; b=$(awk '{print $14 + $15}' /proc/$p/stat)
  echo "run $i: start to the painted map $(( t1 - t0 )) ms; idle CPU $(echo "$a $b $hz" | awk '{printf "%.2f", ($2 - $1) * 100 / $3 / 10}') % (load $(cut -d' ' -f1 /proc/loadavg))"
  kill -TERM $p; wait $p
  i=$((i + 1))
done
