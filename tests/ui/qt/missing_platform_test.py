#!/usr/bin/env python3
"""glyphwright told to use a platform plugin that is missing or cannot start (Wayland
without its plugin or a compositor, a name no plugin has): one line on standard error and
exit status 2, not Qt's several lines and an abort.

usage: missing_platform_test.py GLYPHWRIGHT
"""

import os
import subprocess
import sys

EXPECTED = "glyphwright: cannot open the window (the Qt platform plugin "


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    program = sys.argv[1]
    base = {k: v for k, v in os.environ.items() if not k.startswith("QT_QPA_")}
    base.pop("WAYLAND_DISPLAY", None)
    cases = [
        ("Wayland asked for by the environment", {"QT_QPA_PLATFORM": "wayland"}, [], "wayland"),
        ("a plugin no one has", {"QT_QPA_PLATFORM": "nosuchplugin"}, [], "nosuchplugin"),
        ("a plugin asked for on the command line", {}, ["-platform", "nosuchplugin"], "nosuchplugin"),
    ]
    failed = 0
    for what, extra, args, name in cases:
        run = subprocess.run([program, *args], env={**base, **extra}, stdin=subprocess.DEVNULL,
                             capture_output=True, text=True, errors="replace", timeout=60)
        lines = [line for line in run.stderr.splitlines() if line.strip()]
        problems = []
        if run.returncode != 2:
            problems.append(f"exit status {run.returncode}, not 2")
        if len(lines) != 1:
            problems.append(f"{len(lines)} lines on stderr, not one")
        elif not lines[0].startswith(EXPECTED + f'"{name}"'):
            problems.append(f"the line does not start with {EXPECTED!r} and the plugin's name")
        if problems:
            failed += 1
            print(f"{what}: " + "; ".join(problems), *lines, sep="\n  ")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
