"""The single-player courses: roads on stilts over the sea, ramps, jumps,
platforms, pickups, save points, camera zones, crash zones and the finish.

Each level is one root object (inactive in the scene) with a LevelController
whose start point is its child "StartPoint", and a DrivingLine the autopilot
follows: waypoints with target speeds (km/h), flagged where nitro helps.
"""
import math

from scene import Cursor, box_collider, comp, mesh, obj, sphere_collider
import themes

DECK = 6.0          # height of the road surface above the sea
THICK = 1.0         # road deck thickness
CONTAINER = 2.6     # height of a shipping container


class Course:
    def __init__(self, index, name, deck=None, ramp=None, island=None, theme="harbour"):
        t = themes.THEMES[theme]
        self.index = index
        self.name = name
        self.theme = theme
        self.deck = deck or t["deck"]
        self.deck_alt = t["deck_alt"]
        self.ramp_mat = ramp or t["ramp"]
        self.island_mat = island or t["island"]
        self.support = t["support"]
        self.support_mat = t["support_mat"]
        self.cur = Cursor(0.0, DECK, 0.0, 0.0)
        self.children = []
        self.line = []            # {"p": [x,y,z], "speed": kmh, "nitro": bool}
        self.marks = []           # (piece, index of its first waypoint): for level tools
        self.count = {}
        self.min = [1e9, 1e9]
        self.max = [-1e9, -1e9]

    # --- helpers ------------------------------------------------------------
    def _name(self, base):
        n = self.count.get(base, 0) + 1
        self.count[base] = n
        return f"{base}{n}"

    def _track(self, p, margin=30.0):
        self.min[0] = min(self.min[0], p[0] - margin)
        self.min[1] = min(self.min[1], p[2] - margin)
        self.max[0] = max(self.max[0], p[0] + margin)
        self.max[1] = max(self.max[1], p[2] + margin)

    def waypoint(self, speed, nitro=False, ahead=0.0, side=0.0):
        p = self.cur.at(ahead, side, 0.6)
        self.line.append({"p": [round(v, 3) for v in p], "speed": speed, "nitro": nitro})

    def _deck_piece(self, name, length, width, material, y_top=None, pitch=0.0, pillars=True, roll=0.0):
        c = self.cur
        top = c.y if y_top is None else y_top
        pos = c.at(length / 2.0, 0, 0)
        pos[1] = top - THICK / 2.0 * math.cos(math.radians(roll))
        self.children.append(obj(name, position=pos, rotation=[pitch, c.yaw, roll],
                                 scale=[width, THICK, length + 0.3],
                                 components=[mesh("box", material), box_collider(friction=1.0)]))
        self._track(pos)
        if pillars and top > 1.5:
            self._supports(length, width, top)
        return []

    def _supports(self, length, width, top):
        """What holds a piece of deck up, in the theme's way: pillars, wooden
        trestles, a building under a rooftop, a rock column."""
        c = self.cur
        h = top - THICK
        if self.support in ("building", "mesa"):
            p = c.at(length / 2.0, 0, 0)
            base = -3.0
            p[1] = (base + h) / 2.0
            mat = self.support_mat
            if self.support == "building":
                mat = ["building_a", "building_b", "building_c"][self.count.get("Block", 0) % 3]
            self.children.append(obj(self._name("Block"), position=p, rotation=[0, c.yaw, 0],
                                     scale=[width + (3.0 if self.support == "building" else 1.0), h - base,
                                            max(4.0, length - (1.0 if self.support == "building" else 0.0))],
                                     components=[mesh("box" if self.support == "building" else "cylinder", mat,
                                                      cast=False)]))
            return
        n = max(1, int(length // 18))
        for k in range(n):
            ahead = (k + 0.5) * length / n
            for side in (-width / 2 + 0.8, width / 2 - 0.8):
                p = c.at(ahead, side, 0)
                p[1] = h / 2.0 - 1.0
                if self.support == "trestle":
                    self.children.append(obj(self._name("Pillar"), position=p, rotation=[0, c.yaw, 0],
                                             scale=[0.6, h + 2.0, 0.6],
                                             components=[mesh("box", self.support_mat)]))
                else:
                    self.children.append(obj(self._name("Pillar"), position=p, rotation=[0, c.yaw, 0],
                                             scale=[0.8, h + 2.0, 0.8],
                                             components=[mesh("cylinder", self.support_mat)]))

    # --- pieces -------------------------------------------------------------
    def island(self, length=40.0, width=36.0, trees=6):
        """A grassy island at deck height: the start or the finish area."""
        c = self.cur
        pos = c.at(length / 2.0, 0, 0)
        pos[1] = (c.y - 0.5) / 2.0 - 1.0
        h = c.y + 1.5
        self.children.append(obj(self._name("Island"), position=[pos[0], c.y - h / 2.0, pos[2]],
                                 rotation=[0, c.yaw, 0], scale=[width, h, length],
                                 components=[mesh("box", self.island_mat), box_collider(friction=1.0)]))
        self._track(pos, 40)
        for k in range(trees):
            side = (width / 2.0 - 4.0) * (1 if k % 2 == 0 else -1)
            p = c.at(6.0 + (length - 12.0) * (k // 2) / max(1, trees // 2 - 1 if trees > 2 else 1), side, 0)
            self.children.append(obj(self._name("Tree"), position=p, rotation=[0, 37 * k, 0],
                                     scale=1.0 + 0.15 * (k % 3),
                                     components=[mesh("tree" if k % 3 else "pine", "tree_trunk", "leaves" if k % 3 else "pine")]))
        self.cur.advance(length)

    def road(self, length, width=10.0, speed=75, material=None):
        self._deck_piece(self._name("Road"), length, width, material or self.deck)
        n = max(1, int(length // 25))
        for k in range(n):
            self.waypoint(speed, ahead=(k + 1) * length / n)
        self.cur.advance(length)

    def slope(self, length, rise, width=10.0, speed=70):
        c = self.cur
        run = length
        slant = math.hypot(run, rise)
        pitch = -math.degrees(math.atan2(rise, run))
        mid = c.at(run / 2.0, 0, 0)
        # The deck's centre sits half a thickness below the middle of the slope's top.
        nrm = math.cos(math.radians(pitch))
        mid[1] = c.y + rise / 2.0 - (THICK / 2.0) * nrm
        fx, fz = c.forward()
        s = math.sin(math.radians(-pitch)) * THICK / 2.0
        mid[0] += fx * s
        mid[2] += fz * s
        self.children.append(obj(self._name("Slope"), position=mid, rotation=[pitch, c.yaw, 0],
                                 scale=[width, THICK, slant + 0.4],
                                 components=[mesh("box", self.deck), box_collider(friction=1.0)]))
        self._track(mid)
        self.waypoint(speed, ahead=run / 2)
        self.cur.advance(run, rise)
        self.waypoint(speed)

    def turn(self, angle, radius=40.0, width=10.0, speed=55, wall=True):
        self.marks.append(("turn", len(self.line)))
        steps = max(3, int(abs(angle) / 10))
        arc = math.radians(abs(angle)) * radius / steps
        for k in range(steps):
            self.cur.yaw += angle / steps / 2.0
            self._deck_piece(self._name("Curve"), arc + 0.6, width, self.deck, pillars=(k % 2 == 0))
            if wall and k == steps // 2:
                # A crash wall on the outside of the bend: missing the turn costs a respawn.
                side = (width / 2.0 + 1.5) * (-1 if angle > 0 else 1)
                p = self.cur.at(arc / 2.0, side, 1.2)
                self.children.append(obj(self._name("CrashWall"), position=p, rotation=[0, self.cur.yaw, 0],
                                         scale=[1.0, 2.4, arc * 3],
                                         components=[mesh("box", "barrier")],
                                         children=[obj("Zone", tag="Crash", scale=[1.0, 1.0, 1.0],
                                                       components=[box_collider((3.0, 1.5, 1.0), trigger=True)])]))
            self.cur.advance(arc)
            self.cur.yaw += angle / steps / 2.0
            self.waypoint(speed)

    def jump(self, ramp_len=14.0, ramp_h=3.5, gap=22.0, drop=0.0, speed=95, width=10.0,
             nitro=False, land_len=26.0, camera=False, smooth=True, exit_y=None, action=False):
        """A kicker, a gap over the water, and a landing slope."""
        self.marks.append(("jump", len(self.line)))
        c = self.cur
        if camera:
            self.camera_zone()
        elif action:
            self.action_camera(ramp_len + gap / 2.0)
        self.waypoint(speed, nitro)
        pos = c.at(ramp_len / 2.0, 0, ramp_h / 2.0)
        self.children.append(obj(self._name("Kicker"), position=pos, rotation=[0, c.yaw, 0],
                                 scale=[width, ramp_h, ramp_len],
                                 components=[mesh("wedge", self.ramp_mat),
                                             comp("Collider", shape=3, mesh="wedge", friction=1.0)]))
        self._track(pos)
        self.cur.advance(ramp_len)
        self.waypoint(speed, nitro)
        top = c.y + ramp_h
        exit_y = c.y if exit_y is None else exit_y
        self.cur.advance(gap)
        # Landing: a down slope from a little below the kicker's top to the road
        # on the far side, so the car comes down along it.
        self.cur.y = top - drop
        self._landing(land_len, self.cur.y - exit_y, width, smooth)
        self.waypoint(speed * 0.85)

    def _landing(self, length, fall, width, smooth):
        c = self.cur
        pitch = math.degrees(math.atan2(fall, length))
        slant = math.hypot(length, fall)
        mid = c.at(length / 2.0, 0, 0)
        mid[1] = c.y - fall / 2.0 - THICK / 2.0 * math.cos(math.radians(pitch))
        name = self._name("Landing")
        self.children.append(obj(name, position=mid, rotation=[pitch, c.yaw, 0],
                                 scale=[width, THICK, slant + 0.4],
                                 components=[mesh("box", self.deck), box_collider(friction=1.0)]))
        if smooth:
            # Entering it snaps the car to the landing's slope, so a nose-down
            # landing runs on instead of tumbling.
            p = c.at(length * 0.3, 0, 1.6)
            p[1] = c.y - fall * 0.3 + 1.6
            self.children.append(obj(self._name("SmoothLanding"), tag="SmoothLanding", position=p,
                                     rotation=[pitch, c.yaw, 0],
                                     components=[box_collider((width, 3.0, length * 0.5), trigger=True)]))
        self._track(mid)
        self.cur.advance(length, -fall)

    # --- volumes and pickups ------------------------------------------------
    def savepoint(self, width=10.0):
        p = self.cur.at(0, 0, 1.5)
        name = self._name("SavePoint")
        self.children.append(obj(name, tag="Savepoint", position=p, rotation=[0, self.cur.yaw, 0],
                                 components=[box_collider((width, 3.0, 2.0), trigger=True)],
                                 children=[
                                     obj("PoleL", position=[-width / 2 + 0.3, 0.8, 0], scale=[0.3, 4.6, 0.3],
                                         components=[mesh("cylinder", "flag_pole")]),
                                     obj("PoleR", position=[width / 2 - 0.3, 0.8, 0], scale=[0.3, 4.6, 0.3],
                                         components=[mesh("cylinder", "flag_pole")]),
                                     obj("Banner", position=[0, 2.9, 0], scale=[width - 0.6, 0.8, 0.15],
                                         components=[mesh("box", "save_banner", cast=False)]),
                                 ]))

    def camera_zone(self, width=10.0):
        p = self.cur.at(0, 0, 1.5)
        self.children.append(obj(self._name("CameraZone"), tag="ChangeCamera", position=p,
                                 rotation=[0, self.cur.yaw, 0],
                                 components=[box_collider((width, 3.0, 2.0), trigger=True)]))

    def pickup(self, kind, ahead=0.0, side=0.0):
        prefab = {"Star": "Star", "Hearth": "Heart", "Nitro": "NitroBottle"}[kind]
        p = self.cur.at(ahead, side, 1.1)
        self.children.append(obj(self._name(prefab), prefab=prefab, position=p,
                                 rotation=[0, self.cur.yaw, 0]))

    def stars(self, n, spacing=6.0, side=0.0, start=4.0):
        for k in range(n):
            self.pickup("Star", start + k * spacing, side)

    def boost_pad(self, width=10.0):
        """A pad across the road that fires a nitro boost."""
        p = self.cur.at(0, 0, 1.2)
        self.children.append(obj(self._name("BoostPad"), position=p, rotation=[0, self.cur.yaw, 0],
                                 components=[box_collider((width, 2.5, 3.0), trigger=True),
                                             comp("NitroActivator_Script")],
                                 children=[obj("Plate", position=[0, -1.15, 0], scale=[width - 1.0, 0.1, 3.0],
                                               components=[mesh("box", "nitro", cast=False)])]))

    def aircraft(self, ahead=20.0):
        """A parked aircraft on the road: driving through it blows it up."""
        self.marks.append(("aircraft", len(self.line)))
        n = self.count.get("Aircraft", 0) + 1
        self.count["Aircraft"] = n
        name = f"Aircraft{n}"
        p = self.cur.at(ahead, 0, 0)
        self.children.append(obj(name, position=p, rotation=[0, self.cur.yaw + 90, 0],
                                 components=[box_collider((12.0, 4.0, 10.0), center=[0, 2.0, 0], trigger=True),
                                             comp("AudioSource", clip="explosion"),
                                             comp("AirCraftScript", explosion=f"./{name}Explosion",
                                                  delaytodestroy=1.8)],
                                 children=[obj("Model", components=[mesh("aircraft", "plane_body", "plane_stripe",
                                                                         "plane_prop")]),
                                           obj("Propeller", position=[0, 1.2, 4.12], components=[
                                               comp("JetFanRotater", Speed=27)], children=[
                                               obj("Blade", scale=[0.3, 2.3, 0.06],
                                                   components=[mesh("box", "plane_prop", cast=False)])])]))
        e = list(p)
        e[1] += 2.0
        self.children.append(obj(f"{name}Explosion", position=e, components=[
            comp("ParticleSystem", playOnAwake=False, loop=False, burstOnPlay=120, startSpeed=12, startSize=1.2,
                 endSize=3, startColor=[1.0, 0.7, 0.2, 1], endColor=[0.3, 0.3, 0.3, 0], spreadAngle=180,
                 additive=True, startLifetime=1.4)]))

    # --- stunt pieces ---------------------------------------------------------
    def banked_turn(self, angle, radius=45.0, bank=14.0, width=12.0, speed=70):
        """A curve whose deck leans into the bend, so it can be taken fast. The
        lean grows over the first pieces and goes again over the last."""
        self.marks.append(("banked_turn", len(self.line)))
        steps = max(5, int(abs(angle) / 9))
        arc = math.radians(abs(angle)) * radius / steps
        sign = 1 if angle > 0 else -1
        for k in range(steps):
            ease = min(1.0, (k + 0.5) / 2.0, (steps - k - 0.5) / 2.0)
            self.cur.yaw += angle / steps / 2.0
            self._deck_piece(self._name("Banked"), arc + 0.8, width, self.deck_alt, pillars=(k % 2 == 0),
                             roll=-sign * bank * ease)
            self.cur.advance(arc)
            self.cur.yaw += angle / steps / 2.0
            self.waypoint(speed)

    def beam(self, length, width=5.0, speed=60):
        """A narrow beam over the water: no room for a wobble."""
        self.marks.append(("beam", len(self.line)))
        self._deck_piece(self._name("Beam"), length, width, self.deck_alt)
        for side in (-1, 1):
            p = self.cur.at(length / 2.0, side * (width / 2.0 - 0.15), 0.05)
            self.children.append(obj(self._name("BeamEdge"), position=p, rotation=[0, self.cur.yaw, 0],
                                     scale=[0.3, 0.1, length], components=[mesh("box", "hazard", cast=False)]))
        n = max(1, int(length // 15))
        for k in range(n):
            self.waypoint(speed, ahead=(k + 1) * length / n)
        self.cur.advance(length)

    def stairs(self, steps=4, drop=1.6, gap=5.0, plat=16.0, width=10.0, speed=60):
        """A climb, then a flight of platforms down over the water, each a gap
        and a step lower than the one before."""
        self.marks.append(("stairs", len(self.line)))
        self.slope(40 + steps * 4, steps * drop, width=width, speed=speed)
        self.road(10, width=width, speed=speed)
        for k in range(steps):
            self.cur.advance(gap)
            self.cur.y -= drop
            self._deck_piece(self._name("Step"), plat, width, self.deck_alt)
            self.waypoint(speed, ahead=plat * 0.5)
            self.waypoint(speed, ahead=plat)
            self.cur.advance(plat)

    def tunnel(self, length, width=12.0, height=7.0, speed=80, road_width=10.0):
        """A covered stretch with lights along its roof."""
        self.marks.append(("tunnel", len(self.line)))
        c = self.cur
        wall = {"city": "building_b", "forest": "gorge_rock", "desert": "mesa", "ice": "ice_pillar"}.get(
            self.theme, "concrete")
        name = self._name("Tunnel")
        kids = []
        for side, nm in ((-1, "WallL"), (1, "WallR")):
            kids.append(obj(nm, position=[side * (width / 2.0 + 0.5), height / 2.0, 0], scale=[1.0, height, length],
                            components=[mesh("box", wall), box_collider(friction=0.2)]))
        kids.append(obj("Roof", position=[0, height + 0.5, 0], scale=[width + 2.0, 1.0, length],
                        components=[mesh("box", wall)]))
        for k in range(int(length // 12)):
            kids.append(obj(f"Light{k + 1}", position=[0, height - 0.05, -length / 2.0 + 6 + 12 * k],
                            scale=[2.0, 0.1, 0.6], components=[mesh("box", "lamp", cast=False)]))
        p = c.at(length / 2.0, 0, 0)
        self.children.append(obj(name, position=p, rotation=[0, c.yaw, 0], children=kids))
        self.road(length, width=road_width, speed=speed)

    def containers(self, gap=14.0, length=36.0, speed=90, width=10.0, ramp_len=14.0, ramp_h=3.2):
        """A kicker onto a stack of shipping containers, a run along their tops
        and a ramp back down to the road."""
        self.marks.append(("containers", len(self.line)))
        c = self.cur
        self.waypoint(speed)
        pos = c.at(ramp_len / 2.0, 0, ramp_h / 2.0)
        self.children.append(obj(self._name("Kicker"), position=pos, rotation=[0, c.yaw, 0],
                                 scale=[width, ramp_h, ramp_len],
                                 components=[mesh("wedge", self.ramp_mat),
                                             comp("Collider", shape=3, mesh="wedge", friction=1.0)]))
        self._track(pos)
        self.cur.advance(ramp_len)
        self.waypoint(speed)
        self.cur.advance(gap)
        top = c.y + CONTAINER
        # The stack: rows of containers from the water up, the top row solid.
        name = self._name("Stack")
        kids = []
        cols = max(1, int(round((width + 2) / 2.5)))
        rows = int(math.ceil(top / CONTAINER))
        mats = ["container_red", "container_blue", "container_green", "container_yellow"]
        for r in range(rows):
            y = top - CONTAINER * (r + 0.5)
            for k in range(cols):
                x = -((cols - 1) * 2.5) / 2.0 + 2.5 * k
                for z in range(int(length // 12)):
                    kids.append(obj(f"C{r}_{k}_{z}", position=[x, y, -length / 2.0 + 6 + 12 * z],
                                    scale=[2.4, CONTAINER - 0.05, 11.8],
                                    components=[mesh("box", mats[(r + k + z + self.index) % 4], cast=(r == 0))]))
        kids.append(obj("Top", position=[0, top - 0.5, 0], components=[box_collider((cols * 2.5, 1.0, length),
                                                                                    friction=1.0)]))
        p = c.at(length / 2.0, 0, 0)
        self.children.append(obj(name, position=[p[0], 0, p[2]], rotation=[0, c.yaw, 0], children=kids))
        self._track(p)
        # Landing on the flat top: the snap keeps the car's nose from digging in.
        lp = c.at(length * 0.25, 0, 0)
        lp[1] = top + 1.6
        self.children.append(obj(self._name("SmoothLanding"), tag="SmoothLanding", position=lp,
                                 rotation=[0, c.yaw, 0],
                                 components=[box_collider((cols * 2.5, 3.0, length * 0.5), trigger=True)]))
        self.cur.y = top
        self.waypoint(speed * 0.8, ahead=length * 0.5)
        self.waypoint(speed * 0.8, ahead=length)
        self.cur.advance(length)
        self.slope(26, -CONTAINER, width=width, speed=speed * 0.75)

    def spinner(self, side=1, speed=60, width=18.0, reach=3.2, rate=70):
        """A turnstile in the middle of a wide deck: its arms sweep the centre and
        the way past is to one side."""
        self.marks.append(("spinner", len(self.line)))
        length = 50.0
        s = 5.6 * (1 if side > 0 else -1)
        c = self.cur
        self._deck_piece(self._name("Plaza"), length, width, self.deck_alt)
        p = c.at(length / 2.0, 0, 0)
        arms = [obj(f"Arm{k}", position=[0, 0.9, 0], rotation=[0, 90 * k, 0],
                    components=[mesh("box", "barrier"), box_collider()], scale=[0.8, 1.0, reach * 2])
                for k in range(2)]
        self.children.append(obj(self._name("Turnstile"), position=p, rotation=[0, c.yaw, 0],
                                 components=[comp("RigidBody", isKinematic=True, mass=500),
                                             comp("AutoRotate", speed=rate * (1 if side > 0 else -1))],
                                 children=arms + [obj("Hub", position=[0, 1.2, 0], scale=[1.4, 2.4, 1.4],
                                                      components=[mesh("cylinder", "chrome"), box_collider()])]))
        self.waypoint(speed, ahead=8, side=s * 0.5)
        self.waypoint(speed, ahead=18, side=s)
        self.waypoint(speed, ahead=25, side=s)
        self.waypoint(speed, ahead=32, side=s)
        self.waypoint(speed, ahead=44, side=s * 0.4)
        self.waypoint(speed, ahead=length)
        self.cur.advance(length)

    def hammers(self, n=2, speed=70, width=12.0, period=2.6):
        """Gantries with hammers swinging along the road over one lane; the
        other lane is clear, and lanes swap from one gantry to the next."""
        self.marks.append(("hammers", len(self.line)))
        for k in range(n):
            length = 34.0
            lane = 3.0 * (1 if k % 2 == 0 else -1)
            c = self.cur
            self._deck_piece(self._name("Road"), length, width, self.deck)
            mid = c.at(length / 2.0, 0, 0)
            g = self._name("Gantry")
            self.children.append(obj(g, position=mid, rotation=[0, c.yaw, 0], children=[
                obj("PostL", position=[-width / 2 - 0.4, 5.0, 0], scale=[0.6, 10, 0.6], components=[mesh("box", "hazard")]),
                obj("PostR", position=[width / 2 + 0.4, 5.0, 0], scale=[0.6, 10, 0.6], components=[mesh("box", "hazard")]),
                obj("Beam", position=[0, 10.2, 0], scale=[width + 1.6, 0.6, 0.6], components=[mesh("box", "hazard")]),
                obj("Pivot", position=[-lane, 10.0, 0],
                    components=[comp("RigidBody", isKinematic=True, mass=800),
                                comp("PlatformMover", swing=[55, 0, 0], period=period, phase=0.25 * k)],
                    children=[
                        obj("Chain", position=[0, -3.6, 0], scale=[0.25, 6.6, 0.25], components=[mesh("cylinder", "chrome")]),
                        obj("Head", position=[0, -7.8, 0], scale=[2.2, 2.2, 2.2],
                            components=[mesh("box", "barrier"), box_collider()]),
                    ]),
            ]))
            self._track(mid)
            self.waypoint(speed, ahead=8, side=lane * 0.6)
            self.waypoint(speed, ahead=17, side=lane)
            self.waypoint(speed, ahead=26, side=lane)
            self.waypoint(speed, ahead=length, side=lane * 0.5)
            self.cur.advance(length)

    def sliders(self, n=3, plat=12.0, amp=3.0, period=5.0, road_width=10.0, speed=65):
        """Platforms sliding from side to side over a gap, wide enough that the
        middle of the road is always on one."""
        self.marks.append(("sliders", len(self.line)))
        width = road_width + 2 * amp + 1.0
        rx, rz = self.cur.right()
        for k in range(n):
            c = self.cur
            p = c.at(plat / 2.0 + 0.2, 0, 0)
            p[1] = c.y - THICK / 2.0
            self.children.append(obj(self._name("Slider"), position=p, rotation=[0, c.yaw, 0],
                                     scale=[width, THICK, plat],
                                     components=[mesh("box", self.deck_alt), box_collider(friction=1.0),
                                                 comp("RigidBody", isKinematic=True, mass=2000),
                                                 comp("PlatformMover", travel=[round(rx * amp, 4), 0, round(rz * amp, 4)],
                                                      period=period, phase=k / float(n))]))
            self._track(p)
            self.waypoint(speed, ahead=plat / 2.0)
            self.waypoint(speed, ahead=plat + 0.4)
            self.cur.advance(plat + 0.4)

    def falling(self, n=4, tile=8.0, width=10.0, speed=80, delay=0.6):
        """Tiles over a gap that drop away a moment after the car touches them:
        keep your speed up."""
        self.marks.append(("falling", len(self.line)))
        for k in range(n):
            c = self.cur
            p = c.at(tile / 2.0 + 0.15, 0, 0)
            p[1] = c.y - THICK / 2.0
            self.children.append(obj(self._name("FallingTile"), position=p, rotation=[0, c.yaw, 0],
                                     components=[comp("RigidBody", isKinematic=True, mass=1000),
                                                 comp("FallingPlatform", delay=delay, returnAfter=4.0)],
                                     children=[
                                         obj("Deck", scale=[width, THICK, tile],
                                             components=[mesh("box", "ramp_rust" if k % 2 else self.deck_alt),
                                                         box_collider(friction=1.0)]),
                                         obj("Sensor", position=[0, 1.7, 0],
                                             components=[box_collider((width, 2.4, tile), trigger=True)]),
                                     ]))
            self._track(p)
            self.waypoint(speed, ahead=tile + 0.3)
            self.cur.advance(tile + 0.3)

    def seesaw(self, length=24.0, angle=8.0, width=9.0, speed=45):
        """A plank on a pivot: up the near half, over the top, and down as it tips."""
        self.marks.append(("seesaw", len(self.line)))
        c = self.cur
        lift = (length / 2.0) * math.sin(math.radians(angle))
        pivot = c.at(length / 2.0, 0, 0)
        pivot[1] = c.y + lift
        self.children.append(obj(self._name("SeeSaw"), position=pivot, rotation=[0, c.yaw, 0],
                                 components=[comp("RigidBody", isKinematic=True, mass=1500),
                                             comp("SeeSaw", angle=angle, halfLength=length / 2.0,
                                                  halfWidth=width / 2.0, degreesPerSecond=22)],
                                 children=[obj("Plank", position=[0, -THICK / 2.0, 0], scale=[width, THICK, length],
                                               components=[mesh("box", "ramp_wood"), box_collider(friction=1.0)])]))
        stand = c.at(length / 2.0, 0, 0)
        stand[1] = (c.y + lift - THICK - 1.0) / 2.0 - 1.0
        self.children.append(obj(self._name("Fulcrum"), position=stand, rotation=[0, c.yaw, 0],
                                 scale=[width * 0.6, c.y + lift - THICK + 1.0, 1.2],
                                 components=[mesh("box", "hazard")]))
        self._track(pivot)
        for f in (0.25, 0.5, 0.75, 1.0):
            self.waypoint(speed, ahead=length * f)
        self.cur.advance(length + 0.3)

    def boost_run(self, n=3, spacing=16.0, width=10.0, speed=100):
        """Boost pads one after another down a straight."""
        self.marks.append(("boost_run", len(self.line)))
        self._deck_piece(self._name("Road"), n * spacing + 10, width, self.deck)
        start = self.cur.copy()
        for k in range(n):
            self.cur = start.copy()
            self.cur.advance(5 + k * spacing)
            self.boost_pad(width)
            self.waypoint(speed)
        self.cur = start
        self.cur.advance(n * spacing + 10)
        self.waypoint(speed)

    def action_camera(self, gap_ahead, side=14.0):
        """A zone before a jump that cuts to a fixed camera beside the gap in slow motion."""
        n = self.count.get("ActionCam", 0) + 1
        self.count["ActionCam"] = n
        p = self.cur.at(0, 0, 1.5)
        self.children.append(obj(f"ActionCamZone{n}", position=p, rotation=[0, self.cur.yaw, 0],
                                 components=[box_collider((10.0, 3.0, 2.0), trigger=True),
                                             comp("acioncam_Script", actioncam=f"./ActionCam{n}",
                                                  playercamera="GameCamera")]))
        cam = self.cur.at(gap_ahead, side, 3.0)
        yaw = self.cur.yaw - 90 if side > 0 else self.cur.yaw + 90
        self.children.append(obj(f"ActionCam{n}", active=False, position=cam, rotation=[8, yaw, 0],
                                 components=[comp("Camera", fieldOfView=55, depth=15)]))

    def finish(self, width=10.0):
        p = self.cur.at(0, 0, 1.5)
        self.children.append(obj("Finish", tag="Finishcam", position=p, rotation=[0, self.cur.yaw, 0],
                                 components=[box_collider((width, 3.0, 2.0), trigger=True)]))
        self.children.append(obj("FinishArch", position=self.cur.at(0, 0, 0), rotation=[0, self.cur.yaw, 0],
                                 children=[
                                     obj("PoleL", position=[-width / 2 - 0.4, 2.5, 0], scale=[0.5, 5.0, 0.5],
                                         components=[mesh("box", "checker")]),
                                     obj("PoleR", position=[width / 2 + 0.4, 2.5, 0], scale=[0.5, 5.0, 0.5],
                                         components=[mesh("box", "checker")]),
                                     obj("Top", position=[0, 5.2, 0], scale=[width + 1.4, 1.0, 0.5],
                                         components=[mesh("box", "checker")]),
                                 ]))
        self.waypoint(40, ahead=8)

    # --- the level root -----------------------------------------------------
    def build(self):
        # Everything that falls off the course lands in the sea: one crash volume
        # under the whole level (falls and water), reaching above the waterline.
        cx = (self.min[0] + self.max[0]) / 2.0
        cz = (self.min[1] + self.max[1]) / 2.0
        sx = self.max[0] - self.min[0]
        sz = self.max[1] - self.min[1]
        self.children.append(obj("SeaCrash", tag="Crash", position=[cx, -0.5, cz],
                                 components=[box_collider((sx, 4.0, sz), trigger=True)]))
        # The sea itself: a driver's body that falls in drowns.
        self.children.append(obj("Water", position=[cx, -4.0, cz],
                                 components=[box_collider((sx, 7.0, sz), trigger=True),
                                             comp("water_Script_forparticle", water_rippleEffect="Effects/Ripple")]))
        # Just above the waves the on-foot camera lets go and watches the fall.
        self.children.append(obj("CamRelease", tag="forunparentcam", position=[cx, 1.75, cz],
                                 components=[box_collider((sx, 2.5, sz), trigger=True)]))
        start = obj("StartPoint", position=[0.0, DECK + 0.8, 8.0])
        # The level's own look: sky, sun and sea, and scenery around the course.
        line = [w["p"] for w in self.line]
        self.children.append(themes.look(self.theme))
        self.children.append(themes.ocean(self.theme, (cx, cz)))
        self.children.append(themes.scenery(self.theme, line, self.index))
        # The scene keeps the level's root, start point and driving line; the
        # course itself is a prefab of its own, built when the level is played.
        name = f"Level{self.index + 1}"
        root = obj(name, active=False,
                   components=[comp("LevelContent", prefab=f"levels/{name}"),
                               comp("LevelController", playerPosition=f"{name}/StartPoint"),
                               comp("DrivingLine", points=[w["p"] for w in self.line],
                                    speeds=[w["speed"] for w in self.line],
                                    nitro=[1 if w["nitro"] else 0 for w in self.line])],
                   children=[start])
        return root, obj("Course", children=self.children)
