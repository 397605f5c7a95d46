#!/usr/bin/env bash
# Sentences per second of the NMEA library (bench_nmea) against gpsdecode (Debian
# gpsd-clients) on the same bytes: every receiver capture of ../shared/testdata/gpsd
# without its '#' annotation lines, concatenated and repeated so that gpsdecode runs
# long enough to time. gpsdecode is timed by its CPU time (user + system) and by
# the wall clock (it pauses while reading its input, so the wall time is longer).
# Then both through a pseudo-terminal, and the line-to-fix latency of ours.
#
# Usage: bench/nmea_gpsdecode.sh [build dir with bench_nmea] (default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
captures=../shared/testdata/gpsd
command -v gpsdecode > /dev/null || { echo "gpsdecode (gpsd-clients) not installed"; exit 0; }
[ -d "$captures" ] || { echo "$captures not found"; exit 0; }
[ -x "$build/bench/bench_nmea" ] || { echo "build bench_nmea first: cmake --build $build --target bench_nmea"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for f in "$captures"/*.log; do grep -av '^#' "$f" || true; done > "$work/once.nmea"
for _ in $(seq 50); do cat "$work/once.nmea"; done > "$work/all.nmea"
lines=$(wc -l < "$work/all.nmea")

# Best of three runs of gpsdecode.
best_cpu=999999 best_wall=999999
for _ in 1 2 3; do
  read -r wall user sys < <( { TIMEFORMAT='%R %U %S'; time gpsdecode < "$work/all.nmea" > /dev/null; } 2>&1 )
  cpu=$(echo "$user + $sys" | bc -l)
  best_cpu=$(echo "if ($cpu < $best_cpu) $cpu else $best_cpu" | bc -l)
  best_wall=$(echo "if ($wall < $best_wall) $wall else $best_wall" | bc -l)
done

ours=$("$build/bench/bench_nmea" "$work/once.nmea" --benchmark_filter=Fijos --benchmark_repetitions=3 --benchmark_format=json 2> /dev/null |
  python3 -c 'import json,sys; print(max(b["items_per_second"] for b in json.load(sys.stdin)["benchmarks"] if b.get("run_type")=="iteration"))')

ref_cpu=$(echo "$lines / $best_cpu" | bc -l)
ref_wall=$(echo "$lines / $best_wall" | bc -l)
printf "lines per run: %d (50 x every capture)\n" "$lines"
printf "gpsdecode: %12.0f sentences/s by CPU time, %12.0f by wall clock\n" "$ref_cpu" "$ref_wall"
printf "ours:      %12.0f sentences/s\n" "$ours"
printf "ratio ours / gpsdecode: %.1f (CPU time), %.1f (wall clock)\n" "$(echo "$ours / $ref_cpu" | bc -l)" \
  "$(echo "$ours / $ref_wall" | bc -l)"

# Through a pseudo-terminal: gpsdecode reading the slave side while the bytes are
# written to the master as fast as it takes them, against the protocol's real-time
# read on a pseudo-terminal (BM_NMEA_Pty, which also reports the line-to-fix latency).
pty_ref=$(python3 - "$work/all.nmea" <<'PY'
import fcntl, os, pty, struct, subprocess, sys, termios, time, tty
data = open(sys.argv[1], 'rb').read()
master, slave = pty.openpty()
tty.setraw(slave)
start = time.time()
proc = subprocess.Popen(['gpsdecode'], stdin=slave, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
os.close(slave)
view = memoryview(data)
while view:
    view = view[os.write(master, view[:4096]):]
while struct.unpack('i', fcntl.ioctl(master, termios.TIOCOUTQ, b'\0\0\0\0'))[0] > 0:
    time.sleep(0.005)
elapsed = time.time() - start
proc.terminate()
proc.wait()
print(data.count(b'\n') / elapsed)
PY
)
ours_pty=$("$build/bench/bench_nmea" "$work/once.nmea" --benchmark_filter='Pty|Latencia' --benchmark_format=json 2> /dev/null |
  python3 -c 'import json,sys
b = json.load(sys.stdin)["benchmarks"]
pty = [x for x in b if x["name"].startswith("BM_NMEA_Pty")][0]
lat = [x for x in b if x["name"].startswith("BM_NMEA_Latencia")][0]
print(pty["items_per_second"], lat["median_us"], lat["p99_us"])')
read -r ours_pty_rate median_us p99_us <<< "$ours_pty"
printf "through a pseudo-terminal: gpsdecode %12.0f sentences/s, ours %12.0f; ratio %.1f\n" "$pty_ref" \
  "$ours_pty_rate" "$(echo "$ours_pty_rate / $pty_ref" | bc -l)"
printf "last byte of a GGA to the fix: median %.0f us, 99th percentile %.0f us\n" "$median_us" "$p99_us"
