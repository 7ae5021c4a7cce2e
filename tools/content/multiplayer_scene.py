"""MultiplayerScene: the race scene. The race manager and its record, the level
manager of race mode, every vehicle of the menu as a race car, the follow and
cinematic cameras, the race interface (HUD, countdown, results, pause) and the
four tracks (Tracks/Track0..3, one per track button of the menu).

The tracks come from tracks.py (track_objects()) when it exists; until then
four plain ovals of the same format stand in (see oval_track)."""
import math

from scene import call, comp, mesh, obj
import services
from ui import ACCENT, BLUE, DARK, GOLD, GREEN, WHITE, button, canvas, icon, image, label, node, panel

try:
    import tracks  # noqa: F401
    HAVE_TRACKS = hasattr(tracks, "track_objects")
except ImportError:
    HAVE_TRACKS = False

RACE = "Race"
RM = "RaceManager"
DRIVERS = ["You", "Marco", "Aiko", "Dmitri", "Sofia", "Jonas", "Priya", "Luis"]
MAX_CARS = 8


# --- stand-in tracks -----------------------------------------------------------------------------

def _oval_points(straight, radius, spacing=4.0):
    """A stadium loop, driven anticlockwise seen from above, point 0 in the middle
    of the first straight."""
    pts = []
    n_straight = max(2, int(round(straight / spacing)))
    n_arc = max(6, int(round(math.pi * radius / spacing)))
    # Right-hand straight, going +Z from the middle.
    half = n_straight // 2
    for k in range(half):
        pts.append((radius, -0.0 + k * straight / n_straight))
    for k in range(n_arc):  # top bend, round to x = -radius
        a = math.pi * k / n_arc
        pts.append((radius * math.cos(a), straight / 2 + radius * math.sin(a)))
    for k in range(n_straight):  # left straight, going -Z
        pts.append((-radius, straight / 2 - k * straight / n_straight))
    for k in range(n_arc):  # bottom bend, back to x = +radius
        a = math.pi + math.pi * k / n_arc
        pts.append((radius * math.cos(a), -straight / 2 + radius * math.sin(a)))
    for k in range(n_straight - half):  # the rest of the right straight, up to the line
        pts.append((radius, -straight / 2 + k * straight / n_straight))
    return pts


def _right(pts, i):
    n = len(pts)
    a, b = pts[(i - 1) % n], pts[(i + 1) % n]
    dx, dz = b[0] - a[0], b[1] - a[1]
    l = math.hypot(dx, dz) or 1.0
    return dz / l, -dx / l, dx / l, dz / l  # right (x, z), forward (x, z)


def oval_track(index, name, straight, radius, half_width, ground, road, scenery, offset):
    pts = _oval_points(straight, radius)
    n = len(pts)
    ox, oz = offset
    centre = [[round(x + ox, 3), 0.0, round(z + oz, 3)] for x, z in pts]
    # The racing line: wide on the straights, in to the apex in the bends.
    bend = []
    for x, z in pts:
        on_bend = abs(z) > straight / 2 - 1e-6
        bend.append(1.0 if on_bend else 0.0)
    smooth = []
    for i in range(n):
        w = [bend[(i + d) % n] for d in range(-6, 7)]
        smooth.append(sum(w) / len(w))
    racing = []
    for i, (x, z) in enumerate(pts):
        rx, rz, _, _ = _right(pts, i)
        lat = half_width * (0.35 - 0.9 * smooth[i])  # the bends turn left: the inside is to the left
        racing.append([round(x + ox + rx * lat, 3), 0.0, round(z + oz + rz * lat, 3)])
    rx, rz, fx, fz = _right(pts, 0)
    yaw = math.degrees(math.atan2(fx, fz))
    grid = []
    for k in range(MAX_CARS):
        row, col = k // 2, k % 2
        back = 8 + row * 8 + col * 3
        side = -2.6 if col == 0 else 2.6
        gx = pts[0][0] + ox - fx * back + rx * side
        gz = pts[0][1] + oz - fz * back + rz * side
        grid.append([round(gx, 3), 0.3, round(gz, 3), round(yaw, 2)])
    checkpoints = [n // 4, n // 2, (3 * n) // 4]

    kids = []
    # Flat ground the cars drive on (the road is paint on it).
    size_x = 2 * radius + 2 * half_width + 120
    size_z = straight + 2 * radius + 2 * half_width + 120
    kids.append(obj("Ground", tag="Ground", position=[ox, -0.5, oz], scale=[size_x, 1, size_z],
                    components=[mesh("box", ground, cast=False), comp("Collider", shape=0, size=[1, 1, 1],
                                                                     friction=1.0)]))
    for i in range(n):
        a, b = pts[i], pts[(i + 1) % n]
        mx, mz = (a[0] + b[0]) / 2 + ox, (a[1] + b[1]) / 2 + oz
        length = math.hypot(b[0] - a[0], b[1] - a[1]) + 0.6
        y = math.degrees(math.atan2(b[0] - a[0], b[1] - a[1]))
        kids.append(obj(f"Road{i}", position=[mx, 0.01, mz], rotation=[0, y, 0], scale=[2 * half_width, 0.02, length],
                        components=[mesh("box", road, cast=False)]))
    # Start/finish gantry, and the kerbs on the grid.
    sx, sz = pts[0][0] + ox, pts[0][1] + oz
    kids.append(obj("StartLine", position=[sx, 0.03, sz], rotation=[0, yaw, 0], scale=[2 * half_width, 0.02, 1.5],
                    components=[mesh("box", "checker", cast=False)]))
    for side in (-1, 1):
        kids.append(obj(f"GantryPost{'L' if side < 0 else 'R'}",
                        position=[sx + rx * side * (half_width + 1), 3, sz + rz * side * (half_width + 1)],
                        scale=[0.6, 6, 0.6], components=[mesh("box", "barrier")]))
    kids.append(obj("GantryBeam", position=[sx, 6.2, sz], rotation=[0, yaw, 0], scale=[2 * half_width + 3, 0.8, 0.8],
                    components=[mesh("box", "checker")]))
    # Scenery round the outside.
    for k in range(24):
        i = (k * n) // 24
        rxk, rzk, _, _ = _right(pts, i)
        d = half_width + 9 + (k % 3) * 5
        px, pz = pts[i][0] + ox + rxk * d, pts[i][1] + oz + rzk * d
        kids.append(obj(f"Scenery{k}", position=[px, 0, pz], rotation=[0, k * 37 % 360, 0],
                        scale=1.4 + (k % 4) * 0.3, components=[mesh(scenery[0], *scenery[1:])]))
    # Tyre stacks on the inside of the bends.
    return obj(f"Track{index}", active=False, components=[
        comp("RaceTrack", trackName=name, centreLine=centre, racingLine=racing, halfWidth=half_width,
             gridSpots=grid, checkpoints=checkpoints)], children=kids)


def stand_in_tracks():
    return [
        oval_track(0, "Harbour Loop", 150, 42, 7.5, "concrete", "asphalt", ["tree", "tree_trunk", "leaves"], (0, 0)),
        oval_track(1, "Dune Run", 190, 55, 8.0, "ground_sand", "asphalt", ["traffic_cone", "traffic_cone", "cone_band"],
                   (600, 0)),
        oval_track(2, "Canyon Ring", 120, 36, 7.0, "ground_dirt", "road", ["pine", "tree_trunk", "pine"], (0, 600)),
        oval_track(3, "Night Docks", 170, 48, 7.5, "ground_grass", "asphalt", ["pine", "tree_trunk", "pine"],
                   (600, 600)),
    ]


def with_containers(root):
    """Adds the race containers the race record points at: Path (the racing
    line's holder), Grid (one child per grid spot, pole first) and Checkpoints
    (one child per checkpoint, at its centre point)."""
    rt = next(c for c in root["components"] if c["type"] == "RaceTrack")
    spots = [obj(f"Spot{k}", position=g[:3], rotation=[0, g[3], 0]) for k, g in enumerate(rt["gridSpots"])]
    gates = [obj(f"Gate{k}", position=rt["centreLine"][i]) for k, i in enumerate(rt["checkpoints"])]
    root.setdefault("children", [])
    root["children"] += [obj("Path"), obj("Grid", children=spots), obj("Checkpoints", children=gates),
                         marshal_board(rt)]
    return root


def marshal_board(rt):
    """A marshal's chequered board on a pole beside the road just past the pole
    position; the board turns to face the player's camera all race long."""
    x, y, z, yaw = rt["gridSpots"][0]
    centre = min(rt["centreLine"], key=lambda c: (c[0] - x) ** 2 + (c[2] - z) ** 2)
    f = (math.sin(math.radians(yaw)), math.cos(math.radians(yaw)))
    left = (-f[1], f[0])
    side = rt["halfWidth"] + 2.6
    pos = [centre[0] + f[0] * 16 + left[0] * side, centre[1], centre[2] + f[1] * 16 + left[1] * side]
    return obj("MarshalBoard", position=pos, children=[
        obj("Pole", position=[0, 1.6, 0], scale=[0.12, 3.2, 0.12], components=[mesh("box", "flag_pole")]),
        obj("Board", position=[0, 3.9, 0], components=[comp("LookAtObject")], children=[
            obj("Face", scale=[2.4, 1.6, 0.08], components=[mesh("box", "checker")])]),
    ])


def track_roots():
    roots = tracks.track_objects() if HAVE_TRACKS else stand_in_tracks()
    return [with_containers(r) for r in roots]


# --- the interface ---------------------------------------------------------------------------------

def box(name, caption, value, anchor, pos, size, pivot, value_pt=40):
    return node(name, anchor=anchor, pos=pos, size=size, pivot=pivot, comps=[image(DARK, radius=16)], children=[
        label("Caption", caption, anchor=(0.5, 0), pos=(0, 6), size=(size[0] - 12, 22), size_pt=16,
              color=[1, 0.85, 0.5, 1], pivot=(0.5, 0), bold=True),
        label("Value", value, anchor=(0.5, 1), pos=(0, -6), size=(size[0] - 12, size[1] - 34), size_pt=value_pt,
              bold=True, pivot=(0.5, 1)),
    ])


def driving_controls():
    ctl = "Canvas/Controls"

    def hold(name, anchor, pos, size, color, icon, pivot, extra=()):
        b = button(name, None, [], anchor=anchor, pos=pos, size=size, color=color, icon=icon,
                   extra=[comp("HoldButton")] + list(extra))
        b["components"][0]["pivot"] = list(pivot)
        return b
    left = hold("SteerLeft", (0, 1), (30, -30), (120, 120), [1, 1, 1, 0.25], "arrow", (0, 1))
    left["children"][0]["rotation"] = [0, 0, 180]
    right = hold("SteerRight", (0, 1), (170, -30), (120, 120), [1, 1, 1, 0.25], "arrow", (0, 1))
    gas = hold("Gas", (1, 1), (-30, -30), (110, 150), [0.2, 0.8, 0.3, 0.45], "pedal", (1, 1))
    brake = hold("Brake", (1, 1), (-160, -30), (110, 120), [0.9, 0.25, 0.2, 0.45], "pedal", (1, 1))
    nitro = node("Nitro", anchor=(1, 1), pos=(-30, -200), size=(110, 110), pivot=(1, 1),
                 comps=[image([0.15, 0.55, 1, 0.5], shape="circle"),
                        comp("HoldButton", onDown=[call("RaceNitro", "NitroCustom1", "onButtonDown")],
                             onUp=[call("RaceNitro", "NitroCustom1", "onButtonUp")])],
                 children=[node("Gauge", stretch=True, inset=8,
                                comps=[image([0.35, 0.85, 1, 0.9], shape="circle", fill="radial", fill_amount=1,
                                             raycast=False)]),
                           label("Label", "N2O", size=(100, 40), size_pt=26, bold=True)])
    return node("Controls", stretch=True, active=False, children=[
        left, right, gas, brake, nitro,
        obj("Steering", components=[comp("OnScreenAxis", axis="Horizontal", positive=f"{ctl}/SteerRight",
                                         negative=f"{ctl}/SteerLeft")]),
        obj("Throttle", components=[comp("OnScreenAxis", axis="Vertical", positive=f"{ctl}/Gas",
                                         negative=f"{ctl}/Brake")]),
    ])


def hud():
    h = "Canvas/HUD"
    pause = button("Pause", None, [call(RACE, RM, "onPause")], anchor=(1, 0), pos=(-20, 18), size=(64, 64),
                   color=DARK, icon="pause")
    pause["components"][0]["pivot"] = [1, 0]
    return node("HUD", stretch=True, active=False, children=[
        # Right of the minimap, which takes the upper-left corner (to 21% of the width).
        box("Position", "POSITION", "1/6", (0.21, 0), (16, 36), (170, 96), (0, 0), value_pt=48),
        box("Lap", "LAP", "1/3", (0.5, 0), (-95, 18), (170, 96), (0.5, 0)),
        box("Time", "TIME", "0:00.00", (0.5, 0), (95, 18), (190, 96), (0.5, 0), value_pt=34),
        node("Clock", anchor=(0.5, 0), pos=(0, 124), size=(230, 62), pivot=(0.5, 0), active=False,
             comps=[image([0.45, 0.08, 0.06, 0.85], radius=16)], children=[
                 label("Caption", "TIME LEFT", anchor=(0, 0.5), pos=(12, 0), size=(110, 40), size_pt=18, h="left",
                       pivot=(0, 0.5), bold=True, color=[1, 0.85, 0.5, 1]),
                 label("Value", "0.0", anchor=(1, 0.5), pos=(-12, 0), size=(100, 50), size_pt=34, h="right",
                       pivot=(1, 0.5), bold=True)]),
        # The cars' speed label is found at HUD/DrivingUI/Speed/Value, as in the stunt levels.
        node("DrivingUI", stretch=True, children=[
            node("Speed", anchor=(0.5, 1), pos=(0, -24), size=(170, 60), pivot=(0.5, 1),
                 comps=[image(DARK, radius=16)], children=[
                     label("Value", "0", anchor=(0, 0.5), pos=(10, 0), size=(96, 50), size_pt=34, h="right",
                           bold=True, pivot=(0, 0.5)),
                     label("Unit", "km/h", anchor=(0, 0.5), pos=(110, 4), size=(54, 30), size_pt=17, h="left",
                           pivot=(0, 0.5))])]),
        pause,
    ]), h


def results_panel():
    p = "Canvas/Results/Card"
    cols = [("Rank", -300, 60, "center"), ("Driver", -150, 200, "left"), ("Vehicle", 80, 200, "left"),
            ("Time", 270, 140, "right")]

    def row(name, texts, y, pt=24, color=WHITE, bold=None):
        kids = []
        for (col, x, w, h), t in zip(cols, texts):
            kids.append(label(col, t, anchor=(0.5, 0.5), pos=(x, 0), size=(w, 36), size_pt=pt, h=h, color=color,
                              bold=bold))
        return node(name, anchor=(0.5, 0), pos=(0, y), size=(700, 40), pivot=(0.5, 0), children=kids)
    rows = [row(f"Row{k}", [str(k + 1), "", "", ""], 150 + k * 42) for k in range(MAX_CARS)]
    header = row("Header", ["#", "DRIVER", "VEHICLE", "TIME"], 108, pt=18, color=[1, 0.85, 0.5, 1], bold=True)
    restart = button("Restart", "RESTART", [call(RACE, RM, "onRestart")], anchor=(0.5, 1), pos=(-130, -26),
                     size=(220, 64), color=BLUE)
    menu = button("Menu", "MENU", [call(RACE, RM, "onMenu")], anchor=(0.5, 1), pos=(130, -26), size=(220, 64),
                  color=ACCENT)
    for b in (restart, menu):
        b["components"][0]["pivot"] = [0.5, 1]
    card = panel("Card", size=(760, 600), color=[0.05, 0.07, 0.12, 0.94], children=[
        label("Title", "RESULTS", anchor=(0.5, 0), pos=(0, 26), size=(700, 64), size_pt=48, bold=True, color=GOLD,
              pivot=(0.5, 0)),
        header] + rows + [restart, menu])
    return node("Results", stretch=True, active=False, comps=[image([0, 0, 0, 0.45], shape="rect")],
                children=[card]), [f"{p}/Row{k}" for k in range(MAX_CARS)]


def pause_panel():
    buttons = [button("Resume", "RESUME", [call(RACE, RM, "onResume")], color=GREEN),
               button("Restart", "RESTART", [call(RACE, RM, "onRestart")], color=BLUE),
               button("Menu", "MENU", [call(RACE, RM, "onMenu")], color=BLUE)]
    kids = [label("Title", "PAUSED", anchor=(0.5, 0), pos=(0, 26), size=(480, 60), size_pt=44, bold=True,
                  pivot=(0.5, 0))]
    for i, b in enumerate(buttons):
        b["components"][0].update(anchorMin=[0.5, 0], anchorMax=[0.5, 0], pivot=[0.5, 0],
                                  anchoredPosition=[0, 120 + i * 84])
        kids.append(b)
    return node("PausePanel", stretch=True, active=False, comps=[image([0, 0, 0, 0.55], shape="rect")],
                children=[panel("Card", size=(520, 400), color=DARK, children=kids)])


def loading_screen():
    l = "Canvas/Loading"
    return node("Loading", stretch=True, active=False,
                comps=[image([0.05, 0.08, 0.16, 1], shape="rect"),
                       comp("LoadingBarScript", LoadingSceneName="MainMenu", loadingText=f"{l}/Text",
                            sliderBar=f"{l}/BarBack")],
                children=[
                    label("Title", "stuntdrive", anchor=(0.5, 0.4), size=(600, 90), size_pt=72, bold=True,
                          color=GOLD),
                    panel("BarBack", anchor=(0.5, 0.62), size=(520, 26), color=[1, 1, 1, 0.15], radius=13,
                          extra=[comp("Slider", value=0, fillRect=f"{l}/BarBack/Bar")],
                          children=[node("Bar", stretch=True, comps=[image(ACCENT, radius=13)])]),
                    label("Text", "Loading...", anchor=(0.5, 0.7), size=(400, 40), size_pt=26),
                ])


def interface():
    race_hud, h = hud()
    results, rows = results_panel()
    # High in the picture, clear of the player's car.
    countdown = label("Countdown", "3", anchor=(0.5, 0.3), size=(700, 240), size_pt=170, color=GOLD, bold=True,
                      active=False)
    notice = panel("Notice", anchor=(0.5, 0), pos=(0, 200), size=(520, 58), color=[0.75, 0.15, 0.12, 0.92],
                   active=False, children=[label("Text", "", size=(500, 50), size_pt=26, bold=True)])
    coins = panel("Coins", anchor=(0, 0), pos=(20, 124), size=(170, 48), color=DARK, children=[
        icon("Coin", "coin", anchor=(0, 0.5), pos=(12, 0), size=(30, 30), color=GOLD, pivot=(0, 0.5)),
        label("Value", "0", anchor=(0, 0.5), pos=(52, 0), size=(110, 40), size_pt=24, bold=True, color=GOLD, h="left",
              pivot=(0, 0.5))])
    ui_fields = dict(starsObj="Canvas/Coins/Value", loading="Canvas/Loading", carControls="Canvas/Controls",
                     pausePanel="Canvas/PausePanel")
    ui = canvas("Canvas", [race_hud, coins, driving_controls(), countdown, notice, results, pause_panel(),
                           loading_screen()])
    ui["components"].append(comp("UIManager", **ui_fields))
    race_ui = comp("RaceInterface", hud=h, position=f"{h}/Position/Value", lap=f"{h}/Lap/Value", lapBox=f"{h}/Lap",
                   raceTime=f"{h}/Time/Value", countdown="Canvas/Countdown", checkpointTimer=f"{h}/Clock/Value",
                   checkpointBox=f"{h}/Clock", notice="Canvas/Notice", noticeText="Canvas/Notice/Text",
                   resultsPanel="Canvas/Results", resultsTitle="Canvas/Results/Card/Title", resultRows=rows,
                   pausePanel="Canvas/PausePanel")
    return ui, race_ui


# --- the scene ---------------------------------------------------------------------------------------

def environment():
    return [
        obj("Sun", rotation=[48, 30, 0],
            components=[comp("Light", color=[1.0, 0.95, 0.86], intensity=1.15, shadows=True)]),
        obj("Sky", components=[comp("RenderSettings", skyTop=[0.20, 0.42, 0.82], skyHorizon=[0.78, 0.86, 0.96],
                                    skyBottom=[0.45, 0.45, 0.40], fog=True, fogFromSky=True, fogStart=160,
                                    fogEnd=700, ambientSky=[0.62, 0.72, 0.90], ambientGround=[0.40, 0.36, 0.30],
                                    ambientIntensity=0.75, shadowDistance=90)]),
    ]


def burst(name, color):
    """A pickup's effect template (copied where a pickup is taken)."""
    return obj(name, components=[comp("ParticleSystem", playOnAwake=True, loop=False, duration=0.6, burstOnPlay=24,
                                      startLifetime=0.8, startSpeed=6, startSize=0.5, endSize=0.1, startColor=color,
                                      endColor=color[:3] + [0], gravity=-4, spreadAngle=180, additive=True)])


def race_car(v):
    # The stunt prefab's pickups and speed label point into this scene's own objects.
    return obj(v["object"], prefab=v["object"], active=False)


def build(vehicles):
    roots = track_roots()
    cars = [f"Cars/{v['object']}" for v in vehicles]
    ui, race_ui = interface()
    host = comp("MultiLevelPlayerCars", PlayerCars=cars, Wineffects="GameCamera/Fireworks", CarControlsBtn="Canvas/Controls",
                pathContainer=[f"Tracks/{r['name']}/Path" for r in roots],
                spawnpointContainer=[f"Tracks/{r['name']}/Grid" for r in roots],
                checkpointContainer=[f"Tracks/{r['name']}/Checkpoints" for r in roots],
                startSound="Race", loadingScreen="Canvas/Loading")
    manager = comp("RaceManager", interface="Canvas", followCamera="GameCamera", loadSettings=True,
                   driverNames=DRIVERS, vehicleNames=[v["name"] for v in vehicles])
    race_ui_holder = ui
    race_ui_holder["components"].append(race_ui)
    gm = comp("MultiLevelGameManager", levels=["RaceStart"], PlayerCars=cars, gameCamera="GameCamera",
              cinematicCamera="CinematicCamera", fireWorks="GameCamera/Fireworks", bgMusicSource="GameManager",
              bgMusic=["race_music"])
    start_spot = roots[0]["components"][0]["gridSpots"][0]
    # The tracks bring their own sun and sky; the stand-ins share one.
    objects = ([] if HAVE_TRACKS else environment()) + [
        obj("GameManager", components=[gm, comp("AudioSource", loop=True, volume=0.45, ignoreListenerVolume=True)]),
        obj("RaceStart", active=False, components=[comp("LevelController", playerPosition="RaceStart/Spot")],
            children=[obj("Spot", position=start_spot[:3], rotation=[0, start_spot[3], 0])]),
        obj(RACE, components=[host, manager, comp("AudioSource", clip="beep", volume=0.8)]),
        # The player's nitro, on an object of its own: hiding the empty button or
        # the controls does not end it. The rig camera is the follow camera's.
        obj("RaceNitro", components=[
            comp("NitroCustom1", gas="Canvas/Controls/Gas", myPlayerCamera="GameCamera",
                 nitro_button="Canvas/Controls/Nitro", nitrobtnimage="Canvas/Controls/Nitro/Gauge", nitrouse=5)]),
        obj("Effects", position=[0, -400, 0], children=[burst(n, c) for n, c in [
            ("StarBurst", [1.0, 0.85, 0.2, 1]), ("HeartBurst", [1.0, 0.3, 0.4, 1]), ("NitroBurst", [0.3, 0.7, 1.0, 1])]]),
        obj("Tracks", children=roots),
        obj("Cars", children=[race_car(v) for v in vehicles]),
        # The win effect rides with the follow camera, so it shows on every track.
        obj("GameCamera", position=[0, 10, -10],
            components=[comp("Camera", fieldOfView=60, depth=10), comp("FollowCamera", minFov=55, maxFov=68)],
            children=[obj("Fireworks", active=False, position=[0, 3, 16],
                          components=[comp("ParticleSystem", playOnAwake=True, loop=True, emissionRate=60,
                                           startLifetime=1.6, startSpeed=14, startSize=0.6, endSize=0.1,
                                           startColor=[1, 0.8, 0.2, 1], endColor=[1, 0.2, 0.5, 0], gravity=-6,
                                           spreadAngle=40, additive=True)])]),
        obj("CinematicCamera", active=False, position=[0, 30, -40], rotation=[30, 0, 0],
            components=[comp("Camera", fieldOfView=50, depth=30)]),
        ui,
        obj("Shortcuts", components=[
            comp("KeyShortcut", key="Escape", calls=[call(RACE, RM, "onPause")], onlyWhenActive="Canvas/HUD",
                 onlyWhenInactive="Canvas/PausePanel"),
            comp("KeyShortcut", key="Escape", calls=[call(RACE, RM, "onResume")], onlyWhenActive="Canvas/PausePanel"),
        ]),
    ] + services.race_services(hidden_while=["Canvas/PausePanel", "Canvas/Results", "Canvas/Loading"])
    return {"name": "MultiplayerScene", "objects": objects}
