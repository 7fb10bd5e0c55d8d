#!/usr/bin/python3
"""A small FTP server on 127.0.0.1 for the transfer tests, with switches for misbehaving."""
import argparse
import logging
import os
import signal
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

parser = argparse.ArgumentParser()
parser.add_argument("--root", required=True)
parser.add_argument("--port-file", required=True)
parser.add_argument("--user", default="user")
parser.add_argument("--password", default="secret")
parser.add_argument("--tls", help="PEM file holding the certificate and its key")
parser.add_argument("--drop-retr", action="store_true", help="close mid-download")
parser.add_argument("--drop-stor", action="store_true", help="close when an upload starts")
parser.add_argument("--endless-nlst", action="store_true", help="send a listing without end")
parser.add_argument("--no-rename-over", action="store_true", help="refuse RNTO onto a file")
parser.add_argument("--lifetime", type=int, default=120)
args = parser.parse_args()

# Never outlive a test that forgot to stop the server.
signal.alarm(args.lifetime)

base = FTPHandler
if args.tls:
    from pyftpdlib.handlers import TLS_FTPHandler
    base = TLS_FTPHandler


class Endless:
    def more(self):
        return b"name-without-end-" * 4000 + b"\r\n"


class Partial:
    def __init__(self, handler):
        self.handler = handler
        self.sent = False

    def more(self):
        if not self.sent:
            self.sent = True
            return b"p" * 20000
        self.handler.close()
        return b""


class Handler(base):
    def ftp_NLST(self, path):
        if args.endless_nlst:
            self.push_dtp_data(Endless(), isproducer=True, cmd="NLST")
            return path
        return super().ftp_NLST(path)

    def ftp_RETR(self, file):
        if args.drop_retr:
            self.push_dtp_data(Partial(self), isproducer=True, cmd="RETR")
            return file
        return super().ftp_RETR(file)

    def ftp_STOR(self, file, mode="w"):
        if args.drop_stor:
            self.close()
            return file
        return super().ftp_STOR(file, mode)

    def ftp_RNTO(self, path):
        if args.no_rename_over and os.path.exists(path):
            self.respond("550 Will not rename onto an existing file.")
            return
        return super().ftp_RNTO(path)


if args.tls:
    from pyftpdlib.handlers import TLS_DTPHandler

    class DataHandler(TLS_DTPHandler):
        # A client that starts its TLS handshake before the transfer command is not a client
        # that went away.
        def readable(self):
            if self._ssl_accepting or self._ssl_want_read:
                return True
            if not self.receive and not self._initialized:
                return False
            return super().readable()

    Handler.dtp_handler = DataHandler
    Handler.certfile = args.tls
    Handler.tls_control_required = True
    Handler.tls_data_required = True

authorizer = DummyAuthorizer()
authorizer.add_user(args.user, args.password, args.root, perm="elradfmwMT")
Handler.authorizer = authorizer
Handler.passive_ports = None
from pyftpdlib.log import config_logging
config_logging(level=int(os.environ.get("FTP_LOG", logging.ERROR)))
server = FTPServer(("127.0.0.1", 0), Handler)
port = server.socket.getsockname()[1]
with open(args.port_file + ".part", "w") as f:
    f.write(str(port))
os.rename(args.port_file + ".part", args.port_file)
sys.stdout.flush()
server.serve_forever()
