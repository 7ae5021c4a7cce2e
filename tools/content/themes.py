"""The five looks of the single-player levels, one per page of the level grid:
deck and ramp materials, what holds the road up, the scenery around the course,
the sky, fog, sun and the colour of the water.

A theme's scenery is decoration only (no colliders): it never changes how a
level drives.
"""
import math
import random

from scene import comp, mesh, obj

THEMES = {
    "harbour": dict(
        title="Harbour", color=[0.20, 0.55, 0.90, 1],
        deck="asphalt", deck_alt="deck_concrete", ramp="ramp", ramp_alt="ramp_blue", island="ground_grass",
        support="pillar", support_mat="concrete",
        sky=dict(skyTop=[0.22, 0.46, 0.86], skyHorizon=[0.72, 0.86, 0.98], skyBottom=[0.30, 0.50, 0.62]),
        fog=(150, 900), ambient=([0.62, 0.72, 0.90], [0.35, 0.33, 0.28], 0.75),
        sun=dict(rotation=[50, 35, 0], color=[1.0, 0.96, 0.88], intensity=1.15),
        water=dict(shallowColor=[0.20, 0.62, 0.72], deepColor=[0.04, 0.22, 0.42]),
    ),
    "forest": dict(
        title="Forest Canyon", color=[0.22, 0.62, 0.30, 1],
        deck="deck_plank", deck_alt="ramp_wood", ramp="ramp_wood", ramp_alt="ramp", island="moss",
        support="trestle", support_mat="tree_trunk",
        sky=dict(skyTop=[0.30, 0.52, 0.70], skyHorizon=[0.70, 0.80, 0.74], skyBottom=[0.22, 0.32, 0.26]),
        fog=(90, 520), ambient=([0.55, 0.68, 0.62], [0.30, 0.32, 0.22], 0.8),
        sun=dict(rotation=[42, 120, 0], color=[1.0, 0.94, 0.80], intensity=1.05),
        water=dict(shallowColor=[0.16, 0.46, 0.38], deepColor=[0.03, 0.16, 0.14]),
    ),
    "city": dict(
        title="City Rooftops", color=[0.55, 0.40, 0.85, 1],
        deck="rooftop", deck_alt="deck_concrete", ramp="ramp", ramp_alt="hazard", island="rooftop",
        support="building", support_mat="building_a",
        sky=dict(skyTop=[0.18, 0.30, 0.55], skyHorizon=[0.86, 0.66, 0.56], skyBottom=[0.25, 0.25, 0.32]),
        fog=(110, 650), ambient=([0.58, 0.58, 0.72], [0.32, 0.30, 0.30], 0.8),
        sun=dict(rotation=[28, 250, 0], color=[1.0, 0.82, 0.64], intensity=1.1),
        water=dict(shallowColor=[0.22, 0.34, 0.44], deepColor=[0.05, 0.09, 0.16]),
    ),
    "desert": dict(
        title="Desert Mesa", color=[0.90, 0.55, 0.20, 1],
        deck="deck_sand", deck_alt="ground_dirt", ramp="ramp_rust", ramp_alt="ramp", island="ground_sand",
        support="mesa", support_mat="mesa",
        sky=dict(skyTop=[0.28, 0.50, 0.82], skyHorizon=[0.96, 0.84, 0.62], skyBottom=[0.62, 0.48, 0.32]),
        fog=(160, 950), ambient=([0.72, 0.68, 0.62], [0.48, 0.36, 0.24], 0.8),
        sun=dict(rotation=[62, 200, 0], color=[1.0, 0.92, 0.76], intensity=1.25),
        water=dict(shallowColor=[0.36, 0.58, 0.52], deepColor=[0.10, 0.28, 0.32]),
    ),
    "ice": dict(
        title="Ice Night", color=[0.45, 0.85, 1.00, 1],
        deck="deck_ice", deck_alt="snow", ramp="ramp_ice", ramp_alt="ramp_blue", island="snow",
        support="pillar", support_mat="ice_pillar",
        sky=dict(skyTop=[0.02, 0.03, 0.10], skyHorizon=[0.16, 0.22, 0.40], skyBottom=[0.04, 0.05, 0.10]),
        fog=(70, 420), ambient=([0.40, 0.48, 0.72], [0.20, 0.22, 0.30], 0.85),
        sun=dict(rotation=[35, 300, 0], color=[0.70, 0.80, 1.0], intensity=0.7),
        water=dict(shallowColor=[0.10, 0.20, 0.34], deepColor=[0.01, 0.03, 0.08]),
    ),
}

ORDER = ["harbour", "forest", "city", "desert", "ice"]


def look(theme):
    """The level's own sky, sun and sea, live only while the level is."""
    t = THEMES[theme]
    s = t["sky"]
    amb = t["ambient"]
    return obj("Look", children=[
        obj("Sun", rotation=t["sun"]["rotation"],
            components=[comp("Light", color=t["sun"]["color"], intensity=t["sun"]["intensity"], shadows=True)]),
        obj("Sky", components=[comp("RenderSettings", skyTop=s["skyTop"], skyHorizon=s["skyHorizon"],
                                    skyBottom=s["skyBottom"], fog=True, fogFromSky=True, fogStart=t["fog"][0],
                                    fogEnd=t["fog"][1], ambientSky=amb[0], ambientGround=amb[1],
                                    ambientIntensity=amb[2], shadowDistance=120)]),
    ])


def ocean(theme, centre):
    w = THEMES[theme]["water"]
    return obj("Ocean", position=[centre[0], 0, centre[1]],
               components=[comp("WaterSurface", size=[3000, 3000], waveHeight=0.25, waveLength=14, waveSpeed=1.2,
                                shallowColor=w["shallowColor"], deepColor=w["deepColor"])])


# --- scenery --------------------------------------------------------------------------


def _clear(p, line, r):
    for q in line:
        if (q[0] - p[0]) ** 2 + (q[2] - p[2]) ** 2 < r * r:
            return False
    return True


def _sides(line, every, dist, rng):
    """Points beside the driving line, every `every` metres, `dist` metres off it
    (with some spread), away from every other part of the course."""
    out = []
    travelled = every / 2
    for a, b in zip(line, line[1:]):
        dx, dz = b[0] - a[0], b[2] - a[2]
        seg = math.hypot(dx, dz)
        if seg < 1e-6:
            continue
        while travelled < seg:
            f = travelled / seg
            px, pz = a[0] + dx * f, a[2] + dz * f
            nx, nz = dz / seg, -dx / seg
            for side in (-1, 1):
                d = dist * (0.8 + 0.5 * rng.random())
                p = [px + nx * d * side, 0, pz + nz * d * side]
                if _clear(p, line, dist * 0.7):
                    out.append((p, math.degrees(math.atan2(dx, dz))))
            travelled += every
        travelled -= seg
    return out


def scenery(theme, line, index):
    rng = random.Random(1000 + index)
    kids = []
    if theme == "harbour":
        for k, (p, yaw) in enumerate(_sides(line, 140, 60, rng)[:8]):
            kids.append(_boat(f"Boat{k + 1}", p, yaw + 90 * (k % 2), rng))
    elif theme == "forest":
        for k, (p, yaw) in enumerate(_sides(line, 45, 34, rng)[:26]):
            h = 14 + rng.random() * 14
            kids.append(obj(f"Crag{k + 1}", position=[p[0], h / 2 - 3, p[2]], rotation=[0, yaw + rng.random() * 30, 0],
                            scale=[10 + rng.random() * 10, h, 14 + rng.random() * 12],
                            components=[mesh("box", "gorge_rock", cast=False)]))
            if k % 2 == 0:
                kids.append(obj(f"CragPine{k + 1}", position=[p[0], h - 3, p[2]], scale=2.2 + rng.random(),
                                components=[mesh("pine", "tree_trunk", "pine", cast=False)]))
        falls = _sides(line, 300, 55, rng)[:2]
        for k, (p, yaw) in enumerate(falls):
            kids.append(obj(f"Waterfall{k + 1}", position=[p[0], 14, p[2]], rotation=[0, yaw, 90],
                            scale=[30, 8, 0.6],
                            components=[mesh("box", "waterfall", cast=False), comp("OffsetMove1", scrollSpeed=0.6)]))
            kids.append(obj(f"Cliff{k + 1}", position=[p[0], 13, p[2] + 0.0], rotation=[0, yaw, 0],
                            scale=[14, 32, 6], components=[mesh("box", "gorge_rock", cast=False)]))
    elif theme == "city":
        for k, (p, yaw) in enumerate(_sides(line, 38, 30, rng)[:30]):
            h = 18 + rng.random() * 40
            mat = ["building_a", "building_b", "building_c"][k % 3]
            kids.append(obj(f"Tower{k + 1}", position=[p[0], h / 2 - 2, p[2]], rotation=[0, yaw, 0],
                            scale=[12 + rng.random() * 8, h, 12 + rng.random() * 8],
                            components=[mesh("box", mat, cast=False)]))
            if k % 5 == 2:
                # A lit sign on the roof with its text scrolling by.
                kids.append(obj(f"Sign{k + 1}", position=[p[0], h - 2 + 2.5, p[2]], rotation=[0, yaw + 90, 0],
                                scale=[10, 3, 0.4],
                                components=[mesh("box", "sign_scroll", cast=False), comp("OffsetMove1", scrollSpeed=0.25)]))
            if k % 7 == 4:
                kids.append(_helicopter(f"RoofCopter{k + 1}", [p[0], h - 2, p[2]], yaw))
    elif theme == "desert":
        for k, (p, yaw) in enumerate(_sides(line, 110, 85, rng)[:12]):
            h = 20 + rng.random() * 30
            r = 18 + rng.random() * 22
            kids.append(obj(f"Mesa{k + 1}", position=[p[0], h / 2 - 4, p[2]], rotation=[0, rng.random() * 90, 0],
                            scale=[r, h, r * (0.7 + rng.random() * 0.6)],
                            components=[mesh("cylinder", "mesa", cast=False)]))
            kids.append(obj(f"MesaTop{k + 1}", position=[p[0], h - 4 + 0.6, p[2]], scale=[r * 1.05, 1.2, r * 0.9],
                            components=[mesh("cylinder", "ground_sand", cast=False)]))
        for k, (p, yaw) in enumerate(_sides(line, 260, 45, rng)[:3]):
            kids.append(_windmill(f"Windmill{k + 1}", p, yaw))
    elif theme == "ice":
        for k, (p, yaw) in enumerate(_sides(line, 50, 32, rng)[:22]):
            s = 8 + rng.random() * 14
            kids.append(obj(f"Floe{k + 1}", position=[p[0], 0.4, p[2]], rotation=[0, rng.random() * 90, 0],
                            scale=[s, 1.4, s * (0.6 + rng.random() * 0.6)],
                            components=[mesh("box", "snow", cast=False)]))
            if k % 3 == 0:
                h = 6 + rng.random() * 10
                kids.append(obj(f"Berg{k + 1}", position=[p[0], h / 2, p[2]], rotation=[rng.random() * 12, yaw, 8],
                                scale=[s * 0.5, h, s * 0.4], components=[mesh("box", "ice_block", cast=False)]))
        for k, (p, yaw) in enumerate(_sides(line, 70, 9, rng)[:24]):
            kids.append(obj(f"Lamp{k + 1}", position=[p[0], 0, p[2]], children=[
                obj("Post", position=[0, 4.5, 0], scale=[0.25, 9, 0.25], components=[mesh("cylinder", "flag_pole")]),
                obj("Head", position=[0, 9.2, 0], scale=[0.9, 0.5, 0.9],
                    components=[mesh("box", "lamp", cast=False)]),
            ]))
    return obj("Scenery", children=kids)


def _boat(name, p, yaw, rng):
    hull = ["container_red", "container_blue", "white"][int(rng.random() * 3)]
    return obj(name, position=[p[0], 0.2, p[2]], rotation=[0, yaw, 0], children=[
        obj("Hull", position=[0, 0.6, 0], scale=[3.2, 1.6, 9], components=[mesh("box", hull, cast=False)]),
        obj("Cabin", position=[0, 2.1, -1.5], scale=[2.4, 1.6, 3], components=[mesh("box", "white", cast=False)]),
        obj("Mast", position=[0, 5.5, 1.5], scale=[0.2, 8, 0.2], components=[mesh("cylinder", "flag_pole")]),
    ])


def _helicopter(name, p, yaw):
    """A helicopter standing on a roof, its rotor turning."""
    return obj(name, position=p, rotation=[0, yaw, 0], children=[
        obj("Cab", position=[0, 1.4, 0], scale=[2.4, 2.2, 4.2], components=[mesh("sphere", "car_red", cast=False)]),
        obj("Tail", position=[0, 1.8, -3.8], scale=[0.5, 0.5, 4.5], components=[mesh("box", "car_red", cast=False)]),
        obj("Mast", position=[0, 2.8, 0], scale=[0.3, 0.6, 0.3], components=[mesh("cylinder", "chrome")]),
        obj("Rotor", position=[0, 3.1, 0], components=[comp("chooperFan", Speed=23)], children=[
            obj("BladeA", scale=[11, 0.08, 0.5], components=[mesh("box", "black", cast=False)]),
            obj("BladeB", scale=[0.5, 0.08, 11], components=[mesh("box", "black", cast=False)]),
        ]),
        obj("TailRotor", position=[0.35, 1.9, -5.9], rotation=[0, 90, 0], components=[comp("JetFanRotater", Speed=31)],
            children=[obj("Blade", scale=[0.08, 1.8, 0.2], components=[mesh("box", "black", cast=False)])]),
    ])


def _windmill(name, p, yaw):
    """An old windpump on the plain, its wheel turning in the wind."""
    return obj(name, position=[p[0], 0, p[2]], rotation=[0, yaw, 0], children=[
        obj("Tower", position=[0, 7, 0], scale=[1.2, 14, 1.2], components=[mesh("cylinder", "tree_trunk")]),
        obj("Wheel", position=[0, 14, 0.8], components=[comp("RotationCustom", val=[0, 0, 60])], children=[
            obj(f"Vane{k}", rotation=[0, 0, 30 * k], scale=[0.5, 8, 0.1], components=[mesh("box", "white")])
            for k in range(6)]),
    ])
