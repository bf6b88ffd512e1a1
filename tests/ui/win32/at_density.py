#!/usr/bin/env python3
"""Runs window tests with Wine's screen density set to DPI (its LogPixels value, read by
each program as it starts), then sets it back as it was.

usage: at_density.py DPI FILTER COMMAND... (the emulator's words, then the test program)
"""

import os
import subprocess
import sys

KEY = r"HKCU\Control Panel\Desktop"


def reg(*words):
    return subprocess.run(["wine", "reg", *words], stdin=subprocess.DEVNULL,
                          capture_output=True, text=True, errors="replace", timeout=120)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    dpi, test_filter, command = sys.argv[1], sys.argv[2], sys.argv[3:]
    before = reg("query", KEY, "/v", "LogPixels")
    was = None
    if before.returncode == 0:
        for line in before.stdout.splitlines():
            if "LogPixels" in line:
                was = line.split()[-1]
    if reg("add", KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", dpi, "/f").returncode != 0:
        print("cannot set Wine's LogPixels")
        return 1
    try:
        env = dict(os.environ, GLYPHWRIGHT_EXPECT_DPI=dpi)
        return subprocess.run(command + [f"--gtest_filter={test_filter}"], env=env,
                              stdin=subprocess.DEVNULL, timeout=600).returncode
    finally:
        if was is None:
            reg("delete", KEY, "/v", "LogPixels", "/f")
        else:
            reg("add", KEY, "/v", "LogPixels", "/t", "REG_DWORD", "/d", str(int(was, 0)), "/f")


if __name__ == "__main__":
    sys.exit(main())
