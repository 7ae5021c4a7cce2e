"""Service objects both gameplay scenes and the menu carry: the reminder
notifications (MyNotificationScript) sent while the game is in the background."""
from scene import comp, obj

# Smilies by number: 3 is the racing car, 5 the trophy, 12 the gift box.
REMINDERS = [
    dict(title="Your car is getting cold", notificationTxt="The ramps are waiting. One more jump?", hours=24,
         smily=3),
    dict(title="A new daily reward is ready", notificationTxt="Come back and claim today's coins.", hours=24,
         smily=12),
    dict(title="Beat your best run", notificationTxt="The next level will not finish itself.", hours=24, smily=5),
]


def notifications():
    return obj("Notifications", components=[comp("MyNotificationScript", notification=REMINDERS, testing=False)])


def minimap(hidden_while):
    """The minimap: a camera high over the player, turning with its heading,
    drawn into the "minimap" texture that GUIManager puts in the upper-left
    corner (except while one of `hidden_while` is shown)."""
    return [
        obj("MiniMapCamera", position=[0, 140, 0], rotation=[90, 0, 0], components=[
            comp("Camera", orthographic=True, orthographicSize=32, nearClipPlane=1, farClipPlane=400,
                 clearToSky=False, backgroundColor=[0.10, 0.32, 0.52, 1], targetTexture="minimap",
                 targetWidth=320, targetHeight=280, drawEffects=False),
            comp("miniCameraScript")]),
        obj("MiniMap", components=[comp("GUIManager", MiniMapTexture="minimap", hiddenWhile=list(hidden_while))]),
    ]


def gameplay_services(hidden_while, music="GameManager"):
    """What every gameplay scene carries: the minimap, the music switch applied to
    the scene's music, the screen fitting and the reminder notifications."""
    return minimap(hidden_while) + [
        obj("Music", components=[comp("SettingsHandler", gamePlayMusic=music)]),
        obj("ScreenAdaptation", components=[comp("ScreenResolutionHandler", referenceAspectRatio=1.5)]),
        notifications(),
    ]


def race_services(hidden_while):
    return gameplay_services(hidden_while)


# --- settings, key rebinding and pop-ups (shared by the menu and the levels) ----------------

from ui import BLUE, GOLD, GREEN, RED, WHITE, button, image, label, node, panel, text  # noqa: E402

CARD = [0.07, 0.10, 0.18, 0.96]
DIM = [0.0, 0.0, 0.0, 0.6]
ROW = [0.14, 0.19, 0.32, 1.0]
OFF = [0.30, 0.32, 0.38, 1.0]
ON = [0.20, 0.72, 0.32, 1.0]
GREY = [0.40, 0.44, 0.52, 1.0]


def _switch(root, name, caption, y, method, sound_icon):
    """A settings row: caption, an on/off switch (its "On" face shown while on) and
    the red cross drawn over the row's icon while it is off."""
    row = f"{root}/Panel/Card/{name}"
    return node(name, anchor=(0.5, 0), pos=(0, y), size=(460, 76), pivot=(0.5, 0),
                comps=[image(ROW, radius=18)], children=[
        node("Icon", anchor=(0, 0.5), pos=(20, 0), size=(44, 44), pivot=(0, 0.5),
             comps=[image(WHITE, texture=sound_icon, shape="rect", raycast=False)]),
        node("Cross", anchor=(0, 0.5), pos=(14, 0), size=(56, 56), pivot=(0, 0.5), active=False, children=[
            node("A", size=(60, 8), comps=[image(RED, radius=4, raycast=False)]),
            node("B", size=(8, 60), comps=[image(RED, radius=4, raycast=False)]),
        ], comps=[]),
        node("Caption", anchor=(0, 0.5), pos=(84, 0), size=(220, 50), pivot=(0, 0.5),
             comps=[text(caption, 30, WHITE, "left", bold=True)]),
        node("Switch", anchor=(1, 0.5), pos=(-18, 0), size=(130, 54), pivot=(1, 0.5), comps=[
            image(OFF, radius=27),
            {"type": "Toggle", "isOn": True, "graphic": f"{row}/Switch/On",
             "onValueChanged": [{"target": root, "component": "SettingPanel", "method": method}]},
        ], children=[
            node("OffLabel", anchor=(1, 0.5), pos=(-14, 0), size=(60, 40), pivot=(1, 0.5),
                 comps=[text("OFF", 22, [1, 1, 1, 0.8], "right", bold=True)]),
            node("On", stretch=True, comps=[image(ON, radius=27, raycast=False)], children=[
                node("Label", anchor=(0, 0.5), pos=(18, 0), size=(60, 40), pivot=(0, 0.5),
                     comps=[text("ON", 22, WHITE, "left", bold=True)]),
                node("Knob", anchor=(1, 0.5), pos=(-6, 0), size=(42, 42), pivot=(1, 0.5),
                     comps=[image(WHITE, shape="circle", raycast=False)]),
            ]),
        ]),
    ])


def settings_panel(root, music_source, click_source, extra_buttons=(), title="SETTINGS", done_calls=()):
    """The settings panel: music and sound switches, then `extra_buttons` (a list
    of (name, caption, calls)), then DONE. `root` is the path of the object built
    here (it carries the SettingPanel; its child Panel is the panel itself)."""
    card_h = 300 + 80 * len(extra_buttons) + 90
    kids = [
        label("Title", title, anchor=(0.5, 0), pos=(0, 22), size=(460, 56), size_pt=40, color=GOLD, bold=True,
              pivot=(0.5, 0)),
        _switch(root, "Music", "MUSIC", 100, "onMusicToggle", "note"),
        _switch(root, "Sound", "SOUND", 190, "onSoundToggle", "speaker"),
    ]
    y = 290
    nav = []
    for name, caption, calls in extra_buttons:
        b = button(name, caption, calls, anchor=(0.5, 0), pos=(0, y), size=(460, 66), color=BLUE, text_size=26)
        b["components"][0]["pivot"] = [0.5, 0]
        kids.append(b)
        nav.append(f"{root}/Panel/Card/{name}")
        y += 80
    done = button("Done", "DONE", [{"target": root, "component": "SettingPanel", "method": "HideSettings"}] +
                  list(done_calls),
                  anchor=(0.5, 1), pos=(0, -22), size=(220, 64), color=GREEN)
    done["components"][0]["pivot"] = [0.5, 1]
    kids.append(done)
    nav.append(f"{root}/Panel/Card/Done")
    card = panel("Card", size=(540, card_h), color=CARD, children=kids)
    panel_obj = node("Panel", stretch=True, active=False,
                     comps=[image(DIM, shape="rect"), comp("PanelNavigator", buttons=nav)], children=[card])
    c = root.split("/")
    return node(c[-1], stretch=True, comps=[comp(
        "SettingPanel", musicToggle=f"{root}/Panel/Card/Music/Switch", soundToggle=f"{root}/Panel/Card/Sound/Switch",
        musicCross=f"{root}/Panel/Card/Music/Cross", soundCross=f"{root}/Panel/Card/Sound/Cross",
        MainMenuAudio=music_source, buttonSound=click_source, settingPanelObj=f"{root}/Panel")],
        children=[panel_obj])


def key_panel(path, back_calls):
    """The driving keys: one row per action (the order of game/services/key_bindings.h)."""
    actions = ["THROTTLE", "BRAKE / REVERSE", "STEER LEFT", "STEER RIGHT", "HANDBRAKE", "NITRO", "GET IN / OUT",
               "CINEMATIC CAMERA"]
    rows, labels, nav = [], [], []
    for i, caption in enumerate(actions):
        x = -255 if i % 2 == 0 else 255
        y = 110 + (i // 2) * 78
        name = f"Row{i}"
        rows.append(node(name, anchor=(0.5, 0), pos=(x, y), size=(490, 64), pivot=(0.5, 0), comps=[
            image(ROW, radius=16),
            comp("Button", onClick=[{"target": path, "component": "KeyRebindPanel", "method": "Rebind", "arg": i}]),
        ], children=[
            node("Caption", anchor=(0, 0.5), pos=(20, 0), size=(300, 50), pivot=(0, 0.5),
                 comps=[text(caption, 24, WHITE, "left", bold=True)]),
            node("Key", anchor=(1, 0.5), pos=(-10, 0), size=(150, 48), pivot=(1, 0.5),
                 comps=[image([0.05, 0.07, 0.12, 1], radius=12, raycast=False)], children=[
                     node("Label", stretch=True, comps=[text("", 24, GOLD, "center", bold=True)])]),
        ]))
        labels.append(f"{path}/Card/{name}/Key/Label")
        nav.append(f"{path}/Card/{name}")
    reset = button("Reset", "DEFAULTS", [{"target": path, "component": "KeyRebindPanel", "method": "ResetKeys"}],
                   anchor=(0.5, 1), pos=(-130, -24), size=(220, 64), color=GREY)
    back = button("Back", "BACK", back_calls, anchor=(0.5, 1), pos=(130, -24), size=(220, 64), color=GREEN)
    for b in (reset, back):
        b["components"][0]["pivot"] = [0.5, 1]
    nav += [f"{path}/Card/Reset", f"{path}/Card/Back"]
    card = panel("Card", size=(1060, 530), color=CARD, children=[
        label("Title", "DRIVING KEYS", anchor=(0.5, 0), pos=(0, 22), size=(600, 56), size_pt=40, color=GOLD,
              bold=True, pivot=(0.5, 0)),
        label("Hint", "", anchor=(0.5, 0), pos=(0, 70), size=(900, 34), size_pt=20, color=[0.85, 0.9, 1, 1],
              pivot=(0.5, 0)),
    ] + rows + [reset, back])
    return node(path.split("/")[-1], stretch=True, active=False, comps=[
        image(DIM, shape="rect"),
        comp("KeyRebindPanel", keyLabels=labels, hint=f"{path}/Card/Hint", onEscape=list(back_calls)),
        comp("PanelNavigator", buttons=nav)], children=[card])


def pop_ups(root, click_buttons, more_link, privacy_link):
    """The pop-up manager and its shared question panel (its first child)."""
    q = f"{root}/Question/Card"
    yes = button("Yes", "YES", [], anchor=(0.5, 1), pos=(-120, -26), size=(200, 66), color=GREEN)
    no = button("No", "NO", [], anchor=(0.5, 1), pos=(120, -26), size=(200, 66), color=GREY)
    for b in (yes, no):
        b["components"][0]["pivot"] = [0.5, 1]
    card = panel("Card", size=(600, 300), color=CARD, children=[
        label("Heading", "", anchor=(0.5, 0), pos=(0, 26), size=(560, 60), size_pt=42, color=GOLD, bold=True,
              pivot=(0.5, 0)),
        label("Description", "", anchor=(0.5, 0), pos=(0, 100), size=(520, 90), size_pt=26, pivot=(0.5, 0)),
        yes, no,
    ])
    question = node("Question", stretch=True, active=False,
                    comps=[image(DIM, shape="rect"), comp("PanelNavigator", buttons=[f"{q}/Yes", f"{q}/No"])],
                    children=[card])
    rate, more, exit_, privacy = click_buttons
    return node(root.split("/")[-1], stretch=True, comps=[comp(
        "PopUpManager", rateButton=rate, moreButton=more, exitButton=exit_, privacyButton=privacy,
        yes=f"{q}/Yes", no=f"{q}/No", heading=f"{q}/Heading", description=f"{q}/Description",
        moreGamesLink=more_link, privacyPolicyLink=privacy_link)], children=[question])
