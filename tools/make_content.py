#!/usr/bin/env python3
"""Writes the generated content: the RunnerScene scene with its levels, the race scene (MultiplayerScene), and
the vehicle, driver and pickup prefabs. Run it after changing tools/content/*.py
or content/vehicles.json, and commit what it writes.

    python3 tools/make_content.py
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "content"))

from scene import obj, write  # noqa: E402
import prefabs  # noqa: E402
import runner_scene  # noqa: E402
import multiplayer_scene  # noqa: E402

CONTENT = os.path.join(os.path.dirname(__file__), "..", "content")


def main():
    vehicles = prefabs.load_vehicles()
    characters = prefabs.load_characters()
    pdir = os.path.join(CONTENT, "prefabs")
    os.makedirs(pdir, exist_ok=True)
    for v in vehicles:
        write(os.path.join(pdir, f"{v['object']}.json"), prefabs.vehicle_prefab(v))
    write(os.path.join(pdir, "Driver.json"), prefabs.driver_prefab())
    for name, p in prefabs.pickups().items():
        write(os.path.join(pdir, f"{name}.json"), p)
    cars = [obj(v["object"], prefab=v["object"], active=False) for v in vehicles]
    driver = {"object": obj("TpsPlayer", prefab="Driver", active=False),
              "materials": [c["material"] for c in characters]}
    courses = {}
    scene = runner_scene.build(vehicles, driver, cars, courses)
    write(os.path.join(CONTENT, "scenes", "RunnerScene.json"), scene)
    ldir = os.path.join(pdir, "levels")
    os.makedirs(ldir, exist_ok=True)
    for name, course in courses.items():
        write(os.path.join(ldir, f"{name}.json"), course)
    print(f"RunnerScene: {len(scene['objects'])} roots, {len(vehicles)} vehicles, {len(characters)} drivers")
    write_race_tracks()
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


if __name__ == "__main__":
    main()
