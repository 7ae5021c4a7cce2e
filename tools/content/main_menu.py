"""MainMenu: the first scene of the game. A sunset stunt yard with a turntable
in the middle, the menu controller and every panel of the front end: main
menu, driver and vehicle shops, mode, race and level choice, the daily reward
calendar, coin offers and the loading screen.

The 3D part: the camera rig (an Animator with the "Incamera" / "outcamera"
triggers, the main camera its child), the turntable the chosen vehicle drops
onto, one showcase slot per vehicle (named like the vehicle's object, since the
slot's name is what the level loads), mesh-only display models, the drivers on
their stand and the yard's props. A display car on the turntable belongs to the
main menu screen, so it shows and hides with it.

Also the menu's animator controllers.
"""
import math

from scene import call, comp, mesh, obj
from ui import ACCENT, BLUE, GOLD, GREEN, RED, WHITE, canvas, icon, image, node, panel, text
import prefabs
import services
import themes

C = "Canvas"
MENU = "Menu"
HANDLER = "MainMenuHandler"

CARD = [0.07, 0.10, 0.18, 0.92]
CARD_LIGHT = [0.14, 0.19, 0.32, 0.95]
DIM = [0.0, 0.0, 0.0, 0.6]
PURPLE = [0.50, 0.30, 0.85, 1.0]
GREY = [0.40, 0.44, 0.52, 1.0]
CLEAR = [1, 1, 1, 0]

TURNTABLE_TOP = 0.36
# Bottom-anchored controls stay clear of the advert banner along the bottom edge.
BOTTOM = 88
# The daily calendar gives these vehicles on days 2, 4 and 6: day -> (vehicle
# index, the reward notice's message). The day entries carry them
# (DailyRewardUI rewardVehicle / rewardMessage); the game has no other list.
DAILY_VEHICLES = {
    2: (11, "You are Rewarded by Firebrand"),
    4: (1, "You are Rewarded by Dam Hoover"),
    6: (6, "You are Rewarded by  Hannibal"),
}
DAILY_COINS = [500, 0, 1000, 0, 1500, 0, 3000]
RACES = [
    ("Circuit", "CIRCUIT", "Three laps against the pack. First over the line takes it all."),
    ("Elimination", "ELIMINATION", "Every 25 seconds the last car is out. Stay ahead to survive."),
    ("Checkpoints", "CHECKPOINTS", "Reach every gate before the clock runs dry. Each gate buys more time."),
    ("LapKnockout", "LAP KNOCKOUT", "One lap at a time, the slowest drops out until one car is left."),
]
TRACKS = ["Harbour Loop", "Dune Run", "Canyon Ring", "Night Docks"]
TRACK_COLORS = [BLUE, ACCENT, RED, PURPLE]


def handler(method, arg=None):
    return call(MENU, HANDLER, method, arg)


def pivot(n, p):
    n["components"][0]["pivot"] = list(p)
    return n


def anim(**fields):
    return comp("UiAnimation", **fields)


def pop():
    return anim(inEffect="scale", inEasing="easeOutBack", inDuration=0.35, outEffect="scale",
                outEasing="easeInBack", outDuration=0.2)


def fade():
    return anim(inEffect="fade", inEasing="easeOutQuad", inDuration=0.3, outEffect="fade", outDuration=0.2)


def pulse(enabled=True, amount=0.05, period=1.1):
    return anim(enabled=None if enabled else False, playInOnEnable=False, loopEffect="pulse",
                loopAmount=amount, loopPeriod=period)


def txt(name, t, anchor=(0.5, 0.5), pos=(0, 0), size=(300, 40), pt=24, color=WHITE, h="center", v="middle",
        bold=None, pivot_=None, outline=None, active=None):
    c = text(t, pt, color, h, v, bold)
    if outline:
        c["outline"] = True
    return node(name, anchor, pos, size, pivot_, [c], active=active)


def button(name, caption, calls, anchor=(0.5, 0.5), pos=(0, 0), size=(220, 64), color=ACCENT, pt=26,
           icon_name=None, icon_color=WHITE, pivot_=None, active=None, extra=(), radius=18):
    """A button with an optional icon left of its caption."""
    kids = []
    w, h = size
    if icon_name and caption:
        isz = min(h - 22, 40)
        kids.append(icon("Icon", icon_name, anchor=(0, 0.5), pos=(16, 0), size=(isz, isz), color=icon_color,
                         pivot=(0, 0.5)))
        kids.append(node("Label", anchor=(0, 0.5), pos=(22 + isz, 0), size=(w - 30 - isz, h), pivot=(0, 0.5),
                         comps=[text(caption, pt, WHITE, "center", bold=True)]))
    elif icon_name:
        isz = min(w, h) - 20
        kids.append(icon("Icon", icon_name, size=(isz, isz), color=icon_color))
    elif caption:
        kids.append(node("Label", stretch=True, comps=[text(caption, pt, WHITE, bold=True)]))
    b = comp("Button", onClick=list(calls))
    return node(name, anchor, pos, size, pivot_, [image(color, radius=radius), b] + list(extra), kids,
                active=active)


def arrow(name, calls, left, anchor, pos, active=None):
    b = button(name, None, calls, anchor=anchor, pos=pos, size=(84, 84), color=[0.05, 0.07, 0.12, 0.7],
               icon_name="arrow", radius=42, active=active)
    b["components"][0]["pivot"] = [0.5, 0.5]
    if left:
        b["children"][0]["rotation"] = [0, 0, 180]
    return b


def buy_button(name, calls, anchor, pos, pivot_):
    """Buy: the price label on child 0 (the panels write the price there)."""
    return node(name, anchor, pos, (250, 72), pivot_, [image(ACCENT, radius=20), comp("Button", onClick=calls),
                                                      pulse(amount=0.04)], [
        node("Price", anchor=(1, 0.5), pos=(-16, 0), size=(100, 60), pivot=(1, 0.5),
             comps=[text("0", 28, WHITE, "left", bold=True)]),
        icon("Coin", "coin", anchor=(1, 0.5), pos=(-122, 0), size=(32, 32), color=GOLD, pivot=(1, 0.5)),
        node("Caption", anchor=(0, 0.5), pos=(18, 0), size=(90, 60), pivot=(0, 0.5),
             comps=[text("BUY", 30, WHITE, "left", bold=True)]),
    ])


def title(name, t, sub=None):
    kids = [txt("Text", t, anchor=(0.5, 0), pos=(0, 0), size=(900, 70), pt=44, bold=True, pivot_=(0.5, 0),
                outline=True)]
    if sub:
        kids.append(txt("Sub", sub, anchor=(0.5, 0), pos=(0, 58), size=(900, 34), pt=20,
                        color=[0.92, 0.95, 1, 1], pivot_=(0.5, 0), outline=True))
    return node(name, anchor=(0.5, 0), pos=(0, 84), size=(900, 100), pivot=(0.5, 0), children=kids)


def back_button(calls):
    return button("Back", "BACK", calls, anchor=(0, 1), pos=(24, -BOTTOM), size=(170, 64), color=GREY, pt=26,
                  pivot_=(0, 1))


def next_button(calls, caption="NEXT", name="Next"):
    return button(name, caption, calls, anchor=(1, 1), pos=(-24, -BOTTOM), size=(210, 72), color=GREEN, pt=30,
                  pivot_=(1, 1), extra=[pulse(amount=0.04)])


# --- top bar -------------------------------------------------------------------------


def top_bar():
    coins = panel("Coins", anchor=(0, 0), pos=(20, 16), size=(200, 54), children=[
        icon("Icon", "coin", anchor=(0, 0.5), pos=(10, 0), size=(36, 36), color=GOLD, pivot=(0, 0.5)),
        txt("Value", "0", anchor=(0, 0.5), pos=(56, 0), size=(136, 40), pt=28, h="left", bold=True,
            pivot_=(0, 0.5)),
    ])
    pivot(coins, (0, 0))
    hearts = panel("Hearts", anchor=(0, 0), pos=(232, 16), size=(232, 54), children=[
        icon("Icon", "heart", anchor=(0, 0.5), pos=(10, 0), size=(34, 34), color=RED, pivot=(0, 0.5)),
        txt("Value", "0", anchor=(0, 0.5), pos=(52, 0), size=(60, 40), pt=28, h="left", bold=True,
            pivot_=(0, 0.5)),
        button("ToCoins", "TO COINS", [handler("HeartToCoins")], anchor=(1, 0.5), pos=(-7, 0), size=(112, 40),
               color=ACCENT, pt=18, pivot_=(1, 0.5), radius=12),
    ])
    pivot(hearts, (0, 0))
    free = button("FreeCoins", "FREE +300", [handler("onWatchVideo")], anchor=(1, 0), pos=(-20, 16),
                  size=(210, 54), color=GREEN, pt=22, icon_name="coin", icon_color=GOLD, pivot_=(1, 0),
                  extra=[pulse(amount=0.035, period=1.4)])
    return node("TopBar", stretch=True, children=[coins, hearts, free])


# --- main menu -----------------------------------------------------------------------

# The side buttons: Settings opens the settings panel; the other four are bound
# at start by the pop-up manager, which opens its question for them.
SIDE = [("Settings", "SETTINGS"), ("Rate", "RATE US"), ("MoreGames", "MORE GAMES"), ("Privacy", "PRIVACY"),
        ("Exit", "EXIT")]

# Addresses the pop-ups open (scene data; the rate page is the store's page of
# the game's own identifier).
MORE_GAMES_LINK = "https://stuntdrive.example.org/games"
PRIVACY_POLICY_LINK = "https://stuntdrive.example.org/privacy"


def main_menu(vehicles):
    mm = f"{C}/MainMenu"
    # The logo bobs gently and the play button breathes (tweens started each time
    # the main screen shows).
    logo = node("Logo", anchor=(0, 0), pos=(48, 100), size=(560, 170), pivot=(0, 0), comps=[
        pop(), comp("TweenControllerForUi", _type="moveTo", _transformType="vector3", _vec3=[0, -10, 0],
                    speed_time=1.8, delay=0.4, islocal=True, ignoretimescale=True, easetype="easeInOutSine",
                    looptypes="pingPong")], children=[
        txt("Stunt", "STUNT", anchor=(0, 0), pos=(0, 0), size=(560, 96), pt=84, color=GOLD, h="left", bold=True,
            pivot_=(0, 0), outline=True),
        txt("Drive", "DRIVE", anchor=(0, 0), pos=(0, 78), size=(560, 96), pt=84, color=WHITE, h="left", bold=True,
            pivot_=(0, 0), outline=True),
        txt("Tag", "Ramps, loops and a long way down.", anchor=(0, 0), pos=(4, 168), size=(560, 30), pt=20,
            color=[1, 0.92, 0.8, 1], h="left", pivot_=(0, 0), outline=True),
    ])
    play = button("Play", "PLAY", [handler("OnPlayClicked")], anchor=(0.5, 1), pos=(0, -BOTTOM), size=(330, 100),
                  color=GREEN, pt=44, pivot_=(0.5, 1), extra=[
                      comp("TweenControllerForUi", _type="scaleTo", _transformType="vector3", _vec3=[1.06, 1.06, 1],
                           speed_time=0.6, islocal=True, ignoretimescale=True, easetype="easeInOutSine",
                           looptypes="pingPong")])
    daily = node("DailyButton", anchor=(0, 1), pos=(40, -BOTTOM - 6), size=(230, 88), pivot=(0, 1),
                 comps=[image(GOLD, radius=20), comp("Button", onClick=[
                     call(f"{C}/Daily", "DailyRewardsInterface", "showDailyRewardsPanel"),
                     call("Sounds/Forward", "AudioSource", "Play")]), pulse(amount=0.04, period=1.6)],
                 children=[
                     icon("Icon", "star", anchor=(0, 0.5), pos=(14, 0), size=(54, 54), color=[1, 1, 1, 1],
                          pivot=(0, 0.5)),
                     txt("Caption", "DAILY REWARD", anchor=(0, 0), pos=(76, 12), size=(150, 30), pt=20, bold=True,
                         h="left", color=[0.25, 0.12, 0.0, 1], pivot_=(0, 0)),
                     txt("Time", "READY!", anchor=(0, 0), pos=(76, 44), size=(150, 32), pt=24, bold=True, h="left",
                         pivot_=(0, 0)),
                 ])
    side = []
    for i, (name, caption) in enumerate(SIDE):
        calls = [call(f"{C}/Settings", "SettingPanel", "ShowSettings")] if name == "Settings" else []
        side.append(node(name, anchor=(1, 0), pos=(-24, 96 + i * 62), size=(200, 52), pivot=(1, 0), comps=[
            image(CARD, radius=16), comp("Button", onClick=calls),
        ], children=[txt("Label", caption, size=(200, 52), pt=22, bold=True)]))
    side_group = node("Side", stretch=True, children=side)
    # The main screen's own display car, the calendar's first prize, on the turntable
    # (3D, but part of the screen, so it hides and shows with it).
    hero = vehicles[min(DAILY_VEHICLES[2][0], len(vehicles) - 1)]
    showpiece = obj("Showpiece", position=[0, TURNTABLE_TOP, 0], rotation=[0, 215, 0],
                    components=[comp("SelectionCameraRotation", cameraRotateSpeed=5)],
                    children=[obj("Car", prefab=f"Menu{hero['object']}")])
    return node("MainMenu", stretch=True, children=[showpiece, logo, daily, side_group, play])


# --- driver and vehicle panels -------------------------------------------------------


def character_panel(characters):
    p = f"{C}/CharacterPanel"
    card = panel("NameCard", anchor=(0, 0.5), pos=(24, 30), size=(320, 150), color=CARD, children=[
        txt("Caption", "DRIVER", anchor=(0, 0), pos=(20, 16), size=(280, 24), pt=18, bold=True, h="left",
            color=[0.8, 0.86, 1, 1], pivot_=(0, 0)),
        txt("Name", characters[0]["name"], anchor=(0, 0), pos=(20, 40), size=(280, 60), pt=44, bold=True, h="left",
            pivot_=(0, 0)),
        txt("Info", "Buckled up and ready to fly.", anchor=(0, 0), pos=(20, 104), size=(280, 28), pt=18, h="left",
            color=[1, 0.92, 0.75, 1], pivot_=(0, 0)),
    ])
    pivot(card, (0, 0.5))
    sel = comp("CharacterSelection",
               Characters=[f"Drivers/{c['object']}" for c in characters], CharacterPos="DriverStand",
               CharacterPrice=[c["price"] for c in characters], CharacterNames=[c["name"] for c in characters],
               carename=f"{p}/NameCard/Name", nextBtn=f"{p}/Next", buyButton=f"{p}/Buy")
    return node("CharacterPanel", stretch=True, active=False, comps=[sel, fade()], children=[
        title("Title", "CHOOSE YOUR DRIVER", "Every driver is fearless. Some are more stylish."),
        card,
        arrow("Left", [call(p, "CharacterSelection", "Left")], True, (0.5, 0.5), (-250, 10)),
        arrow("Right", [call(p, "CharacterSelection", "Right")], False, (0.5, 0.5), (250, 10)),
        back_button([handler("onCharcterSelectBack")]),
        buy_button("Buy", [call(p, "CharacterSelection", "Buy")], (0.5, 1), (0, -BOTTOM), (0.5, 1)),
        next_button([handler("onCharacterNext")]),
    ])


def stat_row(name, caption, y, value, color):
    return node(name, anchor=(0, 0), pos=(20, y), size=(280, 44), pivot=(0, 0), children=[
        txt("Caption", caption, anchor=(0, 0), pos=(0, 0), size=(200, 20), pt=18, bold=True, h="left",
            color=[0.8, 0.86, 1, 1], pivot_=(0, 0)),
        node("Track", anchor=(0, 0), pos=(0, 24), size=(280, 16), pivot=(0, 0),
             comps=[image([1, 1, 1, 0.12], radius=8)], children=[
                 node("Fill", stretch=True, comps=[image(color, radius=8, fill="horizontal", fill_amount=value)]),
             ]),
    ])


def car_panel(vehicles):
    p = f"{C}/CarPanel"
    v0 = vehicles[0]
    stats = panel("Stats", anchor=(0, 0.5), pos=(24, 30), size=(320, 240), color=CARD, children=[
        txt("Name", v0["name"], anchor=(0, 0), pos=(20, 14), size=(280, 54), pt=44, bold=True, h="left",
            pivot_=(0, 0)),
        stat_row("Grip", "GRIP", 80, v0["grip"], [0.25, 0.85, 0.45, 1]),
        stat_row("Control", "CONTROL", 130, v0["control"], [0.25, 0.65, 1.0, 1]),
        stat_row("Power", "POWER", 180, v0["power"], [1.0, 0.45, 0.2, 1]),
    ])
    pivot(stats, (0, 0.5))
    s = f"{p}/Stats"
    sel = comp("PlayerSelection",
               players=[f"Showcase/Slots/{v['object']}" for v in vehicles],
               PlayerCarforref=[f"Showcase/Models/Menu{v['object']}" for v in vehicles],
               playerPrice=[v["price"] for v in vehicles], PlayerNames=[v["name"] for v in vehicles],
               carename=f"{s}/Name", nextBtn=f"{p}/Next", buyButton=f"{p}/Buy",
               gripVal=[v["grip"] for v in vehicles], controlVal=[v["control"] for v in vehicles],
               powerVal=[v["power"] for v in vehicles],
               grip=f"{s}/Grip/Track/Fill", control=f"{s}/Control/Track/Fill", power=f"{s}/Power/Track/Fill",
               rotatingPlatform="Showroom/Turntable", particles="Showcase/Sparkle")
    return node("CarPanel", stretch=True, active=False, comps=[sel, fade()], children=[
        title("Title", "CHOOSE YOUR RIDE", "Drag to turn it around. Coins unlock the rest."),
        stats,
        arrow("Left", [call(p, "PlayerSelection", "Left")], True, (0.5, 0.5), (-250, 10)),
        arrow("Right", [call(p, "PlayerSelection", "Right")], False, (0.5, 0.5), (250, 10)),
        back_button([handler("onCarSelectBack")]),
        buy_button("Buy", [call(p, "PlayerSelection", "Buy")], (0.5, 1), (0, -BOTTOM), (0.5, 1)),
        next_button([handler("onCarNext")]),
    ])


# --- mode, race and level panels -----------------------------------------------------


def choice(name, calls, size, color, children, anchor=(0.5, 0.5), pos=(0, 0), pivot_=None, active=None):
    """A choice button: child 0 the glow (off), a pulse that starts disabled, the face over the glow."""
    kids = [node("Glow", stretch=True, inset=-7, active=False, comps=[image(GOLD, radius=26)]),
            node("Face", stretch=True, comps=[image(color, radius=22)], children=children)]
    return node(name, anchor, pos, size, pivot_,
                [image(CLEAR, radius=22), comp("Button", onClick=calls), pulse(enabled=False, amount=0.03)],
                kids, active=active)


def face_tint(n, path):
    """The button tints its face, not its own clear image."""
    for c in n["components"]:
        if c["type"] == "Button":
            c["targetGraphic"] = f"{path}/Face"
    return n


def mode_panel():
    p = f"{C}/ModePanel"
    single = face_tint(choice("Single", [call(p, "ModeSelectionScript", "selectMode", 0)], (400, 300), BLUE, [
        icon("Icon", "wheel", anchor=(0.5, 0), pos=(0, 34), size=(110, 110), pivot=(0.5, 0)),
        txt("Label", "SINGLE PLAYER", anchor=(0.5, 0), pos=(0, 160), size=(380, 50), pt=36, bold=True,
            pivot_=(0.5, 0)),
        txt("Info", "Ten stunt levels over the sea", anchor=(0.5, 0), pos=(0, 212), size=(360, 60), pt=20,
            pivot_=(0.5, 0)),
    ], pos=(-220, 20)), f"{p}/Single")
    multi = face_tint(choice("Multi", [call(p, "ModeSelectionScript", "selectMode", 1)], (400, 300), RED, [
        icon("Icon", "star", anchor=(0.5, 0), pos=(0, 34), size=(110, 110), pivot=(0.5, 0)),
        txt("Label", "RACE", anchor=(0.5, 0), pos=(0, 160), size=(380, 50), pt=36, bold=True, pivot_=(0.5, 0)),
        txt("Info", "Four race types on four tracks", anchor=(0.5, 0), pos=(0, 212),
            size=(360, 60), pt=20, pivot_=(0.5, 0)),
    ], pos=(220, 20)), f"{p}/Multi")
    return node("ModePanel", stretch=True, active=False,
                comps=[image([0.02, 0.03, 0.08, 0.35], shape="rect"),
                       comp("ModeSelectionScript", SinglePlayerMode=f"{p}/Single", MultiplayerMode=f"{p}/Multi"),
                       fade()],
                children=[title("Title", "SELECT MODE", "Pick a mode, then press NEXT."), single, multi,
                          back_button([handler("OnModeSelectionBack")]),
                          next_button([handler("OnModeSelectionNext")])])


def sub_mode_panel(vehicles):
    p = f"{C}/SubModePanel"
    sub = "SubModeSelection"
    races = []
    for i, (_, caption, _) in enumerate(RACES):
        races.append(face_tint(choice(f"Race{i}", [call(p, sub, "selectMode", i)], (240, 96), CARD_LIGHT, [
            txt("Label", caption, size=(230, 90), pt=26, bold=True),
        ], anchor=(0.5, 0), pos=(-390 + i * 260, 0), pivot_=(0.5, 0)), f"{p}/MultiPart/Race{i}"))
    singles = []
    for i, (name, caption) in enumerate([("Free", "FREE RIDE"), ("Grid", "LEVELS")]):
        singles.append(face_tint(choice(name, [call(p, sub, "selectMode", i)], (300, 96), CARD_LIGHT, [
            txt("Label", caption, size=(290, 90), pt=28, bold=True),
        ], anchor=(0.5, 0), pos=(-170 + i * 340, 0), pivot_=(0.5, 0)), f"{p}/SinglePart/{name}"))
    frames, tracks = [], []
    for i, name in enumerate(TRACKS):
        x = -390 + i * 260
        frames.append(node(f"Frame{i}", anchor=(0.5, 0), pos=(x, 0), size=(230, 130), pivot=(0.5, 0),
                           comps=[pulse(enabled=False, amount=0.03)], children=[
                               node("Glow", stretch=True, inset=-7, active=False, comps=[image(GOLD, radius=24)]),
                           ]))
        tracks.append(node(f"Track{i}", anchor=(0.5, 0), pos=(x, 0), size=(230, 130), pivot=(0.5, 0),
                           comps=[image(TRACK_COLORS[i], radius=20),
                                  comp("Button", onClick=[call(p, sub, "TrackSelect", i)])],
                           children=[
                               node("Art", stretch=True, inset=0, children=[
                                   icon("Flag", "star", anchor=(0.5, 0), pos=(0, 12), size=(60, 60),
                                        color=[1, 1, 1, 0.85], pivot=(0.5, 0)),
                                   txt("Name", name.upper(), anchor=(0.5, 1), pos=(0, -14), size=(220, 40),
                                       pt=22, bold=True, pivot_=(0.5, 1)),
                               ]),
                               node("Lock", stretch=True, comps=[image([0, 0, 0, 0.55], radius=20)],
                                    children=[padlock((0, -6))]),
                           ]))
    price = panel("PriceTag", anchor=(0.5, 1), pos=(0, -BOTTOM - 84), size=(220, 54), color=CARD, children=[
        icon("Coin", "coin", anchor=(0, 0.5), pos=(16, 0), size=(32, 32), color=GOLD, pivot=(0, 0.5)),
        txt("Price", "0", anchor=(0, 0.5), pos=(60, 0), size=(150, 44), pt=28, bold=True, h="left",
            pivot_=(0, 0.5)),
    ])
    pivot(price, (0.5, 1))
    buy = button("Buy", "UNLOCK", [call(p, sub, "Buy")], anchor=(0.5, 1), pos=(0, -BOTTOM), size=(250, 72),
                 color=ACCENT, pt=30, pivot_=(0.5, 1), extra=[pulse(amount=0.04)])
    sel = comp(sub,
               modePanels=[f"{p}/SinglePart", f"{p}/MultiPart"],
               singleModes=[f"{p}/SinglePart/Free", f"{p}/SinglePart/Grid"],
               MultiModes=[f"{p}/MultiPart/Race{i}" for i in range(len(RACES))],
               MultiPlayerTracks=[f"{p}/Frames/Frame{i}" for i in range(len(TRACKS))],
               DescriptionText=f"{p}/Description",
               descriptionsSingleMode=["Drive anywhere you like, no clock and no rules.",
                                       "Fifty stunt levels on five pages: harbour, forest, city, desert and ice."],
               DescriptionsMultiMode=[d for _, _, d in RACES],
               Trackbtns=[f"{p}/Tracks/Track{i}" for i in range(len(TRACKS))],
               # A track shares its unlock with the vehicle of the same index, so it costs the same.
               TrackPrice=[vehicles[i]["price"] for i in range(len(TRACKS))],
               buyButton=f"{p}/Buy", Nextbtn=f"{p}/Next", priceText=f"{p}/PriceTag/Price")
    return node("SubModePanel", stretch=True, active=False,
                comps=[image([0.02, 0.03, 0.08, 0.55], shape="rect"), sel, fade()], children=[
                    title("Title", "RACE", "Choose the race type and the track."),
                    node("SinglePart", anchor=(0.5, 0), pos=(0, 196), size=(1040, 96), pivot=(0.5, 0),
                         active=False, children=singles),
                    node("MultiPart", anchor=(0.5, 0), pos=(0, 196), size=(1040, 96), pivot=(0.5, 0),
                         children=races),
                    txt("Description", RACES[0][2], anchor=(0.5, 0), pos=(0, 302), size=(900, 40), pt=22,
                        color=[1, 0.92, 0.75, 1], pivot_=(0.5, 0)),
                    node("Frames", anchor=(0.5, 0), pos=(0, 350), size=(1040, 130), pivot=(0.5, 0),
                         children=frames),
                    node("Tracks", anchor=(0.5, 0), pos=(0, 350), size=(1040, 130), pivot=(0.5, 0),
                         children=tracks),
                    price, buy,
                    back_button([handler("OnSubModeSelectionBack")]),
                    next_button([handler("OnSubModeSelectionNext")], caption="RACE!"),
                ])


def padlock(pos=(0, 0), scale=1.0):
    s = scale
    return node("Padlock", anchor=(0.5, 0.5), pos=pos, size=(56 * s, 64 * s), children=[
        node("Shackle", anchor=(0.5, 0), pos=(0, 0), size=(40 * s, 40 * s), pivot=(0.5, 0),
             comps=[image([0.85, 0.87, 0.9, 1], texture="ring", shape="rect", raycast=False)]),
        node("Body", anchor=(0.5, 1), pos=(0, 0), size=(56 * s, 40 * s), pivot=(0.5, 1),
             comps=[image(GOLD, radius=8 * s, raycast=False)]),
    ])


def medal_badge():
    """The best time's medal in a level button's corner (shown by LevelMedals)."""
    return node("Medal", anchor=(1, 0.5), pos=(12, -2), size=(42, 42), pivot=(1, 0.5), active=False,
                comps=[image(GOLD, shape="circle", raycast=False)], children=[
                    icon("Star", "star", size=(28, 28), color=[1, 1, 1, 0.95]),
                ])


def level_panel(level_names):
    """The level grid: ten levels to a page, one page per theme, each button in
    its theme's colour."""
    p = f"{C}/LevelPanel"
    pages = []
    buttons = []
    for pg in range((len(level_names) + 9) // 10):
        theme = themes.THEMES[themes.ORDER[min(pg, len(themes.ORDER) - 1)]]
        col_rgb = theme["color"]
        face = [col_rgb[0] * 0.75, col_rgb[1] * 0.75, col_rgb[2] * 0.75, 1]
        kids = [txt("Theme", f"{theme['title'].upper()}  ·  LEVELS {10 * pg + 1}-{min(10 * pg + 10, len(level_names))}",
                    anchor=(0.5, 0), pos=(0, 8), size=(860, 34), pt=22, bold=True, color=col_rgb, pivot_=(0.5, 0))]
        for i in range(10 * pg, min(10 * pg + 10, len(level_names))):
            name = level_names[i]
            col, row = (i % 10) % 5, (i % 10) // 5
            kids.append(node(f"Level{i + 1}", anchor=(0, 0), pos=(30 + col * 174, 48 + row * 172), size=(156, 160),
                             pivot=(0, 0), comps=[
                                 image(face, radius=20),
                                 text(str(i + 1), 60, WHITE, "center", "middle", bold=True),
                                 comp("Button", interactable=False, onClick=[handler("onSelectLevel", i)]),
                             ], children=[
                                 # 0: the next level to play.
                                 node("Marker", stretch=True, active=False, children=[
                                     node("Tag", anchor=(0.5, 0), pos=(0, -12), size=(96, 30), pivot=(0.5, 0),
                                          comps=[image(GOLD, radius=14), text("PLAY", 18, [0.25, 0.12, 0, 1],
                                                                                bold=True)]),
                                 ], comps=[pulse(amount=0.04)]),
                                 # 1: locked until the one before is done.
                                 node("Lock", stretch=True, comps=[image([0.05, 0.08, 0.17, 0.86], radius=20)],
                                      children=[padlock((0, -12), 0.9)]),
                                 # 2: completed.
                                 node("Done", anchor=(0.5, 0), pos=(0, 12), size=(120, 30), pivot=(0.5, 0),
                                      active=False, children=[
                                          icon(f"Star{k}", "star", anchor=(0.5, 0.5), pos=(-36 + 36 * k, 0),
                                               size=(30, 30), color=GOLD) for k in range(3)]),
                                 txt("Name", name, anchor=(0.5, 1), pos=(0, -8), size=(150, 24), pt=16,
                                     color=[0.92, 0.95, 1, 1], pivot_=(0.5, 1)),
                                 medal_badge(),
                                 # The theme's stripe along the foot of the button.
                                 node("Stripe", anchor=(0.5, 1), pos=(0, -2), size=(120, 5), pivot=(0.5, 1),
                                      comps=[image(col_rgb, radius=2, raycast=False)]),
                             ]))
            buttons.append(f"{p}/Card/Page{pg + 1}/Level{i + 1}")
        dots = [node(f"Dot{k + 1}", anchor=(0.5, 1), pos=(-48 + 24 * k, -10), size=(12, 12), pivot=(0.5, 1),
                     comps=[image(WHITE if k == pg else [1, 1, 1, 0.3], shape="circle", raycast=False)])
                for k in range((len(level_names) + 9) // 10)]
        kids += dots
        pages.append(node(f"Page{pg + 1}", stretch=True, active=(pg == 0), children=kids))
    card = panel("Card", anchor=(0.5, 0), pos=(0, 180), size=(900, 440), color=CARD, children=pages)
    pivot(card, (0.5, 0))
    h = comp("LevelSelectionHandler", levelSheets=[f"{p}/Card/Page{k + 1}" for k in range(len(pages))],
             levelButtons=buttons)
    # Beside the handler: the medal of each button's best time.
    medals = comp("LevelMedals")
    return node("LevelPanel", stretch=True, active=False,
                comps=[image([0.02, 0.03, 0.08, 0.35], shape="rect"), h, medals, fade()], children=[
                    title("Title", "SELECT LEVEL", "Finish a level to unlock the next one."),
                    card,
                    arrow("PageLeft", [call(p, "LevelSelectionHandler", "Left")], True, (0.5, 0.5), (-520, 40)),
                    arrow("PageRight", [call(p, "LevelSelectionHandler", "Right")], False, (0.5, 0.5), (520, 40)),
                    back_button([handler("onLevelBack")]),
                ])


# --- coins, notices, loading -----------------------------------------------------------


def modal(name, card, active=False, extra=()):
    return node(name, stretch=True, active=active, comps=[image(DIM, shape="rect")] + list(extra), children=[card])


def watch_video():
    card = panel("Card", size=(560, 300), color=CARD, extra=[pop()], children=[
        icon("Coin", "coin", anchor=(0.5, 0), pos=(0, 24), size=(64, 64), color=GOLD, pivot=(0.5, 0)),
        txt("Head", "FREE COINS", anchor=(0.5, 0), pos=(0, 92), size=(500, 48), pt=36, bold=True, color=GOLD,
            pivot_=(0.5, 0)),
        txt("Body", "Watch a short video and get 300 coins?", anchor=(0.5, 0), pos=(0, 144), size=(500, 40),
            pt=24, pivot_=(0.5, 0)),
        button("Yes", "WATCH", [handler("onWatchVideoYes")], anchor=(0.5, 1), pos=(-110, -24), size=(190, 64),
               color=GREEN, pivot_=(0.5, 1)),
        button("No", "NO THANKS", [handler("onWatchVideoNo")], anchor=(0.5, 1), pos=(110, -24), size=(190, 64),
               color=GREY, pt=22, pivot_=(0.5, 1)),
    ])
    return modal("WatchVideo", card)


def heart_to_coins():
    # Child 0 holds the label the menu writes; it closes itself with its play-out.
    return panel("HeartToCoins", anchor=(0.5, 0), pos=(0, 186), size=(520, 80), color=[0.80, 0.20, 0.30, 0.95],
                 active=False, extra=[pop(), comp("hideObject", time=2.5, isAnim=True)], children=[
                     txt("Label", "", anchor=(0.5, 0.5), pos=(20, 0), size=(440, 60), pt=28, bold=True),
                     icon("Heart", "heart", anchor=(0, 0.5), pos=(18, 0), size=(44, 44), color=WHITE,
                          pivot=(0, 0.5)),
                 ])


def notice(name, caption, color, icon_name):
    n = panel(name, anchor=(0.5, 0), pos=(0, 186), size=(480, 72), color=color, active=False,
              extra=[pop(), comp("hideObject", time=2.0, isAnim=True)], children=[
                  icon("Icon", icon_name, anchor=(0, 0.5), pos=(18, 0), size=(40, 40), color=WHITE,
                       pivot=(0, 0.5)),
                  txt("Text", caption, anchor=(0.5, 0.5), pos=(24, 0), size=(400, 56), pt=28, bold=True),
              ])
    pivot(n, (0.5, 0))
    return n


def loading():
    l = f"{C}/Loading"
    return node("Loading", stretch=True, active=False,
                comps=[image([0.04, 0.06, 0.13, 1], shape="rect"),
                       comp("LoadingBarScript", LoadingSceneName="RunnerScene", loadingText=f"{l}/Percent",
                            sliderBar=f"{l}/Bar")],
                children=loading_children(l))


def loading_children(l, tip="Tip: nitro bottles give a short boost. Save them for the big jumps."):
    return [
        txt("Stunt", "STUNT", anchor=(0.5, 0.36), pos=(-150, 0), size=(300, 100), pt=84, color=GOLD, bold=True,
            outline=True),
        txt("Drive", "DRIVE", anchor=(0.5, 0.36), pos=(150, 0), size=(300, 100), pt=84, bold=True, outline=True),
        node("Wheel", anchor=(0.5, 0.55), size=(64, 64),
             comps=[image(WHITE, texture="wheel", shape="rect", raycast=False),
                    anim(playInOnEnable=False, loopEffect="shake", loopAmount=25, loopPeriod=0.8)]),
        node("Bar", anchor=(0.5, 0.68), size=(560, 26),
             comps=[image([1, 1, 1, 0.15], radius=13),
                    comp("Slider", interactable=False, value=0, fillRect=f"{l}/Bar/Fill")],
             children=[node("Fill", stretch=True, comps=[image(ACCENT, radius=13, raycast=False)])]),
        txt("Percent", "Loading...", anchor=(0.5, 0.75), size=(400, 40), pt=26, bold=True),
        txt("Tip", tip, anchor=(0.5, 0.88), size=(900, 40), pt=20, color=[0.8, 0.85, 1, 0.9]),
    ]


# --- daily rewards -----------------------------------------------------------------------


def day_entry(day, coins, vehicles, path):
    vehicle, message = DAILY_VEHICLES.get(day, (None, None))
    last = day == len(DAILY_COINS)
    entry = comp("DailyRewardUI", claimedSprit=f"{path}/Day{day}/Claimed")
    if vehicle is not None and vehicle < len(vehicles):
        # The message names the vehicle the day gives.
        assert message.endswith(vehicles[vehicle]["name"]), (day, message)
        entry.update(rewardVehicle=vehicle, rewardMessage=message)
        reward = [icon("Icon", "wheel", anchor=(0.5, 0), pos=(0, 0), size=(50, 50), pivot=(0.5, 0)),
                  txt("Amount", vehicles[vehicle]["name"], anchor=(0.5, 0), pos=(0, 54), size=(108, 44), pt=18,
                      bold=True, pivot_=(0.5, 0))]
        color = PURPLE
    else:
        reward = [icon("Icon", "coin", anchor=(0.5, 0), pos=(0, 0), size=(50, 50), color=GOLD, pivot=(0.5, 0)),
                  txt("Amount", f"{coins}", anchor=(0.5, 0), pos=(0, 56), size=(108, 34), pt=24, bold=True,
                      pivot_=(0.5, 0))]
        color = [0.85, 0.45, 0.10, 1] if last else BLUE
    x = -366 + (day - 1) * 122
    return node(f"Day{day}", anchor=(0.5, 0), pos=(x, 118), size=(112, 180), pivot=(0.5, 0), comps=[
        image(color, radius=18),
        entry,
        pulse(enabled=False, amount=0.05),
    ], children=[
        txt("Title", f"DAY {day}", anchor=(0.5, 0), pos=(0, 10), size=(108, 30), pt=22, bold=True, pivot_=(0.5, 0)),
        node("Reward", anchor=(0.5, 0), pos=(0, 48), size=(108, 110), pivot=(0.5, 0), children=reward),
        # 2: the day to claim next.
        node("Next", anchor=(0.5, 1), pos=(0, 14), size=(90, 30), pivot=(0.5, 1), active=False,
             comps=[image(GOLD, radius=14), text("NEXT", 18, [0.25, 0.12, 0, 1], bold=True)]),
        node("Claimed", stretch=True, active=False, comps=[image([0.03, 0.08, 0.05, 0.9], radius=18)], children=[
            icon("Mark", "star", anchor=(0.5, 0.5), pos=(0, -14), size=(56, 56), color=[0.3, 0.9, 0.4, 1]),
            txt("Text", "CLAIMED", anchor=(0.5, 0.5), pos=(0, 34), size=(108, 28), pt=18, bold=True,
                color=[0.6, 1, 0.65, 1]),
        ]),
    ])


def daily(vehicles):
    d = f"{C}/Daily"
    cal = f"{d}/Calendar"
    card_path = f"{cal}/Card"
    days = [day_entry(i + 1, c, vehicles, card_path) for i, c in enumerate(DAILY_COINS)]
    card = panel("Card", size=(900, 470), color=CARD, extra=[pop()], children=[
        txt("Head", "DAILY REWARDS", anchor=(0.5, 0), pos=(0, 22), size=(700, 56), pt=44, bold=True, color=GOLD,
            pivot_=(0.5, 0), outline=True),
        txt("Sub", "Come back every day. Miss a day and the streak starts over.", anchor=(0.5, 0), pos=(0, 76),
            size=(800, 30), pt=20, pivot_=(0.5, 0)),
        *days,
        button("Claim", "CLAIM", [call(d, "DailyRewardsInterface", "OnClaimClick")], anchor=(0.5, 1),
               pos=(0, -30), size=(260, 76), color=GREEN, pt=34, pivot_=(0.5, 1), active=False,
               extra=[pulse(amount=0.05)]),
        txt("TimeDue", "", anchor=(0.5, 1), pos=(0, -46), size=(800, 40), pt=24, bold=True,
            color=[1, 0.9, 0.7, 1], pivot_=(0.5, 1)),
        button("Close", "X", [call(cal, "UiAnimation", "playOut"), call("Sounds/Back", "AudioSource", "Play")],
               anchor=(1, 0), pos=(-16, 16), size=(56, 56), color=RED, pt=28, pivot_=(1, 0), radius=28),
    ])
    calendar = modal("Calendar", card, extra=[fade()])
    rw = f"{d}/Reward"
    # The first label is the one the calendar writes on vehicle days.
    reward_card = panel("Card", size=(560, 340), color=CARD, extra=[pop()], children=[
        txt("Message", "DAILY REWARD!", anchor=(0.5, 0), pos=(0, 24), size=(520, 56), pt=36, bold=True, color=GOLD,
            pivot_=(0.5, 0)),
        icon("Star", "star", anchor=(0.5, 0), pos=(0, 84), size=(80, 80), color=GOLD, pivot=(0.5, 0)),
        txt("Coins", "A new ride is waiting in your garage!", anchor=(0.5, 0), pos=(0, 170), size=(520, 40), pt=28,
            bold=True, pivot_=(0.5, 0)),
        button("Double", "x2 WATCH VIDEO", [call(d, "DailyRewardsInterface", "DoubleRewardOnClick")],
               anchor=(0.5, 1), pos=(-130, -24), size=(240, 64), color=GREEN, pt=22, pivot_=(0.5, 1),
               active=False),
        button("Close", "COLLECT", [call(d, "DailyRewardsInterface", "OnCloseRewardsClick"),
                                    call("Sounds/Forward", "AudioSource", "Play")],
               anchor=(0.5, 1), pos=(130, -24), size=(220, 64), color=ACCENT, pivot_=(0.5, 1)),
    ])
    reward = modal("Reward", reward_card)
    iface = comp("DailyRewardsInterface",
                 dailyRewardEntries=[f"{card_path}/Day{i + 1}" for i in range(len(DAILY_COINS))],
                 dailyRewardsPanel=cal, doubleRewardBtn=f"{rw}/Card/Double", panelReward=rw,
                 txtReward=f"{rw}/Card/Coins", btnClaim=f"{card_path}/Claim", txtTimeDue=f"{card_path}/TimeDue",
                 DailyRewardBtnText=f"{C}/MainMenu/DailyButton/Time")
    return obj("Daily", components=[comp("RectTransform", anchorMin=[0, 0], anchorMax=[1, 1], pivot=[0.5, 0.5],
                                         anchoredPosition=[0, 0], sizeDelta=[0, 0]), iface],
               children=[calendar, reward])


# --- the 3D yard -------------------------------------------------------------------------


def menu_car(v):
    """A display model of a vehicle: body and wheels only (no physics)."""
    tuning = v.get("tuning", "light")
    handling = prefabs.TUNING.get(tuning, prefabs.TUNING["light"])
    s = prefabs.BODY_SCALE.get(tuning, 1.0)
    r = handling["wheelRadius"]
    # The body's sub-meshes in the model's order: paint, tyre rubber, glass, head and tail lights.
    body = obj("Body", scale=s, components=[mesh("car_body", v.get("material", "car_red"), "tyre", "glass",
                                                 "headlight", "taillight")])
    wheels = [obj(n, position=[x * 0.8 * s, r, z * 1.35 * s], scale=r / 0.35, components=[mesh("wheel", "tyre", "rim")])
              for n, x, z in [("WheelFL", -1, 1), ("WheelFR", 1, 1), ("WheelRL", -1, -1), ("WheelRR", 1, -1)]]
    return obj(f"Menu{v['object']}", children=[body] + wheels)


def environment():
    return [
        obj("Sun", rotation=[38, 28, 0],
            components=[comp("Light", color=[1.0, 0.88, 0.72], intensity=1.2, shadows=True, shadowStrength=0.7)]),
        obj("Sky", components=[comp("RenderSettings", skyTop=[0.16, 0.24, 0.55], skyHorizon=[0.98, 0.64, 0.42],
                                    skyBottom=[0.35, 0.28, 0.30], fog=True, fogFromSky=True, fogStart=40,
                                    fogEnd=220, ambientSky=[0.62, 0.62, 0.85], ambientGround=[0.40, 0.32, 0.28],
                                    ambientIntensity=0.8, shadowDistance=40)]),
    ]


def turntable():
    lights = []
    for k in range(12):
        a = math.radians(k * 30)
        lights.append(obj(f"Light{k}", position=[math.sin(a) * 2.55, 0.33, math.cos(a) * 2.55],
                          rotation=[0, k * 30, 0], scale=[0.22, 0.06, 0.22],
                          components=[mesh("box", "headlight", cast=False)]))
    stripes = [obj(f"Stripe{k}", position=[0, TURNTABLE_TOP + 0.005, 0], rotation=[0, k * 45, 0],
                   scale=[0.12, 0.01, 4.6], components=[mesh("box", "chrome", cast=False)]) for k in range(4)]
    spin = comp("SelectionCameraRotation", GunRootPos="Showroom/Turntable", cameraRotateSpeed=5)
    return obj("Turntable", position=[0, 0, 0], components=[spin], children=[
        obj("Base", position=[0, 0.15, 0], scale=[5.6, 0.3, 5.6], components=[mesh("cylinder", "rim")]),
        obj("Top", position=[0, 0.33, 0], scale=[5.0, 0.06, 5.0], components=[mesh("cylinder", "car_black")]),
    ] + stripes + lights)


def props():
    out = [obj("Floor", position=[0, -0.01, 20], scale=[140, 1, 140], components=[mesh("plane", "asphalt")]),
           obj("Pad", position=[0, 0.0, 0], scale=[16, 0.02, 16], components=[mesh("box", "asphalt", cast=False)]),
           obj("Lawn", position=[0, -0.02, 45], scale=[260, 1, 60], components=[mesh("plane", "ground_grass")])]
    # Ramps and jumps behind the turntable.
    out += [
        obj("RampLeft", position=[-9.5, 0, 9], rotation=[0, 200, 0], scale=0.9,
            components=[mesh("ramp_big", "gray", "ramp")]),
        obj("RampRight", position=[10, 0, 11], rotation=[0, 160, 0], scale=1.1,
            components=[mesh("ramp_big", "gray", "ramp_blue")]),
        obj("Kicker", position=[3.8, 0, 17], rotation=[0, 180, 0], scale=[4, 1.4, 4],
            components=[mesh("wedge", "ramp")]),
        # A loop of eighteen panels, seen face on behind the turntable.
        obj("Loop", position=[0, 0, 30], rotation=[0, 90, 0], children=[
            obj(f"Seg{k}", position=[0, 5 + 5 * math.sin(math.radians(k * 20 - 90)),
                                     5 * math.cos(math.radians(k * 20 - 90))],
                rotation=[-k * 20, 0, 0], scale=[5, 0.4, 1.9], components=[mesh("box", "barrier")])
            for k in range(18)]),
    ]
    # Containers and barriers frame the yard.
    out += [
        obj("ContainerA", position=[-14, 1.3, 16], rotation=[0, 12, 0], scale=[2.6, 2.6, 6.1],
            components=[mesh("box", "container_red")]),
        obj("ContainerB", position=[-14.4, 3.9, 16.2], rotation=[0, 4, 0], scale=[2.6, 2.6, 6.1],
            components=[mesh("box", "container_blue")]),
        obj("ContainerC", position=[15.5, 1.3, 18], rotation=[0, -20, 0], scale=[2.6, 2.6, 6.1],
            components=[mesh("box", "container_blue")]),
        obj("Barrier", position=[0, 0.45, 32], scale=[40, 0.9, 0.6], components=[mesh("box", "barrier")]),
    ]
    # Warning beacons turning on the stacked containers (Rotate: 100 degrees a
    # second about the vertical) and a sign spinning on its pole (AutoRotate).
    def beacon(name, pos):
        return obj(name, position=pos, components=[comp("Rotate")], children=[
            obj("Base", scale=[0.5, 0.2, 0.5], components=[mesh("cylinder", "rim", cast=False)]),
            obj("Lamp", position=[0.16, 0.22, 0], scale=[0.16, 0.26, 0.3], components=[mesh("box", "taillight", cast=False)]),
            obj("Glass", position=[0, 0.22, 0], scale=[0.4, 0.3, 0.4], components=[mesh("cylinder", "glass", cast=False)]),
        ])
    out += [beacon("BeaconA", [-14.4, 5.3, 16.2]), beacon("BeaconB", [15.5, 2.7, 18])]
    out += [obj("Sign", position=[-8.6, 0, 12.5], children=[
        obj("Pole", position=[0, 1.6, 0], scale=[0.16, 3.2, 0.16], components=[mesh("cylinder", "flag_pole")]),
        obj("Head", position=[0, 3.6, 0], components=[comp("AutoRotate", speed=40)], children=[
            obj("Board", scale=[2.4, 1.1, 0.12], components=[mesh("box", "container_red")]),
            obj("Stripe", position=[0, 0, 0], scale=[2.5, 0.26, 0.16], components=[mesh("box", "gold")]),
        ]),
    ])]
    cones = [(-4.6, -2.4), (-5.4, 0.2), (-4.9, 2.9), (4.7, -2.2), (5.3, 0.6), (5.0, 3.2), (-6.8, 6.5), (7.2, 7.5)]
    out += [obj(f"Cone{k}", position=[x, 0, z], rotation=[0, k * 37, 0],
                components=[mesh("traffic_cone", "traffic_cone", "cone_band")]) for k, (x, z) in enumerate(cones)]
    tyres = []
    for k, (x, z) in enumerate([(-7.5, 2.5), (7.8, 3.6)]):
        for j in range(3):
            tyres.append(obj(f"Tyres{k}_{j}", position=[x, 0.17 + j * 0.32, z], rotation=[0, 0, 90], scale=1.6,
                             components=[mesh("wheel", "tyre", "rim")]))
    out += tyres
    flags = [(-6.2, 4.5, 160), (6.4, 5.2, 200), (-12, 22, 180), (12.5, 24, 180)]
    out += [obj(f"Flag{k}", position=[x, 0, z], rotation=[0, yaw, 0], scale=1.3,
                components=[mesh("flag", "flag_pole", "gold", "flag_cloth")]) for k, (x, z, yaw) in enumerate(flags)]
    pines = [(-24, 30, 1.4), (-18, 38, 1.8), (-8, 44, 1.5), (6, 46, 1.7), (20, 36, 1.6), (27, 28, 1.3), (-30, 20, 1.5),
             (32, 18, 1.4), (14, 50, 2.0), (-2, 52, 1.9)]
    out += [obj(f"Pine{k}", position=[x, 0, z], scale=sc, components=[mesh("pine", "tree_trunk", "pine")])
            for k, (x, z, sc) in enumerate(pines)]
    return out


# Where a slot holds its vehicle: on the turntable, nose toward the camera's left.
SLOT_PLACE = [0, TURNTABLE_TOP, 0]
SLOT_HEADING = 215
# The drop-in: from this high above, turning this much on the way down.
SLOT_DROP = 2.5
SLOT_TWIST = 45


def slot_poses():
    x, y, z = SLOT_PLACE
    place = dict(position=SLOT_PLACE, rotation=[0, SLOT_HEADING, 0])
    return comp("AnimatorPose", poses=[
        dict(state="Playerin", **place,
             **{"from": dict(position=[x, y + SLOT_DROP, z], rotation=[0, SLOT_HEADING - SLOT_TWIST, 0])}),
        # The vehicle is on the turntable by now; the empty slot sinks out of view.
        dict(state="Playerout", position=[x, y - 3.0, z], rotation=[0, SLOT_HEADING, 0]),
    ])


def showcase(vehicles):
    # Each showing of a slot drops its vehicle in again (restartOnEnable), and the
    # drop (menu_slot "Playerin", 0.8 s) lands before unParent lets it go at 1 s.
    slots = [obj(v["object"], active=False, position=SLOT_PLACE, rotation=[0, SLOT_HEADING, 0],
                 components=[comp("Animator", controller="menu_slot", restartOnEnable=True), slot_poses(),
                             comp("unParent", rotatingplatform="Showroom/Turntable", releaseAfter=1.0)],
                 children=[obj("Holder", children=[obj("Marker")])]) for v in vehicles]
    models = [obj(f"Menu{v['object']}", prefab=f"Menu{v['object']}", active=False) for v in vehicles]
    sparkle = obj("Sparkle", position=[0, 0.6, 0], components=[
        comp("ParticleSystem", playOnAwake=False, loop=False, duration=0.5, burstOnPlay=90, emissionRate=40,
             startLifetime=1.4, startSpeed=7, startSize=0.28, endSize=0.05, startColor=[1.0, 0.85, 0.3, 1],
             endColor=[1.0, 0.3, 0.6, 0], gravity=0.6, spreadAngle=55, shapeRadius=1.5, drag=0.6, additive=True),
        comp("AudioSource", clip="chime_star", volume=0.7),
    ])
    return obj("Showcase", children=[obj("Slots", children=slots), obj("Models", children=models), sparkle])


def drivers(characters):
    out = []
    for c in characters:
        out.append(obj(c["object"], active=False, components=[
            comp("Animator", controller="menu_driver", animatePhysics=False),
            comp("CharacterBody", material=c["material"], skinMaterial="skin"),
        ], children=[
            obj("Cap", position=[0, 1.84, 0.03], scale=[0.34, 0.1, 0.38], components=[mesh("box", "driver_cap")]),
        ]))
    return obj("Drivers", children=out)


# The camera rig's views, as offsets of the rig (the camera keeps its place on it):
# the main menu's wide view (Idle), the close view of the driver stand and of a
# vehicle that has landed (In), and the pulled-back view a vehicle drops into (Out).
CAMERA_VIEWS = {
    "Idle": dict(position=[0, 0, 0], rotation=[0, 0, 0]),
    "In": dict(position=[0, -0.3, 1.6], rotation=[0, 0, 0]),
    "Out": dict(position=[0, 0.8, -2.0], rotation=[0, 0, 0]),
}


def camera_rig():
    poses = comp("AnimatorPose", poses=[dict(state=s, **v) for s, v in CAMERA_VIEWS.items()])
    return obj("CameraRig", components=[comp("Animator", controller="menu_camera", animatePhysics=False), poses],
               children=[
        obj("MainCamera", tag="MainCamera", position=[0, 2.3, -8.2], rotation=[9, 0, 0],
            components=[comp("Camera", fieldOfView=48, depth=0, farClipPlane=400)]),
    ])


# --- the scene ---------------------------------------------------------------------------


def handler_fields():
    return dict(
        mainMenu=f"{C}/MainMenu", CharacterSelection=f"{C}/CharacterPanel", carSelection=f"{C}/CarPanel",
        ModeSelectionPanel=f"{C}/ModePanel", SubModeSelectionPanel=f"{C}/SubModePanel",
        MultiPlayerTrackSelection=f"{C}/TrackPanel", levelSelection=f"{C}/LevelPanel", loading=f"{C}/Loading",
        watchVideoPanel=f"{C}/WatchVideo", heartToCoins=f"{C}/HeartToCoins",
        insufficientCoins=f"{C}/Notices/NoCoins", purchasedSuccessfully=f"{C}/Notices/Bought",
        coinsText=[f"{C}/TopBar/Coins/Value"], HeartText=[f"{C}/TopBar/Hearts/Value"],
        PlayerSelection_Cam="CameraRig", forwardClick="Sounds/Forward", backClick="Sounds/Back",
    )


def build(vehicles, characters, level_names):
    ui = canvas(C, [
        main_menu(vehicles),
        character_panel(characters),
        car_panel(vehicles),
        mode_panel(),
        sub_mode_panel(vehicles),
        # The race track list lives on the race panel; this one is only ever hidden.
        node("TrackPanel", stretch=True, active=False),
        level_panel(level_names),
        top_bar(),
        watch_video(),
        heart_to_coins(),
        daily(vehicles),
        services.settings_panel(f"{C}/Settings", "Sounds/Music", "Sounds/Forward", extra_buttons=[
            ("Keys", "DRIVING KEYS", [call(f"{C}/Settings", "SettingPanel", "HideSettings"),
                                      call(f"{C}/Keys", "KeyRebindPanel", "Open")]),
        ]),
        services.key_panel(f"{C}/Keys", [call(f"{C}/Keys", "KeyRebindPanel", "Close"),
                                         call(f"{C}/Settings", "SettingPanel", "ShowSettings")]),
        services.pop_ups(f"{C}/PopUps", [f"{C}/MainMenu/Side/{n}" for n in ("Rate", "MoreGames", "Exit", "Privacy")],
                         MORE_GAMES_LINK, PRIVACY_POLICY_LINK),
        node("Notices", stretch=True, children=[
            notice("NoCoins", "Not enough coins!", [0.80, 0.18, 0.16, 0.95], "coin"),
            notice("Bought", "Unlocked! It is yours.", [0.15, 0.60, 0.30, 0.95], "star"),
        ]),
        loading(),
    ])
    objects = environment() + [
        # House adverts are the game's own: they start at once, so the banner shows with the menu.
        obj("AdFacade", components=[comp("AdInitializer"), comp("HouseAdMediation", initDelay=0.05)]),
        obj("DailyRewards", components=[comp("DailyRewards", rewards=DAILY_COINS)]),
        services.notifications(),
        obj("Sounds", children=[
            obj("Forward", components=[comp("AudioSource", clip="click", volume=0.8)]),
            obj("Back", components=[comp("AudioSource", clip="back_click", volume=0.8)]),
            obj("Music", components=[comp("AudioSource", clip="music1", loop=True, playOnAwake=True, volume=0.45,
                                          ignoreListenerVolume=True)]),
        ]),
        camera_rig(),
        obj("Showroom", children=[turntable()] + props()),
        showcase(vehicles),
        obj("DriverStand", position=[0, TURNTABLE_TOP, -2.0], rotation=[0, 180, 0]),
        drivers(characters),
        ui,
        obj(MENU, components=[comp(HANDLER, **handler_fields())]),
        obj("ScreenAdaptation", components=[comp("ScreenResolutionHandler", referenceAspectRatio=1.5)]),
        # Escape closes the settings and answers no to a question (any kind's no
        # closes the panel).
        obj("Shortcuts", components=[
            comp("KeyShortcut", key="Escape", calls=[call(f"{C}/Settings", "SettingPanel", "HideSettings")],
                 onlyWhenActive=f"{C}/Settings/Panel"),
            comp("KeyShortcut", key="Escape", calls=[call(f"{C}/PopUps", "PopUpManager", "onMainButtonClicked",
                                                          "ExitNo")],
                 onlyWhenActive=f"{C}/PopUps/Question"),
        ]),
    ]
    return {"name": "MainMenu", "objects": objects}


def prefabs_for(vehicles):
    return {f"Menu{v['object']}": menu_car(v) for v in vehicles}


# --- animator controllers ----------------------------------------------------------------------

ANIMATORS = {
    # The camera rig: "Incamera" moves in close (the driver stand, a landed vehicle),
    # "outcamera" pulls back for a vehicle dropping in. A trigger fired in the view it
    # asks for is used up there (a self transition), so it cannot linger and send the
    # camera straight back the next time the other one is fired.
    "menu_camera": {
        "parameters": [{"name": "Incamera", "type": "trigger"}, {"name": "outcamera", "type": "trigger"}],
        "layers": [{"name": "Base", "default": "Idle", "states": [
            {"name": "Idle", "length": 1.0, "loop": True, "transitions": [
                {"to": "In", "conditions": [{"parameter": "Incamera"}]},
                {"to": "Out", "conditions": [{"parameter": "outcamera"}]}]},
            {"name": "In", "length": 0.8, "transitions": [
                {"to": "Out", "conditions": [{"parameter": "outcamera"}]},
                {"to": "In", "conditions": [{"parameter": "Incamera"}]}]},
            {"name": "Out", "length": 0.8, "transitions": [
                {"to": "In", "conditions": [{"parameter": "Incamera"}]},
                {"to": "Out", "conditions": [{"parameter": "outcamera"}]}]},
        ]}],
    },
    # A showcase slot: drops its vehicle in, then lets it go onto the turntable.
    "menu_slot": {
        "parameters": [],
        "layers": [{"name": "Base", "default": "Playerin", "states": [
            {"name": "Playerin", "length": 0.8},
            {"name": "Playerout", "length": 0.5},
        ]}],
    },
    # A driver on the stand: steps in, then stands.
    "menu_driver": {
        "parameters": [],
        "layers": [{"name": "Base", "default": "Idle", "states": [
            {"name": "Idle", "length": 2.0, "loop": True},
            {"name": "Playerin", "length": 0.6, "transitions": [{"to": "Idle", "exitTime": 1.0, "conditions": []}]},
        ]}],
    },
}
