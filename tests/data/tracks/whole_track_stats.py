#!/usr/bin/env python3
"""Whole-track figures of an IGC flight, computed apart from the program.

Reads the B records of the file (barometric altitude, as the program shows it with
both altitudes known and the default setting), joins every fix to the one before,
and prints, one "name value" per line:
  climb, sink       highest and lowest vertical speed over the neighbours of each
                    fix (m/s; 0 when none is above, respectively below, 0)
  alt_max, alt_min  highest and lowest altitude, whole metres (truncated)
  mean_all          length over duration (m/s)
  mean_moving       length over duration less the stopped time (the fixes whose
                    speed over their neighbours is below 1 m/s)
  glide I H         glide ratio at fix I over H fixes either side
Distances are great-circle arcs on a sphere of radius 6,371,000 m (haversine).
"""
import math
import sys

R = 6371000.0


def fixes(path):
    out = []
    day = 0
    last = None
    with open(path, "rb") as f:
        for raw in f:
            line = raw.decode("latin-1").rstrip("\r\n")
            if not line.startswith("B") or len(line) < 35:
                continue
            s = int(line[1:3]) * 3600 + int(line[3:5]) * 60 + int(line[5:7])
            if last is not None and s + day < last - 43200:
                day += 86400  # the clock ran past midnight
            t = s + day
            last = t
            lat = int(line[7:9]) + int(line[9:14]) / 60000.0
            if line[14] == "S":
                lat = -lat
            lon = int(line[15:18]) + int(line[18:23]) / 60000.0
            if line[23] == "W":
                lon = -lon
            out.append((t, lat, lon, float(int(line[25:30]))))
    return out


def arc(a, b):
    p1, p2 = math.radians(a[1]), math.radians(b[1])
    dl = math.radians(b[2] - a[2])
    h = math.sin((p2 - p1) / 2) ** 2 + math.cos(p1) * math.cos(p2) * math.sin(dl / 2) ** 2
    return 2 * R * math.asin(math.sqrt(min(1.0, h)))


def main():
    f = fixes(sys.argv[1])
    n = len(f)
    cum = [0.0] * n
    for k in range(1, n):
        cum[k] = cum[k - 1] + arc(f[k - 1], f[k])

    def speed(i, h):
        a, b = max(0, min(i - h, n - 1)), max(0, min(i + h, n - 1))
        if a == b:
            return 0.0
        dt = f[b][0] - f[a][0]
        if dt < 0.001:
            return 0.0
        v = (cum[b] - cum[a]) / dt
        return 0.0 if v > 1000 else v

    def vario(i, h):
        hi = i + h if 0 <= i + h < n else i
        lo = i - h
        if lo < 0 or lo >= n:
            return 0.0
        dt = f[hi][0] - f[lo][0]
        if abs(dt) < 0.001:
            return 0.0
        return (f[hi][3] - f[lo][3]) / dt

    climb = max([0.0] + [vario(k, 1) for k in range(1, n)])
    sink = min([0.0] + [vario(k, 1) for k in range(1, n)])
    alts = [x[3] for x in f if x[3] >= 0]
    stopped = sum(f[k][0] - f[k - 1][0] for k in range(1, n) if speed(k, 1) < 1.0)
    duration = f[-1][0] - f[0][0]
    print("climb %.9f" % climb)
    print("sink %.9f" % sink)
    print("alt_max %d" % int(max(alts)))
    print("alt_min %d" % int(min(alts)))
    print("mean_all %.9f" % (cum[-1] / duration))
    print("mean_moving %.9f" % (cum[-1] / (duration - stopped)))
    for i, h in ((100, 5), (1000, 10), (2500, 3), (4000, 20), (5000, 1)):
        v, w = speed(i, h), vario(i, h)
        g = 0.0 if abs(w) < 0.01 or v < 0.5 else v / -w
        print("glide %d %d %.9f" % (i, h, g))


if __name__ == "__main__":
    main()
