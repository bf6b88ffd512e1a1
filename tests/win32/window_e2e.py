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
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "e2e"))
from window_e2e import (keep_screenshot, preview_matches, screenshot, start_server,  # noqa: E402
                        view_matches)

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
        folder = os.path.join(tmp, "my pictures")
        os.mkdir(folder)
        picture = os.path.join(folder, "sample picture.bmp")
        shutil.copyfile(sample, picture)
        server, display = start_server(tmp)
        env = dict(os.environ, DISPLAY=display)
        app = None
        try:
            # Wine reads a Unix path as one on drive Z:, which stands for the root.
            app = subprocess.Popen(command + [picture], env=env, cwd=tmp,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            shot_path = os.path.join(tmp, "screen.png")
            deadline = time.monotonic() + TIMEOUT
            while True:
                shot = screenshot(env, shot_path)
                for dy in range(MAX_FRAME_TOP):
                    for dx in range(MAX_FRAME_SIDE):
                        client = (WINDOW_LEFT + dx, WINDOW_TOP + dy)
                        if preview_matches(shot, expected, client):
                            if not view_matches(shot, expected, client):
                                print("the preview shows the sample but the enlarged view does not")
                                return 1
                            print(f"view and preview show the sample (client area at {client})")
                            keep_screenshot(shot, (WINDOW_LEFT, WINDOW_TOP))
                            return 0
                if app.poll() is not None:
                    print(f"glyphwright ended with status {app.returncode} before showing the sample")
                    return 1
                if time.monotonic() > deadline:
                    print("the window never showed the sample's colours")
                    return 1
                time.sleep(0.5)
        finally:
            if app is not None and app.poll() is None:
                app.terminate()
                app.wait(timeout=10)
            server.terminate()
            server.wait(timeout=10)


if __name__ == "__main__":
    sys.exit(main())
