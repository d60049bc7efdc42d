# An ordinary, slower HTTP/1.1 server for the transfer benchmark: the
# standard library's threading server as people run it (no TCP_NODELAY, the
# head and the body written apart), playing the platform and its storage at
# once. Request bodies are read in 64 KiB reads and files are served as the
# library serves them.
#
# Usage: python3 plain_server.py  (in the folder holding big.bin; the
# listening socket is descriptor 3)
import http.server
import json
import os
import shutil
import socket
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def origin(self, host):
        return "http://%s:%d" % (host, self.server.server_port)

    def reply_json(self, value, status=200):
        body = json.dumps(value).encode()
        self.send_response(status)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def drop_body(self):
        left = int(self.headers.get("Content-Length", "0"))
        while left > 0:
            got = self.rfile.read(min(left, 65536))
            if not got:
                break
            left -= len(got)

    def do_GET(self):
        path = self.path.split("?")[0]
        if path == "/g/r/-/releases/tags/v1":
            return self.reply_json({"id": "9", "tag_name": "v1", "assets": [{"id": "1", "name": "big.bin"}]})
        if path == "/g/r/-/releases/tags/v2":
            return self.reply_json({"id": "10", "tag_name": "v2", "assets": []})
        if path == "/g/r/-/git/contents/big.bin":
            return self.reply_json({"type": "lfs", "path": "big.bin", "size": os.path.getsize("big.bin"),
                                    "lfs_download_url": self.origin("127.0.0.1") + "/big.bin"})
        if path == "/g/r/-/releases/download/v1/big.bin":
            with open("big.bin", "rb") as f:
                self.send_response(200)
                self.send_header("Content-Type", "application/octet-stream")
                self.send_header("Content-Length", str(os.fstat(f.fileno()).st_size))
                self.end_headers()
                shutil.copyfileobj(f, self.wfile)
            return
        super().do_GET()

    def do_POST(self):
        self.drop_body()
        if self.path.endswith("/asset-upload-url"):
            # The bytes go to another origin, as to a storage host.
            return self.reply_json({"upload_url": self.origin("127.0.0.1") + "/up",
                                    "verify_url": self.origin("api.localhost") + "/verify"})
        if self.path == "/verify":
            return self.reply_json({})
        self.reply_json({"message": "no route"}, 404)

    def do_PUT(self):
        self.drop_body()
        self.reply_json({})

    def log_message(self, *args):
        pass


def main():
    sock = socket.socket(fileno=3)
    server = http.server.ThreadingHTTPServer(sock.getsockname(), Handler, bind_and_activate=False)
    server.socket.close()
    server.socket = sock
    server.server_name, server.server_port = "127.0.0.1", sock.getsockname()[1]
    server.daemon_threads = True
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    sys.exit(0)


if __name__ == "__main__":
    main()
