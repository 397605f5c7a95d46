#!/usr/bin/env python3
"""A GPS receiver on a pseudo-terminal, for the window benchmark.

Makes a pseudo-terminal, writes its device name and a newline to stdout, then
writes the sentence cycles of an NMEA file (the sentences of one time of day
make a cycle) at RATE cycles a second, dated today and marked as a 3D fix
(gpsbabel writes a flight log's points as no fix, its logger having recorded
none), for ever (the file starts again at its end) or until killed:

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
    i = 0
    while True:
        data = "".join(dated(s, ddmmyy) for s in all_cycles[i % len(all_cycles)]).encode("ascii")
        try:
            os.write(master, data)
        except BlockingIOError:
            pass
        i += 1
        next_time += period
        time.sleep(max(0.0, next_time - time.monotonic()))


if __name__ == "__main__":
    main()
