"""RunnerScene: every single-player level, every vehicle, the driver, the
cameras and the in-level interface."""
from scene import box_collider, call, comp, mesh, obj, sphere_collider
from ui import (ACCENT, DARK_BLUE, BLUE, DARK, GOLD, GREEN, RED, WHITE, button, canvas, icon, image, label, node,
                panel, text)
import levels
import services

UIM = "Canvas/HUD"
SETTINGS = "Canvas/Settings"
# Right edge of the minimap, as a share of the screen width (GUIManager).
MAP_RIGHT = 0.21


def environment():
    # Sun, sky and sea belong to each level (its theme's look; see themes.py).
    return [
        obj("OceanSound", components=[comp("AudioSource", clip="water_ambient", loop=True, playOnAwake=True,
                                            volume=0.35)]),
    ]


def effects():
    """Templates copied where a pickup is taken (kept far below the course)."""
    def burst(name, color):
        return obj(name, components=[comp("ParticleSystem", playOnAwake=True, loop=False, duration=0.6,
                                          burstOnPlay=24, startLifetime=0.8, startSpeed=6, startSize=0.5,
                                          endSize=0.1, startColor=color, endColor=[color[0], color[1], color[2], 0],
                                          gravity=-4, spreadAngle=180, additive=True)])
    return obj("Effects", position=[0, -400, 0], children=[
        burst("StarBurst", [1.0, 0.85, 0.2, 1]),
        burst("HeartBurst", [1.0, 0.3, 0.4, 1]),
        burst("NitroBurst", [0.3, 0.7, 1.0, 1]),
        obj("Ripple", active=False, components=[
            comp("ParticleSystem", playOnAwake=True, loop=False, burstOnPlay=40, startSpeed=4, startSize=0.6,
                 endSize=1.6, startColor=[0.85, 0.93, 1, 0.9], endColor=[0.85, 0.93, 1, 0], gravity=1,
                 spreadAngle=60),
            comp("AudioSource", clip="splash", playOnAwake=True)]),
    ])


def hud():
    # The minimap takes the upper-left corner (3% to 21% of the width, 5% to 33%
    # of the height); the counters stand just right of it.
    coin_box = panel("CoinBox", anchor=(MAP_RIGHT, 0), pos=(16, 36), size=(170, 54), children=[
        icon("Coin", "coin", anchor=(0, 0.5), pos=(10, 0), size=(36, 36), color=GOLD, pivot=(0, 0.5)),
        label("Value", "0", anchor=(0, 0.5), pos=(56, 0), size=(104, 40), size_pt=28, h="left", pivot=(0, 0.5), bold=True),
    ])
    heart_box = panel("HeartBox", anchor=(MAP_RIGHT, 0), pos=(16, 98), size=(130, 54), children=[
        icon("Heart", "heart", anchor=(0, 0.5), pos=(10, 0), size=(34, 34), color=RED, pivot=(0, 0.5)),
        label("Value", "0", anchor=(0, 0.5), pos=(54, 0), size=(70, 40), size_pt=28, h="left", pivot=(0, 0.5), bold=True),
    ])
    for box in (coin_box, heart_box):
        box["components"][0]["pivot"] = [0, 0]
    # A frame behind the minimap (GUIManager draws the map itself over the canvas).
    map_frame = obj("MapFrame", components=[
        comp("RectTransform", anchorMin=[0.03, 0.05], anchorMax=[MAP_RIGHT, 0.33], pivot=[0.5, 0.5],
             anchoredPosition=[0, 0], sizeDelta=[10, 10]),
        image([0.05, 0.07, 0.12, 0.9], radius=8)])
    level_label = panel("LevelLabel", anchor=(0.5, 0), pos=(0, 18), size=(200, 54), children=[
        label("Text", "Free Ride", size=(190, 44), size_pt=28, bold=True),
    ])
    pause = button("Pause", None, [call(UIM, "UIManager", "onPaused")], anchor=(1, 0), pos=(-20, 18),
                   size=(64, 64), color=DARK, icon="pause")
    pause["components"][0]["pivot"] = [1, 0]

    ctl = f"{UIM}/DrivingUI/Controls"
    steer_left = button("SteerLeft", None, [], anchor=(0, 1), pos=(30, -30), size=(120, 120), color=[1, 1, 1, 0.25],
                        icon="arrow", extra=[comp("HoldButton")])
    steer_left["components"][0]["pivot"] = [0, 1]
    # The arrow icon points right; the left button shows it turned round.
    steer_left["children"][0]["rotation"] = [0, 0, 180]
    steer_right = button("SteerRight", None, [], anchor=(0, 1), pos=(170, -30), size=(120, 120),
                         color=[1, 1, 1, 0.25], icon="arrow", extra=[comp("HoldButton")])
    steer_right["components"][0]["pivot"] = [0, 1]
    buttons_steer = node("ButtonsSteer", stretch=True, children=[
        steer_left, steer_right,
        obj("Steering", components=[comp("OnScreenAxis", axis="Horizontal", positive=f"{ctl}/ButtonsSteer/SteerRight",
                                         negative=f"{ctl}/ButtonsSteer/SteerLeft")]),
    ])
    wheel = node("Wheel", anchor=(0, 1), pos=(150, -150), size=(200, 200), pivot=(0.5, 0.5),
                 comps=[image([1, 1, 1, 0.85], texture="wheel", shape="rect"), comp("SteeringWheel", maxAngle=180)])
    wheel_steer = node("WheelSteer", stretch=True, active=False, children=[
        wheel, obj("WheelAxis", components=[comp("OnScreenAxis", axis="Horizontal", wheel=f"{ctl}/WheelSteer/Wheel")])])
    tilt_steer = node("TiltSteer", stretch=True, active=False, children=[
        label("Hint", "Steer with the mouse", anchor=(0, 1), pos=(30, -40), size=(320, 40), size_pt=20, h="left",
              pivot=(0, 1), color=[1, 1, 1, 0.8]),
        obj("Tilt", components=[comp("TiltSteering")])])
    gas = button("Gas", None, [], anchor=(1, 1), pos=(-30, -30), size=(110, 150), color=[0.2, 0.8, 0.3, 0.45],
                 icon="pedal", extra=[comp("HoldButton")])
    gas["components"][0]["pivot"] = [1, 1]
    brake = button("Brake", None, [], anchor=(1, 1), pos=(-160, -30), size=(110, 120), color=[0.9, 0.25, 0.2, 0.45],
                   icon="pedal", extra=[comp("HoldButton", onDown=[call("BrakeSound", "BrakeSoundHandler", "onBrakeDown")],
                                             onUp=[call("BrakeSound", "BrakeSoundHandler", "onBrakeUp")])])
    brake["components"][0]["pivot"] = [1, 1]
    nitro = node("Nitro", anchor=(1, 1), pos=(-30, -200), size=(110, 110), pivot=(1, 1),
                 comps=[image([0.15, 0.55, 1, 0.5], shape="circle"),
                        comp("HoldButton", onDown=[call("NitroControl", "NitroCustom", "onButtonDown")],
                             onUp=[call("NitroControl", "NitroCustom", "onButtonUp")])],
                 children=[node("Gauge", stretch=True, inset=8,
                                comps=[image([0.35, 0.85, 1, 0.9], shape="circle", fill="radial", fill_amount=1,
                                             raycast=False), comp("Image", fillOrigin=2) if False else None][:1]),
                           label("Label", "N2O", size=(100, 40), size_pt=26, bold=True)])
    nitro["children"][0]["components"][1]["fillOrigin"] = 2
    controls = node("Controls", stretch=True, active=False,
                    comps=[comp("ControlScheme", buttonsControls=f"{ctl}/ButtonsSteer", tiltControls=f"{ctl}/TiltSteer",
                                steeringControls=f"{ctl}/WheelSteer"),
                           comp("DisableBrakeSound", brakeSound="BrakeSound")],
                    children=[
        buttons_steer, wheel_steer, tilt_steer, gas, brake, nitro,
        obj("Throttle", components=[comp("OnScreenAxis", axis="Vertical", positive=f"{ctl}/Gas",
                                         negative=f"{ctl}/Brake")]),
    ])
    get_out = button("GetOut", "OUT", [call("GetInOut", "GetIn_OutController", "GetOutVehicle")], anchor=(1, 0),
                     pos=(-100, 18), size=(90, 64), color=BLUE, text_size=22)
    get_out["components"][0]["pivot"] = [1, 0]
    speed = panel("Speed", anchor=(0.5, 1), pos=(0, -24), size=(170, 60), children=[
        label("Value", "0 ", anchor=(0, 0.5), pos=(10, 0), size=(96, 50), size_pt=34, h="right", bold=True,
              pivot=(0, 0.5)),
        label("Unit", "km/h", anchor=(0, 0.5), pos=(110, 4), size=(54, 30), size_pt=17, h="left", pivot=(0, 0.5)),
    ])
    speed["components"][0]["pivot"] = [0.5, 1]
    driving = node("DrivingUI", stretch=True, active=False, children=[controls, get_out, speed])
    get_in = button("GetIn", "GET IN", [call("GetInOut", "GetIn_OutController", "GetInVehicle")], anchor=(0.5, 1),
                    pos=(0, -120), size=(220, 70), color=GREEN, active=False)
    on_foot = node("OnFootUI", stretch=True, children=[get_in])
    # The run's clock, started by the end of the countdown (LevelRun).
    clock = panel("RunClock", anchor=(0.5, 0), pos=(190, 25), size=(150, 40), color=[0.05, 0.07, 0.12, 0.6], children=[
        label("Value", "0:00.00", size=(140, 36), size_pt=24, bold=True),
    ])
    return node("HUD", stretch=True, comps=[comp("UIManager", **ui_manager_fields())],
                children=[map_frame, coin_box, heart_box, level_label, clock, pause, driving, on_foot])


def ui_manager_fields():
    c = "Canvas"
    return dict(
        pausePanel=f"{c}/PausePanel", failedPanel=f"{c}/FailedPanel", SkipLevelbtn=f"{c}/FailedPanel/Card/Skip",
        starCollecter=f"{c}/Notices/Star", heartCollecter=f"{c}/Notices/Heart",
        carControls=f"{c}/HUD/DrivingUI/Controls", watchVideoPanelRespawn=f"{c}/RespawnOffer",
        doubleRewardPanel=f"{c}/DoubleRewardPanel", loading=f"{c}/Loading", startSound=f"{c}/Countdown",
        levlNumberObj=f"{c}/HUD/LevelLabel", starsEffect=f"{c}/Complete",
        healthObj=f"{c}/HUD/HeartBox/Value", starsObj=f"{c}/HUD/CoinBox/Value",
        missionRewardText=f"{c}/Complete/Card/Mission/Value", timeReward=f"{c}/Complete/Card/Time/Value",
        totatReward=f"{c}/Complete/Card/Total/Value",
        three=f"{c}/Countdown/Three", two=f"{c}/Countdown/Two", one=f"{c}/Countdown/One", Go=f"{c}/Countdown/Go",
        positionSaved=f"{c}/Notices/Saved", positionRestored=f"{c}/Notices/Restored",
        noVideoAvail=f"{c}/Notices/NoVideo",
    )


def notice(name, caption, color, row=0):
    # Each kind of notice has its own row, so two at once never cover each other.
    return panel(name, anchor=(0.5, 0), pos=(0, 92 + 64 * row), size=(420, 56), color=color, active=False,
                 extra=[comp("hideObject", time=2.0)],
                 children=[label("Text", caption, size=(400, 50), size_pt=26, bold=True)])


def big(name, caption, color):
    return label(name, caption, size=(600, 220), size_pt=160, color=color, bold=True, active=False)


def menu_panel(name, title, buttons, color=DARK, extra_children=(), size=(520, 420)):
    kids = [label("Title", title, anchor=(0.5, 0), pos=(0, 26), size=(480, 60), size_pt=44, bold=True, pivot=(0.5, 0))]
    kids += list(extra_children)
    y = 130 + (len(extra_children) * 0)
    for i, b in enumerate(buttons):
        b["components"][0]["anchorMin"] = [0.5, 0]
        b["components"][0]["anchorMax"] = [0.5, 0]
        b["components"][0]["pivot"] = [0.5, 0]
        b["components"][0]["anchoredPosition"] = [0, y + i * 84]
        kids.append(b)
    return node(name, stretch=True, active=False, comps=[image([0, 0, 0, 0.55], shape="rect")], children=[
        panel("Card", size=size, color=color, children=kids)])


def reward_row(name, caption, y):
    return node(name, anchor=(0.5, 0), pos=(0, y), size=(440, 44), pivot=(0.5, 0), children=[
        label("Caption", caption, anchor=(0, 0.5), pos=(10, 0), size=(260, 40), size_pt=26, h="left", pivot=(0, 0.5)),
        label("Value", "0", anchor=(1, 0.5), pos=(-10, 0), size=(160, 40), size_pt=28, h="right", pivot=(1, 0.5),
              color=GOLD, bold=True),
    ])


def run_rows():
    """This run's time, the best time and the medal (filled by LevelRun)."""
    medal_row = reward_row("Medal", "Medal", 80)
    badge = icon("Badge", "star", anchor=(0.5, 0.5), pos=(40, 0), size=(34, 34), color=GOLD)
    badge["active"] = False
    medal_row["children"].append(badge)
    return node("Run", anchor=(0.5, 0), pos=(0, 254), size=(440, 124), pivot=(0.5, 0), children=[
        reward_row("YourTime", "Your time", 0),
        reward_row("Best", "Best", 40),
        medal_row,
    ])


def panels():
    lc = "Canvas/Complete"
    complete_card = panel("Card", size=(520, 570), children=[
        label("Title", "LEVEL COMPLETE!", anchor=(0.5, 0), pos=(0, 24), size=(480, 60), size_pt=44, color=GOLD,
              bold=True, pivot=(0.5, 0)),
        reward_row("Mission", "Mission reward", 100),
        reward_row("Time", "Time bonus", 150),
        reward_row("Total", "Total", 210),
        button("Double", "x2 WATCH VIDEO", [call(UIM, "UIManager", "DoubleRewardFunction")], anchor=(0.5, 0),
               pos=(0, 392), size=(300, 60), color=GREEN, text_size=24),
        button("Home", "HOME", [call(lc, "LevelCompleteBtns", "onHome")], anchor=(0.5, 0), pos=(-160, 475),
               size=(140, 60), color=BLUE),
        button("Restart", "RETRY", [call(lc, "LevelCompleteBtns", "onRestart")], anchor=(0.5, 0), pos=(0, 475),
               size=(140, 60), color=BLUE),
        button("Next", "NEXT", [call(lc, "LevelCompleteBtns", "onNext")], anchor=(0.5, 0), pos=(160, 475),
               size=(140, 60), color=ACCENT),
        run_rows(),
    ])
    for b in complete_card["children"][4:8]:
        b["components"][0]["pivot"] = [0.5, 0]
    complete = node("Complete", stretch=True, active=False,
                    comps=[image([0, 0, 0, 0.5], shape="rect"), comp("LevelCompleteBtns", loading="Canvas/Loading")],
                    children=[complete_card])
    # The pause dialog: its card gives way to the settings (and they to the control
    # scheme or the driving keys), and comes back when they close.
    card = "Canvas/PausePanel/Card"
    back_to_settings = call(SETTINGS, "SettingPanel", "ShowSettings")
    pause = menu_panel("PausePanel", "PAUSED", [
        button("Resume", "RESUME", [call(UIM, "UIManager", "onResume")], color=GREEN),
        button("Restart", "RESTART", [call(UIM, "UIManager", "onRestart")], color=BLUE),
        button("Settings", "SETTINGS", [call(card, "PanelSwitch", "Hide"), call(SETTINGS, "SettingPanel", "ShowSettings")],
               color=DARK_BLUE),
        button("Ghost", "GHOST: ON", [call("Ghost", "GhostCar", "ToggleGhost")], color=DARK_BLUE),
        button("Home", "HOME", [call(UIM, "UIManager", "onHome")], color=BLUE),
    ], size=(520, 584))
    pause["children"][0]["components"] += [
        comp("PanelSwitch"),
        comp("PanelNavigator", buttons=[f"{card}/{n}" for n in ("Resume", "Restart", "Settings", "Ghost", "Home")])]
    control_panel = menu_panel("ControlPanel", "CONTROLS", [
        button("Buttons", "BUTTONS", [call("Canvas", "ControlSettings", "ButtonsControl"), back_to_settings],
               color=BLUE, size=(300, 64)),
        button("Wheel", "STEERING WHEEL", [call("Canvas", "ControlSettings", "SteeringControl"), back_to_settings],
               color=BLUE, size=(300, 64)),
        button("Tilt", "TILT (MOUSE)", [call("Canvas", "ControlSettings", "TiltControl"), back_to_settings],
               color=BLUE, size=(300, 64)),
        button("Back", "BACK", [call("Canvas", "ControlSettings", "close"), back_to_settings], color=GREEN),
    ], size=(520, 500))
    cp = "Canvas/ControlPanel/Card"
    control_panel["children"][0]["components"].append(
        comp("PanelNavigator", buttons=[f"{cp}/{n}" for n in ("Buttons", "Wheel", "Tilt", "Back")]))
    settings = services.settings_panel(SETTINGS, "GameManager", "Canvas/Click", extra_buttons=[
        ("Controls", "CONTROL SCHEME", [call(SETTINGS, "SettingPanel", "HideSettings"),
                                        call("Canvas", "ControlSettings", "openSettings")]),
        ("Keys", "DRIVING KEYS", [call(SETTINGS, "SettingPanel", "HideSettings"),
                                  call("Canvas/Keys", "KeyRebindPanel", "Open")]),
    ], done_calls=[call(card, "PanelSwitch", "Show")])
    keys = services.key_panel("Canvas/Keys", [call("Canvas/Keys", "KeyRebindPanel", "Close"), back_to_settings])
    failed = menu_panel("FailedPanel", "LEVEL FAILED", [
        button("Restart", "RESTART", [call(UIM, "UIManager", "onRestart")], color=BLUE),
        button("Home", "HOME", [call(UIM, "UIManager", "onHome")], color=BLUE),
        button("Skip", "SKIP LEVEL (VIDEO)", [call(UIM, "UIManager", "SkipLevel")], color=ACCENT, size=(300, 64)),
    ], color=[0.35, 0.06, 0.06, 0.92])
    # The skip button is found by name at a fixed path; keep it a direct child of the card.
    respawn = menu_panel("RespawnOffer", "CONTINUE?", [
        button("Yes", "WATCH VIDEO", [call(UIM, "UIManager", "OnWatchVideoResetYes")], color=GREEN, size=(280, 64)),
        button("No", "NO THANKS", [call(UIM, "UIManager", "OnWatchVideoResetNo")], color=RED),
    ], size=(520, 340))
    double = menu_panel("DoubleRewardPanel", "REWARD DOUBLED!", [
        button("Ok", "GREAT", [call("Canvas/DoubleRewardPanel", "hideObject", "Hide")] if False else [],
               color=GREEN),
    ], size=(480, 260))
    countdown = node("Countdown", stretch=True, comps=[comp("AudioSource", clip="beep", volume=0.8)], children=[
        big("Three", "3", WHITE), big("Two", "2", WHITE), big("One", "1", WHITE), big("Go", "GO!", GOLD)])
    notices = node("Notices", stretch=True, children=[
        notice("Saved", "Position saved", [0.15, 0.45, 0.85, 0.9]),
        notice("Restored", "Position restored", [0.15, 0.55, 0.35, 0.9]),
        notice("Star", "+10 coins", [0.75, 0.55, 0.05, 0.9], row=1),
        notice("Heart", "+1 heart", [0.75, 0.15, 0.25, 0.9], row=2),
        notice("NoVideo", "No video available", [0.4, 0.4, 0.4, 0.9], row=1),
    ])
    loading = node("Loading", stretch=True, active=False,
                   comps=[image([0.05, 0.08, 0.16, 1], shape="rect"),
                          comp("LoadingBarScript", LoadingSceneName="RunnerScene", loadingText="Canvas/Loading/Text",
                               sliderBar="Canvas/Loading/BarBack")],
                   children=[
                       label("Title", "stuntdrive", anchor=(0.5, 0.4), size=(600, 90), size_pt=72, bold=True,
                             color=GOLD),
                       panel("BarBack", anchor=(0.5, 0.62), size=(520, 26), color=[1, 1, 1, 0.15], radius=13,
                             extra=[comp("Slider", value=0, fillRect="Canvas/Loading/BarBack/Bar")],
                             children=[node("Bar", stretch=True, comps=[image(ACCENT, radius=13)])]),
                       label("Text", "Loading...", anchor=(0.5, 0.7), size=(400, 40), size_pt=26),
                   ])
    click = obj("Click", components=[comp("AudioSource", clip="click", volume=0.8)])
    return [countdown, notices, pause, control_panel, settings, keys, failed, respawn, complete, double, loading,
            click]


def canvas_with_settings():
    c = canvas("Canvas", [hud()] + panels())
    c["components"].append(comp("ControlSettings", settingPanel="Canvas/ControlPanel"))
    return c


def nitro_and_brakes():
    return [
        obj("NitroControl", components=[
            comp("AudioSource", clip="nitro_burst"),
            comp("NitroCustom", gas="Canvas/HUD/DrivingUI/Controls/Gas", followCamera="GameCamera",
                 Maxspeed_atNitro=240, BrakeTorque_atNitro=5000, EngineTorque_atNitro=7000, nitrouse=5,
                 nitro_button="Canvas/HUD/DrivingUI/Controls/Nitro",
                 nitrobtnimage="Canvas/HUD/DrivingUI/Controls/Nitro/Gauge", resetnitro_sound="NitroControl")]),
        obj("BrakeSound", components=[comp("AudioSource", clip="squeal", loop=True, volume=0.7),
                                      comp("BrakeSoundHandler", camera="GameCamera")]),
    ]


def build(vehicles, driver_obj, car_objs, courses=None):
    """The scene; `courses` (if given) receives each level's course prefab by name."""
    lv = [f() for f in levels.LEVELS]
    built = [c.build() for c in lv]
    level_objs = [root for root, _ in built]
    if courses is not None:
        for root, course in built:
            courses[root["name"]] = course
    gm = comp("GameManager",
              cutscenedrift="CutsceneCamera", levels=[f"Level{i + 1}" for i in range(len(lv))],
              PlayerCars=[f"Cars/{v['object']}" for v in vehicles], TpsPlayer="TpsPlayer",
              AllCharacterTextyres=driver_obj["materials"], TpsPlayermesh="TpsPlayer/Body",
              defaultCameradelay=3.0, gameCamera="GameCamera", fireWorks="Fireworks",
              bgMusicSource="GameManager", oceaon_watersound="OceanSound", bgMusic=["music1", "music2", "music3"])
    objects = environment() + [
        obj("GameManager", components=[gm, comp("AudioSource", loop=True, volume=0.45, ignoreListenerVolume=True)]),
        obj("GetInOut", components=[comp("GetIn_OutController", playerCamera="PlayerCamera",
                                         vehicleCamera="GameCamera", playerUI="Canvas/HUD/OnFootUI",
                                         carUI="Canvas/HUD/DrivingUI", getInVehicle="Canvas/HUD/OnFootUI/GetIn")]),
        effects(),
    ] + nitro_and_brakes() + level_objs + [
        obj("Cars", children=car_objs),
        driver_obj["object"],
        obj("GameCamera", active=False, position=[0, 10, -10],
            components=[comp("Camera", fieldOfView=60, depth=10), comp("FollowCamera", minFov=50, maxFov=60)]),
        obj("PlayerCamera", position=[0, 9, -6],
            components=[comp("Camera", fieldOfView=60, depth=5), comp("OrbitCamera", target="TpsPlayer")]),
        obj("CutsceneCamera", active=False, position=[0, 12, 0],
            components=[comp("Camera", fieldOfView=50, depth=30), comp("CutsceneOrbit")]),
        obj("Fireworks", active=False, components=[comp("ParticleSystem", playOnAwake=True, loop=True,
                                                         emissionRate=60, startLifetime=1.6, startSpeed=14,
                                                         startSize=0.6, endSize=0.1, startColor=[1, 0.8, 0.2, 1],
                                                         endColor=[1, 0.2, 0.5, 0], gravity=-6, spreadAngle=40,
                                                         additive=True)]),
        canvas_with_settings(),
        obj("Starter", components=[comp("CallOnStart", calls=[call(UIM, "UIManager", "ThreeTwoOne")])]),
        # The best run of the level, driven as a see-through car (no collider).
        obj("Ghost", components=[comp("GhostCar", toggleLabel="Canvas/PausePanel/Card/Ghost/Label")]),
        obj("LevelRun", components=[comp("LevelRun", timerText="Canvas/HUD/RunClock/Value",
                                         resultTime="Canvas/Complete/Card/Run/YourTime/Value",
                                         resultBest="Canvas/Complete/Card/Run/Best/Value",
                                         resultMedal="Canvas/Complete/Card/Run/Medal/Value",
                                         medalBadge="Canvas/Complete/Card/Run/Medal/Badge")]),
        # Escape opens and closes the pause panel, like its buttons (not over the
        # end screens).
        # Inside the pause dialog it steps back out of the settings first.
        obj("Shortcuts", components=[
            comp("KeyShortcut", key="Escape", calls=[call("Canvas", "ControlSettings", "close"),
                                                     call(SETTINGS, "SettingPanel", "ShowSettings")],
                 onlyWhenActive="Canvas/ControlPanel"),
            comp("KeyShortcut", key="Escape", calls=[call(SETTINGS, "SettingPanel", "HideSettings"),
                                                     call("Canvas/PausePanel/Card", "PanelSwitch", "Show")],
                 onlyWhenActive=f"{SETTINGS}/Panel"),
            comp("KeyShortcut", key="Escape", calls=[call(UIM, "UIManager", "onPaused")],
                 onlyWhenActive="Canvas/HUD", onlyWhenInactive="Canvas/PausePanel"),
            comp("KeyShortcut", key="Escape", calls=[call(UIM, "UIManager", "onResume")],
                 onlyWhenActive="Canvas/PausePanel/Card"),
        ]),
    ] + services.gameplay_services(hidden_while=[
        f"Canvas/{p}" for p in ("PausePanel", "Settings/Panel", "Keys", "ControlPanel", "FailedPanel", "RespawnOffer",
                                "Complete", "DoubleRewardPanel", "Loading")])
    return {"name": "RunnerScene", "objects": objects}
