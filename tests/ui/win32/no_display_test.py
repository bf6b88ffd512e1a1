#!/usr/bin/env python3
"""glyphwright.exe started where no window can be made (Wine without an X display): one
line on standard error that says so, and exit status 2, not the runtime's words about an
uncaught exception.

usage: no_display_test.py COMMAND... (the emulator's words, then the program)
Exits 77 (skipped) when Wine is missing.
"""

import os
import shutil
import subprocess
import sys

SKIP = 77
EXPECTED = "glyphwright: cannot open the window ("


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    if shutil.which("wine") is None:
        print("skipped: wine is not installed (Debian package wine)")
        return SKIP
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
    run = subprocess.run(sys.argv[1:], env=env, stdin=subprocess.DEVNULL, capture_output=True,
                         text=True, errors="replace", timeout=120)
    # Wine's own complaints about the missing display come first; ours is the last line.
    lines = [line.rstrip("\r") for line in run.stderr.splitlines() if line.strip()]
    print("stderr:", *lines, sep="\n  ")
    if run.returncode != 2:
        print(f"exit status {run.returncode}, not 2")
        return 1
    if not lines or not lines[-1].startswith(EXPECTED):
        print(f"the last line on stderr does not start with {EXPECTED!r}")
        return 1
    if any("terminate called" in line for line in lines):
        print("the runtime ended the program")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
