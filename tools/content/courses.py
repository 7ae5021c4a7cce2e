"""The single-player courses: roads on stilts over the sea, ramps, jumps,
platforms, pickups, save points, camera zones, crash zones and the finish.

Each level is one root object (inactive in the scene) with a LevelController
whose start point is its child "StartPoint", and a DrivingLine the autopilot
follows: waypoints with target speeds (km/h), flagged where nitro helps.
"""
import math

from scene import Cursor, box_collider, comp, mesh, obj, sphere_collider

DECK = 6.0          # height of the road surface above the sea
THICK = 1.0         # road deck thickness


class Course:
    def __init__(self, index, name, deck="asphalt", ramp="ramp", island="ground_grass"):
        self.index = index
        self.name = name
        self.deck = deck
        self.ramp_mat = ramp
        self.island_mat = island
        self.cur = Cursor(0.0, DECK, 0.0, 0.0)
        self.children = []
        self.line = []            # {"p": [x,y,z], "speed": kmh, "nitro": bool}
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

    def waypoint(self, speed, nitro=False, ahead=0.0):
        p = self.cur.at(ahead, 0, 0.6)
        self.line.append({"p": [round(v, 3) for v in p], "speed": speed, "nitro": nitro})

    def _deck_piece(self, name, length, width, material, y_top=None, pitch=0.0, pillars=True):
        c = self.cur
        top = c.y if y_top is None else y_top
        pos = c.at(length / 2.0, 0, 0)
        pos[1] = top - THICK / 2.0
        kids = []
        self.children.append(obj(name, position=pos, rotation=[pitch, c.yaw, 0],
                                 scale=[width, THICK, length + 0.3],
                                 components=[mesh("box", material), box_collider(friction=1.0)]))
        self._track(pos)
        if pillars and top > 1.5:
            for k in range(max(1, int(length // 18))):
                ahead = (k + 0.5) * length / max(1, int(length // 18))
                for side in (-width / 2 + 0.8, width / 2 - 0.8):
                    p = c.at(ahead, side, 0)
                    h = top - THICK
                    p[1] = h / 2.0 - 1.0
                    self.children.append(obj(self._name("Pillar"), position=p, rotation=[0, c.yaw, 0],
                                             scale=[0.8, h + 2.0, 0.8],
                                             components=[mesh("cylinder", "concrete")]))
        return kids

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
        n = self.count.get("Aircraft", 0) + 1
        self.count["Aircraft"] = n
        name = f"Aircraft{n}"
        lvl = f"Level{self.index + 1}"
        p = self.cur.at(ahead, 0, 0)
        self.children.append(obj(name, position=p, rotation=[0, self.cur.yaw + 90, 0],
                                 components=[box_collider((12.0, 4.0, 10.0), center=[0, 2.0, 0], trigger=True),
                                             comp("AudioSource", clip="explosion"),
                                             comp("AirCraftScript", explosion=f"{lvl}/{name}Explosion",
                                                  delaytodestroy=1.8)],
                                 children=[obj("Model", components=[mesh("aircraft", "plane_body", "plane_stripe",
                                                                         "plane_prop")])]))
        e = list(p)
        e[1] += 2.0
        self.children.append(obj(f"{name}Explosion", position=e, components=[
            comp("ParticleSystem", playOnAwake=False, loop=False, burstOnPlay=120, startSpeed=12, startSize=1.2,
                 endSize=3, startColor=[1.0, 0.7, 0.2, 1], endColor=[0.3, 0.3, 0.3, 0], spreadAngle=180,
                 additive=True, startLifetime=1.4)]))

    def action_camera(self, gap_ahead, side=14.0):
        """A zone before a jump that cuts to a fixed camera beside the gap in slow motion."""
        lvl = f"Level{self.index + 1}"
        n = self.count.get("ActionCam", 0) + 1
        self.count["ActionCam"] = n
        p = self.cur.at(0, 0, 1.5)
        self.children.append(obj(f"ActionCamZone{n}", position=p, rotation=[0, self.cur.yaw, 0],
                                 components=[box_collider((10.0, 3.0, 2.0), trigger=True),
                                             comp("acioncam_Script", actioncam=f"{lvl}/ActionCam{n}",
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
        return obj(f"Level{self.index + 1}", active=False,
                   components=[comp("LevelController", playerPosition=f"Level{self.index + 1}/StartPoint"),
                               comp("DrivingLine", points=[w["p"] for w in self.line],
                                    speeds=[w["speed"] for w in self.line],
                                    nitro=[1 if w["nitro"] else 0 for w in self.line])],
                   children=[start] + self.children)

