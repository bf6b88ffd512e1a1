#!/usr/bin/env python3
"""glyphwright.exe in a real X server: starts its own Xvfb, runs the program under Wine on
a sample picture whose path has blanks, takes screenshots of the whole screen and checks
that the enlarged view and the actual-size preview show the sample's colours where they
belong. The approach of the Linux window's end-to-end test (tests/e2e/window_e2e.py).

usage: window_e2e.py SAMPLE.bmp COMMAND... (the emulator's words, then the program)
Exits 77 (skipped) when Xvfb, Wine or Pillow is missing.
"""

import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "e2e"))
from window_e2e import copy_with_blanks, start_server, stop, watch  # noqa: E402

SKIP = 77
WINDOW_LEFT, WINDOW_TOP = 200, 109  # the frame's corner; the client area lies within it
MAX_FRAME_SIDE, MAX_FRAME_TOP = 12, 80  # the frame, caption and menu bar around the client
TIMEOUT = 60.0


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sample, command = sys.argv[1], sys.argv[2:]
    for tool, package in (("Xvfb", "xvfb"), ("wine", "wine"), ("import", "imagemagick")):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed (Debian package {package})")
            return SKIP
    try:
        from PIL import Image
    except ImportError:
        print("skipped: Pillow is not installed (Debian package python3-pil)")
        return SKIP
    expected = Image.open(sample).convert("RGB")

    with tempfile.TemporaryDirectory() as tmp:
        picture = copy_with_blanks(sample, tmp)
        server, display = start_server(tmp)
        env = dict(os.environ, DISPLAY=display)
        app = None
        try:
            # Wine reads a Unix path as one on drive Z:, which stands for the root.
            app = subprocess.Popen(command + [picture], env=env, cwd=tmp,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            corners = [(WINDOW_LEFT + dx, WINDOW_TOP + dy)
                       for dy in range(MAX_FRAME_TOP) for dx in range(MAX_FRAME_SIDE)]
            return watch(app, env, tmp, expected, (WINDOW_LEFT, WINDOW_TOP), corners, TIMEOUT,
                         0.5)
        finally:
            stop(app, server)


if __name__ == "__main__":
    sys.exit(main())
