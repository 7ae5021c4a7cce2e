#!/usr/bin/env python3
"""Writes the menu content: the MainMenu scene, the display models of the vehicles (prefabs/Menu*.json) and
the menu's animator controllers (animators/menu_*.json). Run it after changing
tools/content/main_menu.py, content/vehicles.json or content/characters.json,
and commit what it writes.

    python3 tools/make_menu.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "content"))

from scene import write  # noqa: E402
import levels  # noqa: E402
import main_menu  # noqa: E402
import prefabs  # noqa: E402

CONTENT = os.path.join(os.path.dirname(__file__), "..", "content")


def main():
    vehicles = prefabs.load_vehicles()
    characters = prefabs.load_characters()
    level_names = [make().name for make in levels.LEVELS]
    for name, p in main_menu.prefabs_for(vehicles).items():
        write(os.path.join(CONTENT, "prefabs", f"{name}.json"), p)
    for name, a in main_menu.ANIMATORS.items():
        write(os.path.join(CONTENT, "animators", f"{name}.json"), a)
    scene = main_menu.build(vehicles, characters, level_names)
    write(os.path.join(CONTENT, "scenes", "MainMenu.json"), scene)
    print(f"MainMenu: {len(scene['objects'])} roots, {len(vehicles)} vehicles, {len(characters)} drivers, "
          f"{len(level_names)} levels")


if __name__ == "__main__":
    main()
