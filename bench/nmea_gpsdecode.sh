#!/usr/bin/env bash
# Sentences per second of the NMEA library (bench_nmea) against gpsdecode (Debian
# gpsd-clients) on the same bytes: every NMEA text capture of tests/testdata/gpsd
# without its '#' annotation lines, concatenated and repeated so that gpsdecode runs
# long enough to time. gpsdecode is timed by its CPU time (user + system) and by
# the wall clock (it pauses while reading its input, so the wall time is longer).
# Then both through a pseudo-terminal, and the line-to-fix latency of ours.
#
# Before timing, each capture's fixes are compared (bench_nmea --fixes against
# gpsdecode's TPV reports with a time and a position): a fix of gpsdecode is
# matched with ours at the same time of day (within 10 ms: the two round the
# hundredths differently; one fix a time of day in a row on both sides), and
# every matched position must agree within 1e-7 degree (both parse the same
# digits of minutes); at least 85 % of gpsdecode's fixes must find ours. The
# counts are printed per capture. They differ: gpsdecode also reports the GLL
# fixes between the GGA and RMC of a receiver (the real-time rules take GLL only
# while no GGA or RMC comes), gives no time to fixes of a capture without a date
# (GLL alone), and reports a few fixes of two captures (foretrex-201,
# humminbird-M37) that ours has not (not traced). Captures that are not NMEA text (fewer than 90 % of their lines start
# with '$': binary records that gpsdecode decodes and our NMEA reader does not
# take) are left out of the comparison and of the timed bytes, so both sides
# time the same sentences. When the fixes differ the script exits with 1.
#
# Usage: bench/nmea_gpsdecode.sh [build dir with bench_nmea] (default build/bench)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build/bench}
captures=tests/testdata/gpsd
command -v gpsdecode > /dev/null || { echo "gpsdecode (gpsd-clients) not installed"; exit 0; }
[ -d "$captures" ] || { echo "$captures not found"; exit 0; }
[ -x "$build/bench/bench_nmea" ] || { echo "build bench_nmea first: cmake --build $build --target bench_nmea"; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
python3 - "$build/bench/bench_nmea" "$captures" "$work/once.nmea" <<'PY' || exit 1
import glob, json, os, subprocess, sys
bench, captures, todo = sys.argv[1], sys.argv[2], sys.argv[3]
TOL_DEG, TOL_MS, MATCHED = 1e-7, 10, 0.85
todas = open(todo, "wb")
n_ref = n_matched = 0
worst = 0.0
worst_at = ""
for path in sorted(glob.glob(captures + "/*.log")):
    lines = [l for l in open(path, "rb").read().splitlines(True) if not l.startswith(b"#")]
    name = os.path.basename(path)
    if sum(l.startswith(b"$") for l in lines) < 0.9 * max(1, len(lines)):
        print("%-22s not NMEA text: left out" % name)
        continue
    data = b"".join(lines)
    todas.write(data)
    one = todo + ".one"
    open(one, "wb").write(data)
    ours = []
    for l in subprocess.run([bench, one, "--fixes"], capture_output=True).stdout.decode().split("\n"):
        a = l.split()
        if len(a) == 3:
            ours.append((int(a[0]), float(a[1]), float(a[2])))
    ref = []
    for l in subprocess.run(["gpsdecode"], input=data, capture_output=True).stdout.decode(errors="replace").split("\n"):
        if '"class":"TPV"' not in l:
            continue
        j = json.loads(l)
        t = j.get("time")
        if t is None or "lat" not in j:
            continue
        r = (round(((int(t[11:13]) * 60 + int(t[14:16])) * 60 + float(t[17:-1])) * 1000), j["lat"], j["lon"])
        if ref and ref[-1][0] == r[0]:
            ref[-1] = r
        else:
            ref.append(r)
    # In order: each of gpsdecode's fixes against ours at its time, looking no
    # further than that time (a receiver's clock may go back in a capture).
    k = matched = 0
    for t, lat, lon in ref:
        m = None
        for i in range(k, len(ours)):
            if abs(ours[i][0] - t) <= TOL_MS:
                m = i
            if m is not None or ours[i][0] > t + TOL_MS:
                break
        if m is None:
            continue
        k = m + 1
        matched += 1
        d = max(abs(ours[m][1] - lat), abs(ours[m][2] - lon))
        if not d <= worst:
            worst, worst_at = d, "%s at %d ms" % (name, t)
    print("%-22s fixes: ours %4d, gpsdecode %4d, %4d of its at the same time as ours" % (name, len(ours), len(ref), matched))
    n_ref += len(ref)
    n_matched += matched
todas.close()
ok = worst <= TOL_DEG and n_matched >= MATCHED * n_ref
print("%d of gpsdecode's %d fixes found in ours (at least %.0f %%); largest position difference %.3g degree (%s), tolerance %.0e%s"
      % (n_matched, n_ref, 100 * MATCHED, worst, worst_at or "-", TOL_DEG, "" if ok else ": the fixes differ, not timed"))
sys.exit(0 if ok else 1)
PY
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
printf "lines per run: %d (50 x every NMEA text capture)\n" "$lines"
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
