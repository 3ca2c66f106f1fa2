"""A local SMTP server for the mail benchmark (aiosmtpd).

Usage: smtp_sink.py STATS USER PASSWORD [DELAY_MS]
Listens on 127.0.0.1 on a free port and prints "PORT <n>" once ready. Requires AUTH LOGIN with
USER/PASSWORD and accepts every recipient. Messages are counted and their bytes summed, not
saved, so that the disk plays no part in the times. STATS (a JSON file) holds the sessions, the
most open at once, the messages and their bytes; it is written when a connection opens or
closes. DELAY_MS, when given, holds back every reply by that long, as a link to a distant
server would (the lines of a multi-line reply go out together, after one wait).
"""
import asyncio
import json
import logging
import os
import sys
import warnings

warnings.simplefilter("ignore")  # AUTH without TLS is what the benchmark means to do
logging.disable(logging.WARNING)

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

stats_path, user, password = sys.argv[1], sys.argv[2].encode(), sys.argv[3].encode()
delay = (float(sys.argv[4]) if len(sys.argv) > 4 else 0.0) / 1000
stats = {"open": 0, "max_open": 0, "sessions": 0, "auth_failures": 0, "messages": 0, "bytes": 0}


def save_stats():
    with open(stats_path + ".tmp", "w") as f:
        json.dump(stats, f)
    os.replace(stats_path + ".tmp", stats_path)


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (mechanism == "LOGIN" and isinstance(auth_data, LoginPassword)
          and auth_data.login == user and auth_data.password == password)
    if not ok:
        stats["auth_failures"] += 1
    return AuthResult(success=ok, handled=False)


class Handler:
    async def handle_DATA(self, server, session, envelope):
        stats["messages"] += len(envelope.rcpt_tos)
        stats["bytes"] += len(envelope.original_content)
        return "250 Message accepted"


class CountingSMTP(SMTP):
    async def push(self, status):
        line = status if isinstance(status, str) else status.decode("ascii", "replace")
        if delay and line[3:4] != "-":
            await asyncio.sleep(delay)
        await super().push(status)

    def connection_made(self, transport):
        stats["open"] += 1
        stats["sessions"] += 1
        stats["max_open"] = max(stats["max_open"], stats["open"])
        save_stats()
        super().connection_made(transport)

    def connection_lost(self, error):
        stats["open"] -= 1
        save_stats()
        super().connection_lost(error)


async def main():
    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: CountingSMTP(Handler(), auth_required=True, auth_require_tls=False,
                             authenticator=authenticator, hostname="localhost", loop=loop),
        "127.0.0.1", 0)
    save_stats()
    print("PORT", server.sockets[0].getsockname()[1], flush=True)
    await server.serve_forever()


asyncio.run(main())
