#!/usr/bin/env python3
"""The real program in a real X server: starts its own Xvfb, runs glyphwright on a sample
picture whose path has blanks, takes screenshots of the whole screen and checks that the
enlarged view and the actual-size preview show the sample's colours where they belong.

usage: window_e2e.py GLYPHWRIGHT SAMPLE.bmp
Exits 77 (skipped) only when Xvfb is not installed.
"""

import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
WINDOW_LEFT, WINDOW_TOP = 200, 109  # no window manager: the window sits where it asks
VIEW_AT, VIEW_SIZE = (7, 7), 266     # inside the client area, below the menu bar
PREVIEW_PANEL_AT, PANEL_SIZE = (288, 0), 65
MAX_MENU_HEIGHT = 80
TIMEOUT = 30.0


def start_server(tmp):
    read_end, write_end = os.pipe()
    server = subprocess.Popen(
        ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "640x480x24", "-nolisten", "tcp"],
        pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=open(os.path.join(tmp, "xvfb.log"), "w"))
    os.close(write_end)
    number = b""
    deadline = time.monotonic() + TIMEOUT
    while not number.endswith(b"\n"):
        ready, _, _ = select.select([read_end], [], [], max(0.0, deadline - time.monotonic()))
        if not ready:
            server.kill()
            sys.exit("Xvfb did not report its display")
        chunk = os.read(read_end, 16)
        if not chunk:
            sys.exit("Xvfb ended before reporting its display")
        number += chunk
    os.close(read_end)
    return server, ":" + number.decode().strip()


def screenshot(env, path):
    subprocess.run(["import", "-window", "root", path], env=env, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    from PIL import Image
    return Image.open(path).convert("RGB")


def keep_screenshot(shot, corner):
    """With GLYPHWRIGHT_SCREENSHOT naming a PNG file, saves the window in shot there: the
    part that differs from the empty screen, from the window's corner on (scripts/screenshots)."""
    path = os.environ.get("GLYPHWRIGHT_SCREENSHOT")
    if not path:
        return
    shot.crop(window_box(shot, corner)).save(path, optimize=True)


def window_box(shot, corner):
    """The window's box: what differs from the empty screen, whose colour fills the far
    corner, from the window's corner on."""
    empty = shot.getpixel((shot.width - 1, shot.height - 1))
    xs, ys = [], []
    for y in range(corner[1], shot.height):
        for x in range(corner[0], shot.width):
            if shot.getpixel((x, y)) != empty:
                xs.append(x)
                ys.append(y)
    return (min(xs), min(ys), max(xs) + 1, max(ys) + 1)


def view_matches(shot, expected, client):
    """Every cell's block in the enlarged view, sampled in its middle, has the cell's colour.
    client is the screen position of the window's client area (below its menu bar)."""
    w, h = expected.size
    left, top = client[0] + VIEW_AT[0], client[1] + VIEW_AT[1]
    for cy in range(h):
        for cx in range(w):
            x = left + (2 * cx + 1) * VIEW_SIZE // (2 * w)
            y = top + (2 * cy + 1) * VIEW_SIZE // (2 * h)
            if shot.getpixel((x, y)) != expected.getpixel((cx, cy)):
                return False
    return True


def preview_matches(shot, expected, client):
    """The preview shows the picture pixel for pixel, centred in its 65 x 65 swatch."""
    w, h = expected.size
    left = client[0] + PREVIEW_PANEL_AT[0] + (PANEL_SIZE - w) // 2
    top = client[1] + PREVIEW_PANEL_AT[1] + (PANEL_SIZE - h) // 2
    return all(shot.getpixel((left + x, top + y)) == expected.getpixel((x, y))
               for y in range(h) for x in range(w))


def copy_with_blanks(sample, tmp):
    """A copy of the sample in tmp whose path has blanks in the folder and the name."""
    folder = os.path.join(tmp, "my pictures")
    os.mkdir(folder)
    picture = os.path.join(folder, "sample picture.bmp")
    shutil.copyfile(sample, picture)
    return picture


def watch(app, env, tmp, expected, window, corners, timeout, interval):
    """Takes screenshots until the preview shows the sample with the client area at one of
    corners (screen positions), then checks the enlarged view there and keeps the
    screenshot of the window from its corner window on; the test's status."""
    shot_path = os.path.join(tmp, "screen.png")
    deadline = time.monotonic() + timeout
    while True:
        shot = screenshot(env, shot_path)
        for client in corners:
            if preview_matches(shot, expected, client):
                if not view_matches(shot, expected, client):
                    print("the preview shows the sample but the enlarged view does not")
                    return 1
                print(f"view and preview show the sample (client area at {client})")
                keep_screenshot(shot, window)
                return 0
        if app.poll() is not None:
            print(f"glyphwright ended with status {app.returncode} before showing the sample")
            return 1
        if time.monotonic() > deadline:
            print("the window never showed the sample's colours")
            return 1
        time.sleep(interval)


def stop(app, server):
    if app is not None and app.poll() is None:
        app.terminate()
        app.wait(timeout=10)
    server.terminate()
    server.wait(timeout=10)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program, sample = os.path.abspath(sys.argv[1]), sys.argv[2]
    if shutil.which("Xvfb") is None:
        print("skipped: Xvfb is not installed (Debian package xvfb)")
        return SKIP
    from PIL import Image
    expected = Image.open(sample).convert("RGB")

    with tempfile.TemporaryDirectory() as tmp:
        picture = copy_with_blanks(sample, tmp)
        runtime = os.path.join(tmp, "runtime")
        os.mkdir(runtime, 0o700)

        server, display = start_server(tmp)
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=runtime,
                   DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent")
        app = None
        try:
            app = subprocess.Popen([program, picture], env=env, cwd=tmp)
            # The menu bar's height depends on the font; the pixel-exact preview fixes
            # where the client area starts, and the view must agree with it.
            corners = [(WINDOW_LEFT, WINDOW_TOP + menu) for menu in range(MAX_MENU_HEIGHT)]
            return watch(app, env, tmp, expected, (WINDOW_LEFT, WINDOW_TOP), corners, TIMEOUT, 0.3)
        finally:
            stop(app, server)


if __name__ == "__main__":
    sys.exit(main())
