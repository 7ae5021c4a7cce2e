#!/usr/bin/env python3
"""The menu content is written with everything else by tools/make_content.py,
the one entry point of the content tools; this name runs it.

    python3 tools/make_content.py
"""
import os
import runpy
import sys

if __name__ == "__main__":
    sys.argv[0] = os.path.join(os.path.dirname(__file__), "make_content.py")
    runpy.run_path(sys.argv[0], run_name="__main__")
