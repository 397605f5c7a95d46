#!/usr/bin/env python3
"""Scripted HTTP(S) server for the HTTP client tests; loopback only.

Prints "PORT <n>" once it listens. Routes:
  /len/<n>          n pattern bytes with Content-Length
  /close/<n>        n pattern bytes, no length, ends by closing
  /chunked/<n>      n pattern bytes in chunked coding
  /status/<code>    that status with a small error page
  /slow/<n>         n bytes with Content-Length, 4 KiB every 20 ms
  /stall            headers and 10 bytes, then silence
  /empty            200 with an empty body
  /disposition?name=<name>   Content-Disposition with that file name
  /redirect?to=<url>         302 to the url
  /auth             401 unless an Authorization header came, else 200 "welcome"
  /huge/<n>         n pattern bytes with Content-Length, sent as fast as taken
  /hugechunked      chunks of 1 MiB without end
  /rawchunked?body=<b>  a chunked answer whose coded body is b as it stands
  /bigheader/<n>    about n bytes of header lines before a body "ok"
  /slowheader/<k>   k header lines, one every 100 ms, then a body "ok"
  /file/<name>      the bytes of that file of the --root folder (base names only)
  POST /post        echoes "got:" + body
"""
import argparse
import http.server
import os
import socketserver
import ssl
import sys
import time
import urllib.parse


def pattern(n):
    # Every byte value, zero included.
    return bytes((i * 7 + i // 256) & 0xFF for i in range(n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send_body(self, body, status=200, headers=()):
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Length", str(len(body)))
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        query = urllib.parse.parse_qs(url.query)
        try:
            if parts[0] == "len":
                self.send_body(pattern(int(parts[1])))
            elif parts[0] == "close":
                self.send_response(200)
                self.send_header("Content-Type", "text/plain")
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(pattern(int(parts[1])))
                self.close_connection = True
            elif parts[0] == "chunked":
                body = pattern(int(parts[1]))
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                for i in range(0, len(body), 1000):
                    piece = body[i:i + 1000]
                    self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
                self.wfile.write(b"0\r\n\r\n")
            elif parts[0] == "status":
                self.send_body(b"<html>error page</html>", int(parts[1]))
            elif parts[0] == "slow":
                n = int(parts[1])
                self.send_response(200)
                self.send_header("Content-Length", str(n))
                self.end_headers()
                body = pattern(n)
                for i in range(0, n, 4096):
                    self.wfile.write(body[i:i + 4096])
                    self.wfile.flush()
                    time.sleep(0.02)
            elif parts[0] == "stall":
                self.send_response(200)
                self.send_header("Content-Length", "1000")
                self.end_headers()
                self.wfile.write(b"0123456789")
                self.wfile.flush()
                time.sleep(8)
            elif parts[0] == "huge":
                n = int(parts[1])
                self.send_response(200)
                self.send_header("Content-Length", str(n))
                self.end_headers()
                block = pattern(1 << 20)
                while n > 0:
                    self.wfile.write(block[:min(n, len(block))])
                    n -= len(block)
            elif parts[0] == "hugechunked":
                self.send_response(200)
                self.send_header("Transfer-Encoding", "chunked")
                self.end_headers()
                block = pattern(1 << 20)
                while True:
                    self.wfile.write(b"%x\r\n" % len(block) + block + b"\r\n")
            elif parts[0] == "rawchunked":
                self.wfile.write(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n")
                self.wfile.write(query["body"][0].encode("latin-1"))
                self.close_connection = True
            elif parts[0] == "bigheader":
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n")
                line = b"X-Filler: " + b"f" * 1000 + b"\r\n"
                for _ in range(int(parts[1]) // len(line)):
                    self.wfile.write(line)
                self.wfile.write(b"\r\nok")
                self.close_connection = True
            elif parts[0] == "slowheader":
                self.wfile.write(b"HTTP/1.1 200 OK\r\nContent-Length: 2\r\n")
                for i in range(int(parts[1])):
                    self.wfile.flush()
                    time.sleep(0.1)
                    self.wfile.write(b"X-Slow-%d: yes\r\n" % i)
                self.wfile.write(b"\r\nok")
                self.close_connection = True
            elif parts[0] == "empty":
                self.send_body(b"")
            elif parts[0] == "disposition":
                name = query.get("name", [""])[0]
                self.send_body(b"data", headers=[
                    ("Content-Disposition", 'attachment; filename="%s"' % name)])
            elif parts[0] == "redirect":
                self.send_response(302)
                self.send_header("Location", query["to"][0])
                self.send_header("Content-Length", "0")
                self.end_headers()
            elif parts[0] == "file" and self.server.root and len(parts) == 2 \
                    and parts[1] not in ("", ".", ".."):
                try:
                    with open(os.path.join(self.server.root, parts[1]), "rb") as f:
                        self.send_body(f.read())
                except OSError:
                    self.send_body(b"no file", 404)
            elif parts[0] == "auth":
                if self.headers.get("Authorization"):
                    self.send_body(b"welcome")
                else:
                    self.send_body(b"who?", 401, [("WWW-Authenticate", 'Basic realm="t"')])
            else:
                self.send_body(b"no route", 404)
        except (BrokenPipeError, ConnectionResetError):
            pass

    def do_POST(self):
        n = int(self.headers.get("Content-Length", "0"))
        body = self.rfile.read(n)
        self.send_body(b"got:" + body)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def server_bind(self):
        # HTTPServer.server_bind looks up the host name of the address, which
        # waits on DNS; the tests need only the bound address and port.
        socketserver.TCPServer.server_bind(self)
        self.server_name, self.server_port = self.server_address[:2]


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--root")
    a = ap.parse_args()
    # The test program reads the first line: "PORT <n>" or "ERROR <why>".
    try:
        srv = Server(("127.0.0.1", 0), Handler)
        srv.root = a.root
        if a.cert:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(a.cert, a.key)
            srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
    except Exception as e:  # noqa: BLE001 - any failure is reported as it is
        print("ERROR %s: %s" % (type(e).__name__, e), flush=True)
        return 1
    print("PORT %d" % srv.server_address[1], flush=True)
    srv.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
