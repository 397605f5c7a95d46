#!/usr/bin/env python3
"""A scripted Garmin receiver on a pseudo-terminal, written from the link and record
tables of the Garmin serial protocol (not from any program that speaks it).

Usage: garmin_device.py CONFIG.json

Prints "<slave path> <pid>" on its first line, then serves the receiver described by
the configuration until it is sent SIGTERM. What a host uploads is written, record by
record, to the configuration's "store" file as lines (see Device.save). Every packet received is logged
on standard error.

Configuration (JSON): product, version, description, extra (texts after the
description), ext_product (text of packet 248, or null), caps ("L001 A010 A100 D108
..."), serial, waypoints [{name, lat, lon, alt, cmt, sym}], routes [{name, waypoints}],
tracks [{name, color, points [{lat, lon (null: no fix), alt, time, new_seg}]}], laps [{start,
calories}], position {lat, lon}, date [y, m, d, h, mi, s], pvt [{lat, lon, alt, msl,
tow, days, leap, ve, vn, fix}], echo (a loop-back cable), nak_track_point (refuse the
first try of that track point index), garbage_track (an unknown packet among the
track packets), quiet_after_waypoints (takes that many uploaded waypoints, then hears
nothing, acknowledgements included, until a host asks for the product again: a link
that hung midway and a host that connects anew), pace_baud (write at that line rate),
store.
"""
import json
import math
import os
import select
import signal
import struct
import sys
import time
import tty

DLE, ETX = 0x10, 0x03
ACK, NAK = 6, 21
GARMIN_EPOCH = 631065600
SEMI = 2.0 ** 31 / 180.0


# ---------------------------------------------------------------- link

def frame(pid, data=b"", checksum_error=0):
    body = bytes([pid & 0xFF, len(data)]) + bytes(data)
    body += bytes([(-sum(body) + checksum_error) & 0xFF])
    out = bytearray([DLE])
    for b in body:
        out.append(b)
        if b == DLE:
            out.append(DLE)
    out += bytes([DLE, ETX])
    return bytes(out)


class Link:
    def __init__(self, fd, pace_baud):
        self.fd = fd
        self.buf = bytearray()
        self.pending = []
        self.pace = pace_baud

    def write(self, raw):
        if self.pace:
            for i in range(0, len(raw), 64):
                chunk = raw[i:i + 64]
                os.write(self.fd, chunk)
                time.sleep(len(chunk) * 10.0 / self.pace)
        else:
            os.write(self.fd, raw)

    def send(self, pid, data=b""):
        sys.stderr.write("device: sent %d\n" % pid)
        self.write(frame(pid, data))

    def _fill(self, timeout):
        r, _, _ = select.select([self.fd], [], [], timeout)
        if not r:
            return False
        try:
            chunk = os.read(self.fd, 4096)
        except OSError:
            time.sleep(0.02)  # no host has the port open
            return False
        self.buf += chunk
        return True

    def _parse(self):
        """One packet out of the buffer: (pid, data, raw) or None. Bad frames are dropped."""
        while True:
            start = self.buf.find(bytes([DLE]))
            if start < 0:
                self.buf.clear()
                return None
            del self.buf[:start]
            body = bytearray()
            i = 1
            while i < len(self.buf):
                b = self.buf[i]
                if b == DLE:
                    if i + 1 >= len(self.buf):
                        return None
                    nxt = self.buf[i + 1]
                    if nxt == DLE:
                        body.append(DLE)
                        i += 2
                        continue
                    if nxt == ETX:
                        raw = bytes(self.buf[:i + 2])
                        del self.buf[:i + 2]
                        if len(body) >= 3 and body[1] == len(body) - 3 and sum(body) & 0xFF == 0:
                            return body[0], bytes(body[2:-1]), raw
                        sys.stderr.write("device: bad frame %s\n" % raw.hex())
                        break
                    del self.buf[:i]  # a lone DLE starts the next frame
                    break
                body.append(b)
                i += 1
            else:
                return None

    def receive(self, timeout):
        if self.pending:
            return self.pending.pop(0)
        end = time.time() + timeout
        while True:
            p = self._parse()
            if p:
                sys.stderr.write("device: got %d %s\n" % (p[0], p[1].hex()))
                return p
            left = end - time.time()
            if left <= 0:
                return None
            self._fill(left)

    def send_wait(self, pid, data=b"", timeout=0.4):
        """Sends and waits for the host's acknowledgement: any ACK counts, a NAK
        asks for the packet again; another packet ends the wait and stays pending."""
        for _ in range(4):
            self.send(pid, data)
            p = self.receive(timeout)
            if p is None:
                return False
            if p[0] == ACK:
                return True
            if p[0] != NAK:
                self.pending.append(p)
                return False
        return False


# ---------------------------------------------------------------- records

def pos(lat, lon):
    if lat is None or lon is None:  # no fix: the void position
        return struct.pack("<ii", 0x7FFFFFFF, 0x7FFFFFFF)
    return struct.pack("<ii", int(round(lat * SEMI)), int(round(lon * SEMI)))


def unpos(b):
    lat, lon = struct.unpack("<ii", b)
    return lat / SEMI, lon / SEMI


def gtime(t):
    return max(0, int(t) - GARMIN_EPOCH)


def fixed(text, n):
    return text.upper().encode("latin-1")[:n].ljust(n, b" ")


def wpt_record(d, w):
    name = w["name"].encode("latin-1")
    cmt = w.get("cmt", "").encode("latin-1")
    alt = w.get("alt", 1.0e25)
    if d == 100:
        return fixed(w["name"], 6) + pos(w["lat"], w["lon"]) + bytes(4) + fixed(w.get("cmt", ""), 40)
    if d == 108:
        r = bytes([0, 255, 0, 0x60]) + struct.pack("<h", w.get("sym", 18)) + bytes(18)
        r += pos(w["lat"], w["lon"]) + struct.pack("<fff", alt, 1.0e25, 0.0) + b"  " + b"  "
        return r + name + b"\0" + cmt + b"\0" + b"\0\0"
    if d == 109:
        r = bytes([1, 0, 0x1F, 0x70]) + struct.pack("<h", w.get("sym", 18)) + bytes(18)
        r += pos(w["lat"], w["lon"]) + struct.pack("<fff", alt, w.get("depth", 1.0e25), 0.0) + b"    "
        r += struct.pack("<I", 0xFFFFFFFF)
        return r + name + b"\0" + cmt + b"\0" + b"\0\0"
    raise ValueError("waypoint D%d" % d)


def wpt_decode(d, b):
    if d == 100:
        lat, lon = unpos(b[6:14])
        return {"name": b[0:6].decode("latin-1").strip(), "lat": lat, "lon": lon,
                "cmt": b[18:58].decode("latin-1").strip()}
    if d in (108, 109):
        fixed_len = 48 if d == 108 else 52
        lat, lon = unpos(b[24:32])
        alt, depth = struct.unpack("<ff", b[32:40])
        texts = b[fixed_len:].split(b"\0")
        return {"name": texts[0].decode("latin-1"), "cmt": texts[1].decode("latin-1") if len(texts) > 1 else "",
                "lat": lat, "lon": lon, "alt": alt, "depth": depth, "sym": struct.unpack("<h", b[4:6])[0]}
    raise ValueError("waypoint D%d" % d)


def route_header(d, r, number):
    if d == 201:
        return bytes([number]) + fixed(r["name"], 20)
    if d == 202:
        return r["name"].encode("latin-1") + b"\0"
    raise ValueError("route D%d" % d)


def route_link():
    return struct.pack("<h", 3) + bytes(18) + b"\0"


def trk_header(d, t, number):
    if d == 310:
        return bytes([1, t.get("color", 255)]) + t["name"].encode("latin-1") + b"\0"
    if d == 311:
        return struct.pack("<H", number)
    raise ValueError("track header D%d" % d)


def trk_point(d, p):
    new = 1 if p.get("new_seg") else 0
    if d == 300:
        return pos(p["lat"], p["lon"]) + struct.pack("<I", gtime(p["time"])) + bytes([new])
    if d == 301:
        return (pos(p["lat"], p["lon"]) + struct.pack("<Iff", gtime(p["time"]), p.get("alt", 1.0e25), 1.0e25)
                + bytes([new]))
    if d == 304:
        return (pos(p["lat"], p["lon"]) + struct.pack("<Iff", gtime(p["time"]), p.get("alt", 1.0e25),
                                                      p.get("dist", 1.0e25)) + bytes([0, 255, new, 0]))
    raise ValueError("track point D%d" % d)


def trk_point_decode(d, b):
    lat, lon = unpos(b[0:8])
    r = {"lat": lat, "lon": lon, "time": struct.unpack("<I", b[8:12])[0]}
    if d == 300:
        r["new_seg"] = b[12]
    else:
        r["alt"] = struct.unpack("<f", b[12:16])[0]
        r["new_seg"] = b[20] if d == 301 else b[22] if d == 304 else b[17]
    return r


def lap_record(lap, index):
    r = struct.pack("<HHIIff", index, 0, gtime(lap["start"]), lap.get("duration", 0), 0.0, 0.0)
    r += pos(0, 0) + pos(0, 0) + struct.pack("<H", lap.get("calories", 0)) + bytes(10)
    return r


def pvt_record(v):
    return struct.pack("<ffffhdddffffhi", v.get("alt", 0.0), v.get("epe", 3.0), 2.0, 2.5, v.get("fix", 3),
                       v["tow"], math.radians(v["lat"]), math.radians(v["lon"]), v.get("ve", 0.0),
                       v.get("vn", 0.0), 0.0, v.get("msl", 0.0), v.get("leap", 18), v["days"])


def sat_record(sats):
    r = b""
    for i in range(12):
        if i < len(sats):
            s = sats[i]
            r += struct.pack("<BHBHB", s["prn"], s["snr"], s["elev"], s["azim"], s.get("status", 4))
        else:
            r += struct.pack("<BHBHB", 255, 0, 0, 0, 0)
    return r


# ---------------------------------------------------------------- the receiver

class Device:
    def __init__(self, cfg, link):
        self.cfg = cfg
        self.link = link
        self.caps = [(c[0], int(c[1:])) for c in cfg.get("caps", "").split()]
        self.store = {"waypoints": [], "routes": [], "tracks": [], "counts": [], "complete": [], "dates": [],
                      "commands": [], "packets": []}
        self.streaming = False
        self.pvt_index = 0
        self.nak_done = False
        self.taken = 0  # waypoints uploaded since the last product request
        self.quiet = False

    def cap(self, prefix, default):
        """The record number listed after the application protocol with that prefix."""
        for i, (tag, n) in enumerate(self.caps):
            if tag == "A" and str(n).startswith(prefix):
                ds = [m for t, m in self.caps[i + 1:i + 3] if t == "D"]
                return ds
        return default

    def wpt_d(self):
        ds = self.cap("1", [100])
        return ds[0] if ds else 100

    def save(self):
        """The store as lines: "W name|cmt|lat|lon|alt|depth|sym" (a waypoint), "R header-hex"
        (a route) followed by its "RW ..." waypoints and "L n" (its link count), "T header-hex"
        (a track) followed by "P lat|lon|time|alt|new_seg" points, "N count", "X hex" (transfer
        complete), "D y|m|d|h|mi|s" (date set), "K n" (a command)."""
        path = self.cfg.get("store")
        if not path:
            return
        lines = []
        def w(prefix, x):
            lines.append("%s %s|%s|%.9f|%.9f|%s|%s|%s" % (prefix, x["name"], x.get("cmt", ""), x["lat"], x["lon"],
                                                        x.get("alt", ""), x.get("depth", ""), x.get("sym", "")))
        for x in self.store["waypoints"]:
            w("W", x)
        for r in self.store["routes"]:
            lines.append("R " + r["header"])
            for x in r["waypoints"]:
                w("RW", x)
            lines.append("L %d" % r["links"])
        for t in self.store["tracks"]:
            lines.append("T " + t["header"])
            for p in t["points"]:
                lines.append("P %.9f|%.9f|%d|%s|%d" % (p["lat"], p["lon"], p["time"], p.get("alt", ""), p["new_seg"]))
        lines += ["N %d" % n for n in self.store["counts"]]
        lines += ["X " + x for x in self.store["complete"]]
        lines += ["D " + "|".join(str(v) for v in d) for d in self.store["dates"]]
        lines += ["K %d" % n for n in self.store["commands"]]
        with open(path + ".tmp", "w", encoding="latin-1") as f:
            f.write("\n".join(lines) + "\n")
        os.replace(path + ".tmp", path)

    def product(self):
        data = struct.pack("<hh", self.cfg.get("product", 130), self.cfg.get("version", 300))
        data += self.cfg.get("description", "eTrex").encode("latin-1") + b"\0"
        for e in self.cfg.get("extra", []):
            data += e.encode("latin-1") + b"\0"
        self.link.send_wait(255, data)
        if self.cfg.get("ext_product"):
            self.link.send_wait(248, self.cfg["ext_product"].encode("latin-1") + b"\0")
        if self.caps:
            arr = b"".join(bytes([ord(t)]) + struct.pack("<H", n) for t, n in self.caps)
            self.link.send_wait(253, arr)

    def send_records(self, packets, command, acknowledged=True):
        """A transfer: the count, the records, complete. Where the host acknowledges
        the records, one left unacknowledged ends it; else each waits briefly."""
        if not self.link.send_wait(27, struct.pack("<h", len(packets)), 0.4 if acknowledged else 0.05) and \
                (acknowledged or self.link.pending):
            return
        for i, (pid, data) in enumerate(packets):
            if self.cfg.get("nak_track_point") == i and pid == 34 and not self.nak_done:
                self.nak_done = True
                self.link.write(frame(pid, data, checksum_error=1))
                p = self.link.receive(0.6)
                if p is None or p[0] != NAK:
                    sys.stderr.write("device: a corrupted point was not refused\n")
            if not self.link.send_wait(pid, data, 0.4 if acknowledged else 0.05) and \
                    (acknowledged or self.link.pending):
                return
        self.link.send_wait(12, struct.pack("<H", command), 0.4 if acknowledged else 0.05)

    def waypoints(self):
        d = self.wpt_d()
        self.send_records([(35, wpt_record(d, w)) for w in self.cfg.get("waypoints", [])], 7)

    def routes(self):
        ds = self.cap("2", [201, 100])
        hdr_d, wpt_d = ds[0], ds[1] if len(ds) > 1 else 100
        links = self.cap("2", [])
        packets = []
        for k, r in enumerate(self.cfg.get("routes", [])):
            packets.append((29, route_header(hdr_d, r, k)))
            for i, w in enumerate(r["waypoints"]):
                if i > 0 and ("A", 201) in self.caps:
                    packets.append((98, route_link()))
                packets.append((30, wpt_record(wpt_d, w)))
        del links
        self.send_records(packets, 4)

    def tracks(self):
        ds = self.cap("3", [300])
        if ("A", 300) in self.caps or len(ds) == 1:
            hdr_d, pt_d = None, ds[0]
        else:
            hdr_d, pt_d = ds[0], ds[1]
        packets = []
        for k, t in enumerate(self.cfg.get("tracks", [])):
            if hdr_d is not None:
                packets.append((99, trk_header(hdr_d, t, k)))
            for i, p in enumerate(t["points"]):
                packets.append((34, trk_point(pt_d, p)))
                if self.cfg.get("garbage_track") == i and k == 0:
                    packets.append((77, b"\1\2"))
        self.send_records(packets, 6)

    def laps(self):
        laps = self.cfg.get("laps", [])
        self.send_records([(149, lap_record(l, i)) for i, l in enumerate(laps)], 117, acknowledged=False)

    def command(self, n):
        self.store["commands"].append(n)
        self.save()
        if n == 7:
            self.waypoints()
        elif n == 4:
            self.routes()
        elif n == 6:
            self.tracks()
        elif n == 117:
            self.laps()
        elif n == 2:
            p = self.cfg.get("position", {"lat": 0.0, "lon": 0.0})
            self.link.send_wait(17, struct.pack("<dd", math.radians(p["lat"]), math.radians(p["lon"])))
        elif n == 5:
            y, m, d, h, mi, s = self.cfg.get("date", [2024, 5, 17, 10, 30, 15])
            self.link.send_wait(14, struct.pack("<BBHHBB", m, d, y, h, mi, s))
        elif n == 14:
            self.link.send_wait(38, struct.pack("<I", self.cfg.get("serial", 3456789012)))
        elif n == 49:
            self.streaming = True
        elif n == 50:
            self.streaming = False

    def stream(self):
        pvts = self.cfg.get("pvt", [])
        if not pvts:
            return
        v = pvts[self.pvt_index % len(pvts)]
        self.pvt_index += 1
        if v.get("sats"):
            self.link.send(114, sat_record(v["sats"]))
        self.link.send(51, pvt_record(v))

    def upload(self, pid, data):
        wpt_d = self.wpt_d()
        if pid in (35, 43):
            self.store["waypoints"].append(wpt_decode(wpt_d, data))
        elif pid == 29:
            self.store["routes"].append({"header": data.hex(), "waypoints": [], "links": 0})
        elif pid in (30, 39):
            ds = self.cap("2", [201, 100])
            if self.store["routes"]:
                self.store["routes"][-1]["waypoints"].append(wpt_decode(ds[1] if len(ds) > 1 else 100, data))
        elif pid == 98:
            if self.store["routes"]:
                self.store["routes"][-1]["links"] += 1
        elif pid == 99:
            self.store["tracks"].append({"header": data.hex(), "points": []})
        elif pid == 34:
            ds = self.cap("3", [300])
            if not self.store["tracks"]:
                self.store["tracks"].append({"header": "", "points": []})
            self.store["tracks"][-1]["points"].append(trk_point_decode(ds[-1], data))
        elif pid == 27:
            self.store["counts"].append(struct.unpack("<h", data[:2])[0])
        elif pid == 12:
            self.store["complete"].append(data.hex())
        elif pid == 14:
            m, d, y, h, mi, s = struct.unpack("<BBHHBB", data[:8])
            self.store["dates"].append([y, m, d, h, mi, s])
        self.save()

    def run(self):
        while True:
            p = self.link.receive(0.2 if self.streaming else 1.0)
            if p is None:
                if self.streaming and not self.quiet:
                    self.stream()
                continue
            pid, data, raw = p
            self.store["packets"].append(pid)
            if self.cfg.get("echo"):
                self.link.write(raw)
                continue
            if pid in (ACK, NAK):
                continue
            if pid == 254:
                self.taken, self.quiet = 0, False
            elif pid in (35, 43) and self.taken == self.cfg.get("quiet_after_waypoints", -1):
                self.quiet = True
            if self.quiet:
                continue
            if pid in (35, 43):
                self.taken += 1
            if pid not in (10, 254):
                self.upload(pid, data)  # stored before the host hears it was taken
            self.link.send(ACK, struct.pack("<H", pid))
            if pid == 254:
                self.product()
            elif pid == 10 and len(data) >= 2:
                self.command(struct.unpack("<H", data[:2])[0])
            if self.streaming:
                self.stream()


def main():
    with open(sys.argv[1]) as f:
        cfg = json.load(f)
    master, slave = os.openpty()
    tty.setraw(slave)
    path = os.ttyname(slave)
    os.close(slave)
    device = Device(cfg, Link(master, cfg.get("pace_baud", 0)))

    def stop(*_):
        device.save()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    print(path, os.getpid(), flush=True)
    device.run()


if __name__ == "__main__":
    main()
