#!/bin/sh
# The built program as a new user starts it, in a private Xvfb, N times on each
# picture path in turn (the plain framebuffer and the accelerated renderer, each
# the other's reference; the setting Pantalla_Acelerada chooses), with a GPS
# receiver on a pseudo-terminal giving a real flight at RATE fixes a second
# (bench/nmea_pty.py; RATE 0: no receiver, the program idles):
#   start: from the process start to its window showing the map (the first
#     picture of the window with more than 200 colours; pictures are taken
#     one after another with ImageMagick's import, so a figure is late by up
#     to one import, which is printed too);
#   CPU: the processor time the program takes over 10 s, as a share of one core;
#   wakes: the times a second its threads went to sleep and woke (voluntary
#     context switches) and were taken off the processor (involuntary), all
#     threads summed, over the same 10 s;
#   memory: resident set at the end of the 10 s, and its peak.
# Without a receiver the two paths' pictures of a run are compared: the same pixels.
# BUSY=1: with other work on the same cores, one shell loop spinning at nice 0
# on every core the script may use, started before the runs and stopped after.
# Each run's start and processor time stand beside their aims (start at most
# 150 ms quiet, 250 ms busy; at 10 fixes a second at most 1.5 % of a core): a
# miss is reported, the script does not fail on it.
#   bench/window_figures.sh PROGRAM [N] [RATE]   (needs Xvfb, xdotool, ImageMagick, gpsbabel, python3)
#   BUSY=1 bench/window_figures.sh PROGRAM [N] [RATE]
# Pinned to two cores: taskset -c 6,7 bench/window_figures.sh PROGRAM
prog=${1:?program}; n=${2:-5}; rate=${3:-10}
here=$(cd "$(dirname "$0")" && pwd)
flight=$here/../tests/testdata/xcsoar/0asljd01.igc
d=$(mktemp -d); x=; f=; spin=
trap 'kill $x $f $spin 2>/dev/null; rm -rf "$d"' EXIT
aim_start=150
if [ "${BUSY:-0}" = 1 ]; then
  aim_start=250
  for _ in $(seq "$(nproc)"); do sh -c 'while :; do :; done' & spin="$spin $!"; done
  echo "busy: $(nproc) processes spinning at nice 0, one per core this script may use"
fi
# holds FIGURE AIM: whether the figure is within its aim.
holds() { awk -v a="$1" -v b="$2" 'BEGIN { print (a <= b) ? "holds" : "missed" }'; }
# A free display: the server writes its number when it is ready.
Xvfb -displayfd 3 -screen 0 800x700x24 -nolisten tcp -noreset 3>"$d/display" >/dev/null 2>&1 & x=$!
while [ ! -s "$d/display" ]; do sleep 0.1; done
export DISPLAY=:$(cat "$d/display") SDL_AUDIODRIVER=dummy
pty=
if [ "$rate" != 0 ]; then
  gpsbabel -i igc -f "$flight" -o nmea -F "$d/flight.nmea" || exit 1
  python3 "$here/nmea_pty.py" "$d/flight.nmea" "$rate" >"$d/pty" & f=$!
  while [ ! -s "$d/pty" ]; do sleep 0.1; done
  pty=$(head -n 1 "$d/pty")
fi
ms() { date +%s%3N; }
t0=$(ms); import -window root "$d/x.png"; echo "one import: $(( $(ms) - t0 )) ms"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg); cores: $(nproc) ($(taskset -pc $$ | sed 's/.*: //')); receiver: ${rate} fixes/s"
hz=$(getconf CLK_TCK)
switches() {  # voluntary and involuntary context switches of every thread of $1
  cat /proc/$1/task/*/status 2>/dev/null | awk '/^voluntary_ctxt/{v+=$2} /^nonvoluntary_ctxt/{i+=$2} END{print v+0, i+0}'
}
i=1
while [ $i -le "$n" ]; do
  for path in plain accelerated; do
    r="$d/$i-$path"; mkdir -p "$r/home" "$r/cfg" "$r/run"; chmod 700 "$r/run"
    acc=0; [ $path = accelerated ] && acc=1
    {
      printf '[General]\nnum_idioma=0\n[Windows]\nPantalla_Acelerada=%s\n' $acc
      if [ -n "$pty" ]; then
        printf '[Com]\nconfig0=1,0,0,4800,-2,-2,0,0.0,NMEA,1\ntotal_puertos=1\n'
        printf 'ActivateMovingMap_at_Start=1\nComm_Device_Patterns=%s\n[TiempoReal]\nCenterMode_MovingMap=3\n' "$pty"
      fi
    } >"$r/cfg/settings.txt"
    t0=$(ms)
    HOME="$r" TARVOLIN_HOME="$r/home" TARVOLIN_CONFIG_DIR="$r/cfg" XDG_RUNTIME_DIR="$r/run" "$prog" >"$r/out" 2>&1 &
    p=$!
    w=""; while [ -z "$w" ]; do
      # A program that ended without a window ends the run (the cores' lock is shared).
      kill -0 $p 2>/dev/null || { echo "run $i $path: the program ended before its window showed:"; cat "$r/out"; exit 1; }
      w=$(xdotool search --onlyvisible --pid $p 2>/dev/null | head -n 1)
    done
    c=0; while [ "$c" -le 200 ]; do
      kill -0 $p 2>/dev/null || { echo "run $i $path: the program ended before its map showed:"; cat "$r/out"; exit 1; }
      import -window "$w" "$r/s.png" 2>/dev/null && c=$(convert "$r/s.png" -format %k info: 2>/dev/null)
    done
    t1=$(ms)
    sleep 2
    a=$(awk '{print $14 + $15}' /proc/$p/stat); sa=$(switches $p)
    sleep 10
    b=$(awk '{print $14 + $15}' /proc/$p/stat); sb=$(switches $p)
    rss=$(awk '/^VmRSS/{r=$2} /^VmHWM/{h=$2} END{printf "%.0f MiB (peak %.0f MiB)", r/1024, h/1024}' /proc/$p/status)
    import -window "$w" "$r/end.png" 2>/dev/null  # the window as it stands
    cpu=$(echo "$a $b $hz" | awk '{printf "%.2f", ($2 - $1) * 100 / $3 / 10}')
    aims="aim start <= $aim_start ms: $(holds $(( t1 - t0 )) $aim_start)"
    [ "$rate" = 10 ] && aims="$aims; aim CPU at 10 Hz <= 1.5 %: $(holds "$cpu" 1.5)"
    echo "run $i $path: start to the painted map $(( t1 - t0 )) ms; CPU $cpu %;" \
      "wakes $(echo "$sa $sb" | awk '{printf "%.0f/s voluntary, %.0f/s involuntary", ($3 - $1) / 10, ($4 - $2) / 10}');" \
      "resident $rss (load $(cut -d' ' -f1 /proc/loadavg)); $aims"
    kill -TERM $p; wait $p
  done
  # Without a receiver both paths show the same start: the same pixels (with one
  # the view follows the flight, and no two pictures are of the same moment).
  if [ -z "$pty" ]; then
    diff=$(compare -metric AE "$d/$i-plain/end.png" "$d/$i-accelerated/end.png" null: 2>&1)
    echo "run $i: the two paths' pictures differ in ${diff} pixels"
  fi
  i=$((i + 1))
done
