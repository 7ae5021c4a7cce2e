#!/usr/bin/env python3
"""Writes all the generated content from tools/content/: RunnerScene with its
fifty levels (each level's course a prefab of its own, prefabs/levels/), the
vehicle, driver and pickup prefabs, the race scene (MultiplayerScene) and the
race tracks' meshes, and the MainMenu scene with its display models and
animator controllers. Run
it after changing tools/content/*.py, content/vehicles.json or
content/characters.json or content/vehicle_tunings.json, and commit what
it writes.

    python3 tools/make_content.py           write the content
    python3 tools/make_content.py --check   change nothing; fail (exit 1) naming
                                            every committed file that differs
                                            from what the tools make
"""
import contextlib
import io
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "content"))

import scene  # noqa: E402
from scene import obj, write  # noqa: E402
import levels  # noqa: E402
import main_menu  # noqa: E402
import multiplayer_scene  # noqa: E402
import prefabs  # noqa: E402
import runner_scene  # noqa: E402

CONTENT = os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "content"))
# Folders the tool owns outright: a file in them that it no longer makes is stale.
OWNED_DIRS = [os.path.join(CONTENT, "prefabs", "levels")]


def write_runner(vehicles, characters):
    pdir = os.path.join(CONTENT, "prefabs")
    os.makedirs(pdir, exist_ok=True)
    for v in vehicles:
        write(os.path.join(pdir, f"{v['object']}.json"), prefabs.vehicle_prefab(v))
    write(os.path.join(pdir, "Driver.json"), prefabs.driver_prefab())
    for name, p in prefabs.pickups().items():
        write(os.path.join(pdir, f"{name}.json"), p)
    # A level's car waits for its driver: the controller is switched on when the
    # driver sits down.
    cars = [obj(v["object"], prefab=v["object"], active=False, set_={".": {"VehicleController": {"enabled": False}}})
            for v in vehicles]
    driver = {"object": obj("TpsPlayer", prefab="Driver", active=False),
              "materials": [c["material"] for c in characters]}
    courses = {}
    runner = runner_scene.build(vehicles, driver, cars, courses)
    write(os.path.join(CONTENT, "scenes", "RunnerScene.json"), runner)
    ldir = os.path.join(pdir, "levels")
    os.makedirs(ldir, exist_ok=True)
    for name, course in courses.items():
        write(os.path.join(ldir, f"{name}.json"), course)
    print(f"RunnerScene: {len(runner['objects'])} roots, {len(courses)} levels, {len(vehicles)} vehicles, "
          f"{len(characters)} drivers")


def write_menu(vehicles, characters):
    level_names = [make().name for make in levels.LEVELS]
    for name, p in main_menu.prefabs_for(vehicles).items():
        write(os.path.join(CONTENT, "prefabs", f"{name}.json"), p)
    for name, a in main_menu.ANIMATORS.items():
        write(os.path.join(CONTENT, "animators", f"{name}.json"), a)
    menu = main_menu.build(vehicles, characters, level_names)
    write(os.path.join(CONTENT, "scenes", "MainMenu.json"), menu)
    print(f"MainMenu: {len(menu['objects'])} roots, {len(vehicles)} vehicles, {len(characters)} drivers, "
          f"{len(level_names)} levels")


def write_race_scene(vehicles):
    race = multiplayer_scene.build(vehicles)
    write(os.path.join(CONTENT, "scenes", "MultiplayerScene.json"), race)
    print(f"MultiplayerScene: {len(race['objects'])} roots, {len(vehicles)} race cars, "
          f"{'tracks.py' if multiplayer_scene.HAVE_TRACKS else 'stand-in'} tracks")


def write_race_tracks():
    # The race tracks' meshes (their roots go into MultiplayerScene); a track
    # that fails its checks stops the tool.
    import tracks
    problems = tracks.check_all()
    if problems:
        sys.exit("race tracks: " + "; ".join(f"{k}: {', '.join(v)}" for k, v in problems.items()))
    tracks.write_models()
    for line in tracks.summary():
        print(line)


def write_all():
    vehicles = prefabs.load_vehicles()
    characters = prefabs.load_characters()
    write_runner(vehicles, characters)
    write_race_tracks()
    write_race_scene(vehicles)
    write_menu(vehicles, characters)


def remove_stale(made):
    for d in OWNED_DIRS:
        if os.path.isdir(d):
            for f in sorted(os.listdir(d)):
                p = os.path.normpath(os.path.join(d, f))
                if p not in made:
                    scene.remove_file(p)


def check():
    """What the tools would write, against what is on disk: a list of problems."""
    scene.CAPTURE = {}
    with contextlib.redirect_stdout(io.StringIO()):
        write_all()
        remove_stale(set(scene.CAPTURE))
    captured, scene.CAPTURE = scene.CAPTURE, None
    problems = []
    for path, text in sorted(captured.items()):
        rel = os.path.relpath(path, os.path.dirname(CONTENT))
        if text is None:
            problems.append(f"{rel}: no longer made by the tools (remove it)")
        elif not os.path.exists(path):
            problems.append(f"{rel}: missing")
        else:
            with open(path) as f:
                if f.read() != text:
                    problems.append(f"{rel}: differs from what the tools make")
    return problems


def main(argv):
    if "--check" in argv:
        problems = check()
        if problems:
            print("Generated content is out of date; run python3 tools/make_content.py and commit:")
            for p in problems:
                print("  " + p)
            return 1
        print("generated content is up to date")
        return 0
    # Writing goes through the same capture, so the files no longer made are known.
    scene.CAPTURE = {}
    write_all()
    remove_stale(set(scene.CAPTURE))
    captured, scene.CAPTURE = scene.CAPTURE, None
    for path, text in captured.items():
        if text is None:
            scene.remove_file(path)
        else:
            scene.write_text(path, text)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
