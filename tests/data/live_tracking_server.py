#!/usr/bin/env python3
"""A scripted live-tracking server for the live sender's tests; loopback only.

Prints "PORT <n>" once it listens, then serves one of two roles:

  --role mlp    the position receiver: per connection it reads one MLP frame
                (0x01, a big-endian length L, L + 2 more bytes), logs
                "FRAME <hex>", then answers by the next word of --answers
                (the last word repeats): "ack" the acknowledgement frame
                01 00 01 0A 0B 0F, "none" nothing, "garbage" a line of text,
                "badack" an acknowledgement with a wrong checksum, "splitack"
                the acknowledgement in two pieces 0.3 s apart, "holdack" the
                acknowledgement once --release-file exists; then closes.
  --role http   the login and import service: GET /loginbroad.php answers the
                --login text (or the bytes of --login-file as they are at the
                request; after --login-stall seconds; a 302 to --login-redirect when
                given), GET /importtxt.php the --import
                text (or --import-file); each
                request is logged as "GET <path and query>".

  --role script the live-tracking service: --script names a JSON file that
                maps a path ("/login.php") to its answers in order, the last
                repeating; an answer is a text, or {"body": text, "stall": s,
                "status": n} to wait s seconds first and answer with HTTP
                status n (200 unless given). A path without answers gets 404. Each
                request is logged as "GET <path and query>".

--port listens at that port (a server that comes up where the client already
looks). --cert/--key serve TLS with that certificate. --log is the file of log lines,
each flushed as written.
"""
import argparse
import http.server
import json
import os
import socket
import socketserver
import ssl
import sys
import threading
import time

ACK = bytes([0x01, 0x00, 0x01, 0x0A, 0x0B, 0x0F])


class Log:
    def __init__(self, path):
        self.lock = threading.Lock()
        self.f = open(path, "a", buffering=1)

    def write(self, text):
        with self.lock:
            self.f.write(text + "\n")
            self.f.flush()


def read_exact(conn, n):
    data = b""
    while len(data) < n:
        piece = conn.recv(n - len(data))
        if not piece:
            break
        data += piece
    return data


def serve_mlp(args, log, listener):
    answers = args.answers.split(",")
    count = 0
    while True:
        conn, _ = listener.accept()
        try:
            if args.cert:
                conn = wrap(args).wrap_socket(conn, server_side=True)
            conn.settimeout(30)
            head = read_exact(conn, 3)
            frame = head
            if len(head) == 3 and head[0] == 0x01:
                frame += read_exact(conn, ((head[1] << 8) | head[2]) + 2)
            if not frame:
                log.write("CLOSED")  # the client left without sending (a refused certificate)
                continue
            log.write("FRAME " + frame.hex())
            word = answers[min(count, len(answers) - 1)]
            count += 1
            if word == "ack":
                conn.sendall(ACK)
            elif word == "garbage":
                conn.sendall(b"HTTP/1.0 500 Internal error\r\n\r\n")
            elif word == "splitack":
                conn.sendall(ACK[:2])
                time.sleep(0.3)
                conn.sendall(ACK[2:])
                time.sleep(0.3)  # the connection stays open: the client must not wait for its end
            elif word == "holdack":
                # The acknowledgement waits until the test creates --release-file (at most 60 s).
                for _ in range(600):
                    if args.release_file and os.path.exists(args.release_file):
                        break
                    time.sleep(0.1)
                conn.sendall(ACK)
            elif word == "badack":
                conn.sendall(ACK[:4] + b"\x0c\x0f")
        except (OSError, ssl.SSLError) as e:
            log.write("ERROR " + str(e))
        finally:
            try:
                conn.close()
            except OSError:
                pass


def wrap(args):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(args.cert, args.key)
    return ctx


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        self.server.log.write("GET " + self.path)
        path = self.path.split("?")[0]
        if path == "/loginbroad.php" and self.server.args.login_redirect:
            self.send_response(302)
            self.send_header("Location", self.server.args.login_redirect)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/loginbroad.php":
            time.sleep(self.server.args.login_stall)
            body = self.server.args.login.encode()
            if self.server.args.login_file:
                with open(self.server.args.login_file, "rb") as f:
                    body = f.read()
        elif path == "/importtxt.php":
            body = self.server.args.import_answer.encode()
            if self.server.args.import_file:
                with open(self.server.args.import_file, "rb") as f:
                    body = f.read()
        else:
            self.send_error(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)


class ScriptHandler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def do_GET(self):
        srv = self.server
        srv.log.write("GET " + self.path)
        path = self.path.split("?")[0]
        with srv.lock:
            answers = srv.script.get(path)
            if answers:
                n = srv.counts.get(path, 0)
                srv.counts[path] = n + 1
                answer = answers[min(n, len(answers) - 1)]
        if not answers:
            self.send_error(404)
            return
        status = 200
        if isinstance(answer, dict):
            time.sleep(answer.get("stall", 0))
            status = answer.get("status", 200)
            answer = answer.get("body", "")
        body = answer.encode("utf-8", "surrogateescape")
        self.send_response(status)
        self.send_header("Content-Type", "text/html" if body.lstrip().startswith(b"<") else "text/plain")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            self.wfile.write(body)
        except OSError:
            pass


class HttpServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--role", choices=["mlp", "http", "script"], required=True)
    p.add_argument("--script", help="the answers per path (--role script)")
    p.add_argument("--log", required=True)
    p.add_argument("--port", type=int, default=0, help="the port to listen at (0: any free one)")
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--answers", default="ack")
    p.add_argument("--release-file", help="the file whose existence releases a held acknowledgement")
    p.add_argument("--login", default="imei=4321")
    p.add_argument("--login-file", help="a file whose bytes answer the login instead")
    p.add_argument("--login-redirect", help="the login answers a redirect (302) to this address instead")
    p.add_argument("--login-stall", type=float, default=0, help="seconds of silence before the login answer")
    p.add_argument("--import", dest="import_answer", default="OK")
    p.add_argument("--import-file", help="a file whose bytes answer the import instead")
    args = p.parse_args()
    log = Log(args.log)
    if args.role == "mlp":
        listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        listener.bind(("127.0.0.1", args.port))
        listener.listen(16)
        print("PORT %d" % listener.getsockname()[1], flush=True)
        serve_mlp(args, log, listener)
    else:
        server = HttpServer(("127.0.0.1", args.port), ScriptHandler if args.role == "script" else Handler)
        server.log = log
        if args.role == "script":
            with open(args.script, encoding="utf-8", errors="surrogateescape") as f:
                server.script = json.load(f)
            server.counts = {}
            server.lock = threading.Lock()
        server.args = args
        if args.cert:
            server.socket = wrap(args).wrap_socket(server.socket, server_side=True)
        print("PORT %d" % server.server_address[1], flush=True)
        server.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
