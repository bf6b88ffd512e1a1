#!/usr/bin/env python3
"""The real program in a real X server, driven by xdotool: on a picture whose colour table
has no white, marks show pure white (the swatch's colour, not the entry nearest it), and a
menu opened by Alt+M in the middle of a stroke ends the stroke, so that moving the pointer
over the view afterwards, no button held, paints nothing; and a fast drag, three cells a
move, marks every cell it crosses.

usage: marks_e2e.py SAMPLE.bmp COMMAND...
SAMPLE is a 48 x 48 picture whose table has no white; COMMAND runs the program (under Wine,
the emulator's words first). Exits 77 (skipped) when Xvfb, xdotool, ImageMagick's import or
Pillow is missing, or Wine for a command run under it.
"""

import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from window_e2e import (MAX_MENU_HEIGHT, VIEW_AT, VIEW_SIZE, WINDOW_LEFT, WINDOW_TOP,  # noqa: E402
                        copy_with_blanks, preview_matches, screenshot, start_server, stop)

SKIP = 77
TIMEOUT = 60.0
# The client area lies below the menu bar, and under Wine also inside the frame.
MAX_FRAME_SIDE = 12
WHITE = (255, 255, 255)


def cell_point(client, cell, cells):
    """The screen point in the middle of a cell's block in the enlarged view."""
    return tuple(client[i] + VIEW_AT[i] + (2 * cell[i] + 1) * VIEW_SIZE // (2 * cells)
                 for i in (0, 1))


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    sample, command = sys.argv[1], sys.argv[2:]
    # It runs in a folder of its own.
    command = [os.path.abspath(w) if os.path.exists(w) else w for w in command]
    for tool, package in (("Xvfb", "xvfb"), ("xdotool", "xdotool"), ("import", "imagemagick"),
                          *((("wine", "wine"),) if "wine" in " ".join(command) else ())):
        if shutil.which(tool) is None:
            print(f"skipped: {tool} is not installed (Debian package {package})")
            return SKIP
    try:
        from PIL import Image
    except ImportError:
        print("skipped: Pillow is not installed (Debian package python3-pil)")
        return SKIP
    picture_image = Image.open(sample)
    palette = picture_image.getpalette()
    if WHITE in {tuple(palette[i:i + 3]) for i in range(0, len(palette), 3)}:
        sys.exit(f"{sample}: its colour table holds white, so it cannot tell the fault")
    expected = picture_image.convert("RGB")
    cells = expected.width

    with tempfile.TemporaryDirectory() as tmp:
        picture = copy_with_blanks(sample, tmp)
        runtime = os.path.join(tmp, "runtime")
        os.mkdir(runtime, 0o700)
        server, display = start_server(tmp)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        shot_path = os.path.join(tmp, "screen.png")
        app = None

        def xdotool(*words):
            subprocess.run(["xdotool", *words], env=env, check=True, timeout=TIMEOUT,
                           stdout=subprocess.DEVNULL)

        def wait_for(what, test):
            """Screenshots until test(shot) holds; the shot, or None after the timeout."""
            deadline = time.monotonic() + TIMEOUT
            while time.monotonic() < deadline:
                shot = screenshot(env, shot_path)
                if test(shot):
                    return shot
                if app.poll() is not None:
                    print(f"glyphwright ended with status {app.returncode} while {what}")
                    return None
                time.sleep(0.2)
            print(f"timed out while {what}")
            return None

        try:
            app = subprocess.Popen(command + [picture], env=env, cwd=tmp,
                                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            corners = [(WINDOW_LEFT + dx, WINDOW_TOP + dy)
                       for dy in range(MAX_MENU_HEIGHT) for dx in range(MAX_FRAME_SIDE)]
            found = []
            if not wait_for("waiting for the window", lambda shot: found.extend(
                    c for c in corners if preview_matches(shot, expected, c)) or found):
                return 1
            client = found[0]
            at = {name: cell_point(client, cell, cells) for name, cell in
                  {"a": (5, 5), "b": (20, 5), "c": (30, 30), "d": (40, 12), "e": (10, 40)}.items()}
            own = {name: expected.getpixel(cell) for name, cell in
                   {"c": (30, 30), "d": (40, 12), "e": (10, 40)}.items()}

            # Without a window manager the window gets the keys once it has the focus.
            xdotool("mousemove", str(client[0] + 150), str(client[1] + 150))
            window = subprocess.run(["xdotool", "search", "--sync", "--name", "^Glyphwright$"],
                                    env=env, check=True, capture_output=True, text=True,
                                    timeout=TIMEOUT).stdout.split()[0]
            xdotool("windowfocus", "--sync", window)
            xdotool("key", "--delay", "150", "alt+m", "p")  # Mask Icon, Paint to toggle
            time.sleep(0.5)

            # A stroke over a and b; Alt+M opens the menu with the button still down, and the
            # release goes to the menu.
            xdotool("mousemove", *map(str, at["a"]))
            xdotool("mousedown", "1")
            time.sleep(0.2)
            xdotool("mousemove", *map(str, at["b"]))
            time.sleep(0.2)
            xdotool("key", "alt+m")
            time.sleep(0.5)
            xdotool("mouseup", "1")
            time.sleep(0.2)
            xdotool("key", "Escape")
            time.sleep(0.3)
            if not wait_for("waiting for the stroke's cells to show white",
                            lambda s: all(s.getpixel(at[n]) == WHITE for n in "ab")):
                shot = screenshot(env, shot_path)
                print("the stroke's cells show", [shot.getpixel(at[n]) for n in "ab"],
                      "instead of pure white")
                return 1

            # No button down: these moves must paint nothing. A click on e afterwards tells
            # when the window has handled them.
            for name in "cd":
                xdotool("mousemove", *map(str, at[name]))
                time.sleep(0.2)
            xdotool("mousemove", *map(str, at["e"]))
            xdotool("click", "1")
            shot = wait_for("waiting for the click's cell",
                            lambda s: s.getpixel(at["e"]) == WHITE)
            if shot is None:
                shot = screenshot(env, shot_path)
            painted = [n for n in "cd" if shot.getpixel(at[n]) != own[n]]
            if painted:
                print("moves with no button held after the menu painted cells", painted)
                return 1
            if shot.getpixel(at["e"]) != WHITE:
                return 1

            # A fast drag along row 20, three cells a move over ten cells: every cell the
            # pointer crossed is marked, not only those the reported points landed on.
            row = [cell_point(client, (x, 20), cells) for x in range(5, 15)]
            if any(expected.getpixel((x, 20)) == WHITE for x in range(5, 15)):
                sys.exit(f"{sample}: row 20 holds white, so it cannot tell the fault")
            xdotool("mousemove", *map(str, row[0]))
            xdotool("mousedown", "1")
            for point in row[3::3]:
                time.sleep(0.1)
                xdotool("mousemove", *map(str, point))
            time.sleep(0.1)
            xdotool("mouseup", "1")
            shot = wait_for("waiting for the drag's cells to show white",
                            lambda s: all(s.getpixel(p) == WHITE for p in row))
            if shot is None:
                shot = screenshot(env, shot_path)
                print("cells of the fast drag left unmarked:",
                      [5 + i for i, p in enumerate(row) if shot.getpixel(p) != WHITE])
                return 1
            print("marks show pure white, Alt+M ended the stroke, a fast drag marked its path")
            return 0
        finally:
            stop(app, server)


if __name__ == "__main__":
    sys.exit(main())
