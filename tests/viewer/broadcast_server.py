#!/usr/bin/env python3
"""A broadcast's PGN server on 127.0.0.1 for the follow tests.

Usage: broadcast_server.py CONTROL TEXT LOG
Prints the port it listens on, then answers every request the way the first word of the CONTROL file says:
  serve       TEXT's content as application/x-chess-pgn, with an ETag and Last-Modified; 304 when they match
  redirect N  N redirects (each with an ETag of its own) from /round3.pgn through /hop/1, /hop/2 ..., then
              what serve answers
  stream N    TEXT's first N bytes, a pause of 4 seconds with the connection open, then the rest
  500         an internal server error
  drop        a Content-Length beyond the body, half the body, then the connection closed
  big         70 MB of PGN (comments) without a length
  html        an HTML page
  hang        nothing at all, the connection left open
Each answer's mode (and 304 for an unchanged file) is appended to LOG, one a line.
"""
import hashlib
import http.server
import sys
import time

CONTROL, TEXT, LOG = sys.argv[1:4]


def log(word):
    with open(LOG, "a") as out:
        out.write(word + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def do_GET(self):
        words = open(CONTROL).read().split()
        mode = words[0] if words else "serve"
        body = open(TEXT, "rb").read()
        if mode == "redirect":
            hop = int(self.path.rsplit("/", 1)[1]) if self.path.startswith("/hop/") else 0
            if hop < int(words[1]):
                log("redirect")
                self.send_response(302)
                self.send_header("Location", "/hop/%d" % (hop + 1))
                self.send_header("ETag", '"hop %d"' % hop)
                self.send_header("Content-Length", "0")
                self.end_headers()
                return
            mode = "serve"
        if mode == "serve":
            etag = '"' + hashlib.sha1(body).hexdigest() + '"'
            if self.headers.get("If-None-Match") == etag:
                log("304")
                self.send_response(304)
                self.end_headers()
                return
            log("serve")
            self.send_response(200)
            self.send_header("Content-Type", "application/x-chess-pgn")
            self.send_header("Content-Length", str(len(body)))
            self.send_header("ETag", etag)
            self.send_header("Last-Modified", self.date_time_string(time.time()))
            self.end_headers()
            self.wfile.write(body)
        elif mode == "stream":
            split = int(words[1])
            log("stream")
            self.send_response(200)
            self.send_header("Content-Type", "application/x-chess-pgn")
            self.end_headers()
            self.wfile.write(body[:split])
            self.wfile.flush()
            time.sleep(4)
            self.wfile.write(body[split:])
        elif mode == "500":
            log("500")
            self.send_error(500)
        elif mode == "drop":
            log("drop")
            self.send_response(200)
            self.send_header("Content-Type", "application/x-chess-pgn")
            self.send_header("Content-Length", str(len(body) + 1000))
            self.end_headers()
            self.wfile.write(body[: len(body) // 2])
            self.wfile.flush()
            self.connection.close()
        elif mode == "big":
            log("big")
            self.send_response(200)
            self.send_header("Content-Type", "application/x-chess-pgn")
            self.end_headers()
            line = b"{" + b"x" * 1022 + b"}\n"
            try:
                for _ in range(70 * 1024):
                    self.wfile.write(line)
            except OSError:
                pass
        elif mode == "html":
            log("html")
            page = b"<html><body>Not here</body></html>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(page)))
            self.end_headers()
            self.wfile.write(page)
        elif mode == "hang":
            log("hang")
            time.sleep(3600)


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
