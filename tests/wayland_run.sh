#!/bin/sh
# Runs the program on a Wayland desktop of its own (a kiosk compositor nested in a
# private Xvfb, which gives it a seat and a screen to read back): waits for the
# start report's last line, then for the compositor's screen to show the
# program's picture (more than 200 colours), ends it with SIGTERM and prints
# what it printed, whether the picture showed, and its exit code.
#   wayland_run.sh PROGRAM SCRATCH_FOLDER
prog=$1 d=$2
mkdir -p "$d/wayland"; chmod 700 "$d/wayland"
x=; w=; p=
trap 'kill $p $w $x 2>/dev/null' EXIT
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
Xvfb -displayfd 3 -screen 0 800x760x24 -nolisten tcp -noreset 3>"$d/xdisplay" >/dev/null 2>&1 & x=$!
i=0; while [ ! -s "$d/xdisplay" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
xd=:$(cat "$d/xdisplay")
env -u WAYLAND_DISPLAY DISPLAY=$xd XDG_RUNTIME_DIR="$d/wayland" weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so \
  --width=800 --height=760 --socket=wayland-t --idle-time=0 --no-config >"$d/weston.log" 2>&1 & w=$!
i=0; while [ ! -S "$d/wayland/wayland-t" ] && [ $i -lt 100 ]; do sleep 0.1; i=$((i + 1)); done
env -u DISPLAY WAYLAND_DISPLAY="$d/wayland/wayland-t" SDL_VIDEODRIVER=wayland "$prog" >"$d/out" 2>&1 & p=$!
i=0
while [ $i -lt 300 ] && kill -0 $p 2>/dev/null && ! grep -q "^  Temporary files:" "$d/out"; do
  sleep 0.1; i=$((i + 1))
done
shown="no picture"; i=0
while [ $i -lt 50 ] && kill -0 $p 2>/dev/null; do
  c=$(import -display "$xd" -window root "$d/screen.png" 2>/dev/null && convert "$d/screen.png" -format %k info: 2>/dev/null)
  if [ "${c:-0}" -gt 200 ]; then shown="picture shown"; break; fi
  sleep 0.1; i=$((i + 1))
done
kill -TERM $p 2>/dev/null
wait $p; s=$?; p=
cat "$d/out"; echo "$shown"; echo "exit $s"
