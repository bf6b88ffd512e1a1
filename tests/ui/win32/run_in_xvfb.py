#!/usr/bin/env python3
"""Runs a command with DISPLAY set to an Xvfb server of its own, started for it and ended
after it: Wine draws its windows through X. When GLYPHWRIGHT_TEST_DISPLAY names a server
(scripts/test-windows starts one for the whole run, before Wine's desktop program), the
command runs there instead.

usage: run_in_xvfb.py COMMAND [ARG...]
Exits with the command's status; 77 (skipped) when Xvfb is not installed, except for a
listing of the tests (--gtest_list_tests), which needs no window and runs without one.
"""

import os
import select
import shutil
import subprocess
import sys
import time

SKIP = 77
TIMEOUT = 30.0


def start_server():
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + TIMEOUT
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        chunk = os.read(read_end, 16) if ready else b""
        if not chunk:
            server.kill()
            sys.exit("Xvfb did not report its display")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def main():
    command = sys.argv[1:]
    if not command:
        sys.exit(__doc__)
    if "--gtest_list_tests" in command:
        return subprocess.call(command)
    shared = os.environ.get("GLYPHWRIGHT_TEST_DISPLAY")
    if shared:
        # One server for the whole run, started with Wine's desktop program.
        return subprocess.call(command, env=dict(os.environ, DISPLAY=shared))
    if shutil.which("Xvfb") is None:
        print("skipped: Xvfb is not installed (Debian package xvfb)")
        return SKIP
    server, display = start_server()
    try:
        return subprocess.call(command, env=dict(os.environ, DISPLAY=display))
    finally:
        server.terminate()
        server.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
