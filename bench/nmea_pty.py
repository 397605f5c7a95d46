#!/usr/bin/env python3
"""A GPS receiver on a pseudo-terminal, for the window benchmark.

Makes a pseudo-terminal, writes its device name and a newline to stdout, then
writes the sentence cycles of an NMEA file (the sentences of one time of day
make a cycle) as a receiver giving RATE fixes a second would: the flight in
real time, each fix dated 1/RATE s after the one before, at the position
between the file's two cycles around it (a flight log has a point a second or
fewer), dated today and marked as a 3D fix (gpsbabel writes a flight log's
points as no fix, its logger having recorded none), for ever (the file starts
again at its end) or until killed:

    bench/nmea_pty.py FLIGHT.nmea [RATE]

FLIGHT.nmea as gpsbabel writes it from a flight log:
    gpsbabel -i igc -f flight.igc -o nmea -F FLIGHT.nmea
"""
import datetime
import os
import sys
import time


def checksum(body):
    c = 0
    for ch in body.encode("ascii"):
        c ^= ch
    return "%02X" % c


def dated(sentence, ddmmyy):
    """The sentence dated today (RMC) and with a fix (RMC, GGA), its checksum again."""
    body = sentence[1:].split("*")[0]
    fields = body.split(",")
    if fields[0].endswith("RMC") and len(fields) > 9:
        fields[2] = "A"
        fields[9] = ddmmyy
    if fields[0].endswith("GGA") and len(fields) > 8 and fields[6] == "0":
        fields[6:9] = ["1", "08", "1.0"]
    body = ",".join(fields)
    return "$%s*%s\r\n" % (body, checksum(body))


def seconds(hhmmss):
    return int(hhmmss[0:2]) * 3600 + int(hhmmss[2:4]) * 60 + float(hhmmss[4:])


def degrees(value, hemisphere):
    """ddmm.mmm or dddmm.mmm and N/S/E/W as signed degrees."""
    d = int(float(value) / 100)
    x = d + (float(value) - d * 100) / 60
    return -x if hemisphere in ("S", "W") else x


def nmea_angle(x, width):
    """Signed degrees as (ddmm.mmmmm, hemisphere index 0 positive 1 negative)."""
    a = abs(x)
    d = int(a)
    m = (a - d) * 60
    return "%0*d%08.5f" % (width, d, m), 1 if x < 0 else 0


# Where each sentence keeps its time and position: time, lat, N/S, lon, E/W.
FIELDS = {"RMC": (1, 3, 4, 5, 6), "GGA": (1, 2, 3, 4, 5)}


def position(cycle):
    for s in cycle:
        f = s[1:].split("*")[0].split(",")
        k = FIELDS.get(f[0][-3:])
        if k and len(f) > k[4] and f[k[1]] and f[k[3]]:
            return degrees(f[k[1]], f[k[2]]), degrees(f[k[3]], f[k[4]])
    return None


def moved(sentence, t, lat, lon):
    """The sentence at time of day t (seconds) and the position lat, lon."""
    f = sentence[1:].split("*")[0].split(",")
    k = FIELDS.get(f[0][-3:])
    if not k or len(f) <= k[4]:
        return sentence
    c = round(t * 100) % 8640000  # hundredths of a second
    f[k[0]] = "%02d%02d%02d.%02d" % (c // 360000, c // 6000 % 60, c // 100 % 60, c % 100)
    f[k[1]], h = nmea_angle(lat, 2)
    f[k[2]] = "NS"[h]
    f[k[3]], h = nmea_angle(lon, 3)
    f[k[4]] = "EW"[h]
    return "$" + ",".join(f) + "*00"


def fixes(all_cycles, rate):
    """The fixes of a receiver at `rate` a second along the file's flight, for ever."""
    times = [seconds(c[0].split(",")[1]) for c in all_cycles]
    where = [position(c) for c in all_cycles]
    while True:
        k, j = 0, 0
        while j + 1 < len(all_cycles):
            t = times[0] + k / rate
            while j + 1 < len(all_cycles) and times[j + 1] <= t:
                j += 1
            if j + 1 >= len(all_cycles):
                break
            a, b = where[j], where[j + 1]
            span = times[j + 1] - times[j]
            if a is None or b is None or span <= 0:
                yield all_cycles[j]
            else:
                u = (t - times[j]) / span
                lat, lon = a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u
                yield [moved(s, t, lat, lon) for s in all_cycles[j]]
            k += 1


def cycles(path):
    out, time_of_day, cycle = [], None, []
    with open(path, encoding="ascii", errors="replace") as f:
        for line in f:
            line = line.strip()
            if not line.startswith("$"):
                continue
            t = line.split(",")[1] if "," in line else ""
            if cycle and t != time_of_day:
                out.append(cycle)
                cycle = []
            time_of_day = t
            cycle.append(line)
    if cycle:
        out.append(cycle)
    return out


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    rate = float(sys.argv[2]) if len(sys.argv) > 2 else 10.0
    all_cycles = cycles(sys.argv[1])
    if not all_cycles:
        sys.exit("no NMEA sentences in " + sys.argv[1])
    master, slave = os.openpty()
    print(os.ttyname(slave), flush=True)
    ddmmyy = datetime.date.today().strftime("%d%m%y")
    period = 1.0 / rate
    next_time = time.monotonic()
    for cycle in fixes(all_cycles, rate):
        data = "".join(dated(s, ddmmyy) for s in cycle).encode("ascii")
        try:
            os.write(master, data)
        except BlockingIOError:
            pass
        next_time += period
        time.sleep(max(0.0, next_time - time.monotonic()))


if __name__ == "__main__":
    main()
