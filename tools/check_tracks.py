#!/usr/bin/env python3
"""Checks the race tracks' data (tools/content/tracks.py): the centre line
evenly spaced and closed, the racing line on the road and smooth, the grid on
the road behind the start line and facing along it, the checkpoints in order,
and the road gentle enough to race on. Prints one line per track; exits 1 when
a track has a problem.

    python3 tools/check_tracks.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "content"))

import tracks  # noqa: E402


def main():
    problems = tracks.check_all()
    for line in tracks.summary():
        print(line)
    for name, errs in problems.items():
        for e in errs:
            print(f"{name}: {e}", file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
