#!/usr/bin/env python3
"""Loopback HTTPS servers and an HTTP proxy for the web-request tests.

Usage: web_peer.py WORKDIR

Makes a throwaway certificate authority in WORKDIR (ca.pem) and three HTTPS servers on
127.0.0.1: "good" (a certificate for localhost from that authority), "wronghost" (from the
authority, for another host name) and "unknown" (for localhost, from an authority nobody
trusts); and a CONNECT proxy. Prints one JSON line with their ports, then answers commands
on standard input, one JSON line each:
  proxy open | proxy basic USER PASS | proxy offer SCHEME,SCHEME | proxy noscheme
  reply PATH STATUS HEXBODY     (the good server answers PATH so; default: /ok 200, else 404)
  reply PATH STATUS HEXBODY early   (... as soon as the headers are in, reading no body, and closes)
  trickle PATH BYTES            (the good server answers PATH 200 with BYTES bytes, one a second)
  log                            (every request seen since the last log, then forgotten)
  quit
"""
import base64
import email.parser
import email.policy
import hashlib
import http.server
import json
import os
import select
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time

lock = threading.Lock()
seen = []
proxy_mode = ["open"]
replies = {"/ok": (200, b"hello world")}
answer_early = set()
trickles = {}


def openssl(*args):
    subprocess.run(["openssl", *args], check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def make_certificates(work):
    def path(name):
        return os.path.join(work, name)

    for ca in ("ca", "rogue"):
        openssl("req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", path(ca + ".key"), "-out",
                path(ca + ".pem"), "-days", "2", "-subj", "/CN=Test " + ca)
    for name, ca, host in (("good", "ca", "localhost"), ("wronghost", "ca", "otherhost.test"),
                           ("unknown", "rogue", "localhost")):
        openssl("req", "-newkey", "rsa:2048", "-nodes", "-keyout", path(name + ".key"), "-out", path(name + ".csr"),
                "-subj", "/CN=" + host)
        with open(path(name + ".ext"), "w") as ext:
            san = "DNS:" + host + (",IP:127.0.0.1" if host == "localhost" else "")
            ext.write("subjectAltName=" + san + "\n")
        openssl("x509", "-req", "-in", path(name + ".csr"), "-CA", path(ca + ".pem"), "-CAkey", path(ca + ".key"),
                "-CAcreateserial", "-out", path(name + ".pem"), "-days", "2", "-extfile", path(name + ".ext"))


def record(entry):
    with lock:
        seen.append(entry)


class Server(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def answer(self):
        with lock:
            early = self.path.split("?")[0] in answer_early
        if early:
            return self.answer_unread()
        length = int(self.headers.get("Content-Length", "0") or 0)
        body = self.rfile.read(length) if length else b""
        entry = {"server": self.server.name, "method": self.command, "path": self.path,
                 "headers": [[k, v] for k, v in self.headers.items()], "bodylength": len(body)}
        if len(body) <= 1 << 20:
            entry["body"] = base64.b64encode(body).decode()
        if self.headers.get("Content-Type", "").startswith("multipart/"):
            entry["parts"] = parse_parts(self.headers["Content-Type"], body)
        record(entry)
        with lock:
            status, reply = replies.get(self.path.split("?")[0], (404, b"not here"))
            trickle = trickles.get(self.path.split("?")[0])
        if trickle is not None:
            return self.trickle(trickle)
        self.send_response(status)
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    # A server that answers before it has read the body, then hangs up.
    def answer_unread(self):
        record({"server": self.server.name, "method": self.command, "path": self.path,
                "headers": [[k, v] for k, v in self.headers.items()], "bodylength": -1})
        with lock:
            status, reply = replies.get(self.path.split("?")[0], (404, b"not here"))
        self.send_response(status)
        self.send_header("Content-Length", str(len(reply)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.wfile.write(reply)
        self.wfile.flush()
        self.close_connection = True

    def trickle(self, count):
        self.send_response(200)
        self.send_header("Content-Length", str(count))
        self.end_headers()
        try:
            for _ in range(count):
                self.wfile.write(b"x")
                self.wfile.flush()
                time.sleep(1)
        except OSError:
            pass  # the client gave up
        self.close_connection = True

    do_GET = answer
    do_POST = answer


def parse_parts(content_type, body):
    message = email.parser.BytesParser(policy=email.policy.HTTP).parsebytes(
        b"Content-Type: " + content_type.encode() + b"\r\n\r\n" + body)
    parts = []
    for part in message.iter_parts():
        data = part.get_payload(decode=True) or b""
        parts.append({"name": part.get_param("name", header="content-disposition"), "filename": part.get_filename(),
                      "type": part.get_content_type(), "length": len(data),
                      "sha1": hashlib.sha1(data).hexdigest().upper()})
    return parts


class TlsServer(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def start_https(work, name):
    server = TlsServer(("127.0.0.1", 0), Server)
    server.name = name
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(work, name + ".pem"), os.path.join(work, name + ".key"))
    server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    return server.server_address[1]


class Proxy(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def refuse(self, schemes):
        self.send_response(407)
        for scheme in schemes:
            self.send_header("Proxy-Authenticate", scheme + ("" if scheme in ("Negotiate", "NTLM") else ' realm="kordal"'))
        self.send_header("Content-Length", "0")
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True

    def do_CONNECT(self):
        authorization = self.headers.get("Proxy-Authorization", "")
        record({"server": "proxy", "method": "CONNECT", "path": self.path, "authorization": authorization})
        with lock:
            mode = list(proxy_mode)
        if mode[0] == "noscheme":
            return self.refuse([])
        if mode[0] == "offer":
            return self.refuse(mode[1].split(","))
        if mode[0] == "basic":
            expected = "Basic " + base64.b64encode((mode[1] + ":" + mode[2]).encode()).decode()
            if authorization != expected:
                return self.refuse(["Basic"])
        host, port = self.path.rsplit(":", 1)
        if host not in ("localhost", "127.0.0.1"):
            self.send_response(403)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        upstream = socket.create_connection(("127.0.0.1", int(port)))
        self.send_response(200, "Connection established")
        self.end_headers()
        self.wfile.flush()
        self.relay(self.connection, upstream)
        self.close_connection = True

    @staticmethod
    def relay(a, b):
        try:
            while True:
                ready, _, _ = select.select([a, b], [], [], 30)
                if not ready:
                    return
                for s in ready:
                    data = s.recv(65536)
                    if not data:
                        return
                    (b if s is a else a).sendall(data)
        finally:
            b.close()


def main():
    work = sys.argv[1]
    make_certificates(work)
    ports = {name: start_https(work, name) for name in ("good", "wronghost", "unknown")}
    proxy = TlsServer(("127.0.0.1", 0), Proxy)
    threading.Thread(target=proxy.serve_forever, daemon=True).start()
    ports["proxy"] = proxy.server_address[1]
    print(json.dumps(ports), flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        if words[0] == "quit":
            break
        if words[0] == "proxy":
            with lock:
                proxy_mode[:] = words[1:]
            print("{}", flush=True)
        elif words[0] == "reply":
            with lock:
                replies[words[1]] = (int(words[2]), bytes.fromhex(words[3]) if len(words) > 3 else b"")
                if words[4:5] == ["early"]:
                    answer_early.add(words[1])
                else:
                    answer_early.discard(words[1])
            print("{}", flush=True)
        elif words[0] == "trickle":
            with lock:
                trickles[words[1]] = int(words[2])
            print("{}", flush=True)
        elif words[0] == "log":
            with lock:
                entries = list(seen)
                seen.clear()
            print(json.dumps(entries), flush=True)


if __name__ == "__main__":
    main()
