"""The four race tracks of MultiplayerScene, in the order of the menu's track
buttons: Harbour Loop (a seaside town), Dune Run (desert dunes at sunset),
Canyon Ring (red rock and pines) and Night Docks (containers under lamps).

A track is a closed circuit of straights and arcs (a rounded polygon) with an
elevation profile and gentle banking. From it come:
  - the road and its kerbs as one ribbon mesh (collider tagged "Ground"), in
    parts along the track (sub-meshes, so a view draws the parts in sight),
    barriers on both edges (a wall mesh with its own collider), verges,
  - the RaceTrack data (see TRACKS.md in the notes, and platform/racing/):
    the centre line (points evenly spaced, point 0 on the start line), the
    racing line (through the apexes, point i across the road from centre i),
    the grid behind the line and the checkpoints,
  - a start/finish gantry, checkpoint arches, nitro bottles,
  - the track's own sun and sky, ground and scenery, merged into a few meshes
    per area so a track costs few draw calls.

Meshes are written to content/models/race<N>_*.obj by write_models(). check()
tests the data against the rules the races rely on; make_content.py runs it.
"""
import math
import os
import random

import scene
from scene import box_collider, comp, mesh, obj

CONTENT = os.path.join(os.path.dirname(__file__), "..", "..", "content")

ROAD_HALF = 7.0       # centre line to the asphalt's edge
KERB = 1.2            # kerb beyond the edge, flush with the road and drivable
HALF_WIDTH = ROAD_HALF + KERB  # the race's half width: what a car can drive on, kerbs included
WALL_IN = ROAD_HALF + KERB + 0.4   # the barrier's inner face
WALL_T = 0.6          # barrier thickness
WALL_H = 1.1          # barrier height above the road edge
FENCE_H = 6.0         # the unseen fence on the barrier's inner face reaches this high
FENCE_T = 3.0         # and is this thick
SPACING = 4.0         # metres between centre points (about)
LINE_MARGIN = 2.2     # the racing line keeps this far inside the road's edge
GRID_SPOTS = 12
PART_LENGTH = 120.0   # m of track per part of the road, barrier and verge meshes
SPAWN_UP = 0.8        # grid spots sit this far above the road, like the levels' start points
CHUNK = 240.0         # scenery is merged into meshes per square of this size


# --- geometry ---------------------------------------------------------------

def rounded_polygon(corners, step=0.5):
    """Points every `step` m along a closed loop of straights joined by arcs.
    corners: [((x, z), radius), ...] in driving order. Starts on the edge from
    corner 0 to corner 1, at the end of corner 0's arc."""
    n = len(corners)
    segs = []  # per corner: (tangent-in point, tangent-out point, centre, radius, turn sign, angle)
    for i in range(n):
        (px, pz), _ = corners[i - 1]
        (cx, cz), r = corners[i]
        (nx, nz), _ = corners[(i + 1) % n]
        a = (px - cx, pz - cz)
        b = (nx - cx, nz - cz)
        la, lb = math.hypot(*a), math.hypot(*b)
        ua, ub = (a[0] / la, a[1] / la), (b[0] / lb, b[1] / lb)
        cosang = max(-1.0, min(1.0, ua[0] * ub[0] + ua[1] * ub[1]))
        theta = math.acos(cosang)           # interior angle
        turn = math.pi - theta              # heading change
        t = r / math.tan(theta / 2.0)
        if t > la / 2.0 + 1e-6 or t > lb / 2.0 + 1e-6:
            raise ValueError(f"corner {i} at {(cx, cz)}: radius {r} does not fit its edges")
        tin = (cx + ua[0] * t, cz + ua[1] * t)
        tout = (cx + ub[0] * t, cz + ub[1] * t)
        bis = (ua[0] + ub[0], ua[1] + ub[1])
        lbis = math.hypot(*bis)
        d = r / math.sin(theta / 2.0)
        centre = (cx + bis[0] / lbis * d, cz + bis[1] / lbis * d)
        segs.append((tin, tout, centre, r, turn))
    pts = []
    for i in range(n):
        _, tout, _, _, _ = segs[i]
        tin_next, tout_next, c, r, turn = segs[(i + 1) % n]
        # straight from this corner's tangent-out to the next corner's tangent-in
        L = math.hypot(tin_next[0] - tout[0], tin_next[1] - tout[1])
        k = max(1, int(L / step))
        for j in range(k):
            f = j / k
            pts.append((tout[0] + (tin_next[0] - tout[0]) * f, tout[1] + (tin_next[1] - tout[1]) * f))
        # the arc of the next corner
        a0 = math.atan2(tin_next[1] - c[1], tin_next[0] - c[0])
        a1 = math.atan2(tout_next[1] - c[1], tout_next[0] - c[0])
        da = a1 - a0
        while da > math.pi:
            da -= 2 * math.pi
        while da < -math.pi:
            da += 2 * math.pi
        k = max(2, int(abs(da) * r / step))
        for j in range(k):
            a = a0 + da * j / k
            pts.append((c[0] + r * math.cos(a), c[1] + r * math.sin(a)))
    return pts


def resample(pts, spacing):
    """Evenly spaced points along the closed polyline `pts` (count chosen so the
    spacing is as near `spacing` as a whole number allows)."""
    cum = [0.0]
    for i in range(1, len(pts) + 1):
        a, b = pts[i - 1], pts[i % len(pts)]
        cum.append(cum[-1] + math.hypot(b[0] - a[0], b[1] - a[1]))
    total = cum[-1]
    n = max(8, round(total / spacing))
    out, j = [], 0
    for i in range(n):
        s = total * i / n
        while cum[j + 1] < s:
            j += 1
        a, b = pts[j], pts[(j + 1) % len(pts)]
        seg = cum[j + 1] - cum[j]
        f = (s - cum[j]) / seg if seg > 0 else 0.0
        out.append((a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f))
    return out, total


def smooth_closed(vals, radius):
    n = len(vals)
    return [sum(vals[(i + k) % n] for k in range(-radius, radius + 1)) / (2 * radius + 1) for i in range(n)]


class Track:
    """A track's line and its derived data. profile: [(fraction of the lap,
    height above the ground)], closed, eased between keys."""

    def __init__(self, index, name, corners, start, profile=None, base=0.35, bank_per_curv=160.0,
                 max_bank=4.0, checkpoints=(0.22, 0.45, 0.68, 0.86)):
        self.index, self.name = index, name
        raw = rounded_polygon(corners)
        # Point 0 on the start line: the raw point nearest `start`.
        k0 = min(range(len(raw)), key=lambda i: (raw[i][0] - start[0]) ** 2 + (raw[i][1] - start[1]) ** 2)
        raw = raw[k0:] + raw[:k0]
        xz, self.length = resample(raw, SPACING)
        n = self.n = len(xz)
        # Heading (yaw, degrees, 0 = +Z, 90 = +X) and right vector per point.
        self.fwd, self.right, self.yaw = [], [], []
        for i in range(n):
            a, b = xz[i - 1], xz[(i + 1) % n]
            dx, dz = b[0] - a[0], b[1] - a[1]
            L = math.hypot(dx, dz)
            fx, fz = dx / L, dz / L
            self.fwd.append((fx, fz))
            self.right.append((fz, -fx))
            self.yaw.append(math.degrees(math.atan2(fx, fz)))
        # Signed curvature (1/m, > 0 turning right) from the heading change.
        curv = []
        for i in range(n):
            d = self.yaw[(i + 1) % n] - self.yaw[i - 1]
            while d > 180:
                d -= 360
            while d < -180:
                d += 360
            curv.append(math.radians(d) / (2 * self.length / n))
        self.curv = curv
        # Height: the profile eased between its keys; banking from the curvature.
        prof = sorted(profile or [(0.0, 0.0)])
        ys = []
        for i in range(n):
            f = i / n
            ys.append(base + self._profile(prof, f))
        self.y = smooth_closed(ys, 3)
        bank = [max(-max_bank, min(max_bank, c * bank_per_curv * 57.3 / 57.3)) for c in curv]
        self.bank = smooth_closed(smooth_closed(bank, 4), 4)  # degrees, > 0: left edge raised
        self.centre = [(xz[i][0], self.y[i], xz[i][1]) for i in range(n)]
        self.racing = self._racing_line()
        self.grid = self._grid()
        self.checkpoints = self._checkpoints(checkpoints)

    @staticmethod
    def _profile(prof, f):
        keys = prof + [(prof[0][0] + 1.0, prof[0][1])]
        if f < keys[0][0]:
            f += 1.0
        for (f0, h0), (f1, h1) in zip(keys, keys[1:]):
            if f0 <= f <= f1:
                t = (f - f0) / (f1 - f0) if f1 > f0 else 0.0
                t = 0.5 - 0.5 * math.cos(math.pi * t)
                return h0 + (h1 - h0) * t
        return prof[-1][1]

    # --- points on and across the road ---
    def at(self, i, side=0.0, up=0.0):
        """World point across the road from centre point i (side > 0: right),
        on the banked surface, `up` above it."""
        i %= self.n
        x, y, z = self.centre[i]
        rx, rz = self.right[i]
        tilt = math.tan(math.radians(self.bank[i]))
        return (x + rx * side, y - side * tilt + up, z + rz * side)

    def _racing_line(self):
        # An elastic band inside the road: each point is pulled towards the
        # middle of its neighbours (which straightens the line through the
        # corners and takes it to the apexes) and held inside the edges.
        n, lim = self.n, ROAD_HALF - LINE_MARGIN
        off = [0.0] * n
        for _ in range(1500):
            for i in range(n):
                a = self.at(i - 1, off[i - 1])
                b = self.at(i + 1, off[(i + 1) % n])
                mx, mz = (a[0] + b[0]) / 2.0, (a[2] + b[2]) / 2.0
                x, _, z = self.at(i, off[i])
                rx, rz = self.right[i]
                off[i] = max(-lim, min(lim, off[i] + 0.8 * ((mx - x) * rx + (mz - z) * rz)))
        self.line_offset = off
        return [self.at(i, off[i]) for i in range(n)]

    def _grid(self):
        # Two staggered columns behind the line, pole position on the side the
        # first corner turns to (the inside).
        first_turn = next((c for c in self.curv[: self.n // 3] if abs(c) > 0.004), 0.004)
        pole_side = 1.0 if first_turn > 0 else -1.0
        spots = []
        for k in range(GRID_SPOTS):
            row, col = divmod(k, 2)
            behind = 7.0 + 8.0 * row + 4.0 * col
            side = 3.0 * (pole_side if col == 0 else -pole_side)
            i, frac = divmod(-behind / (self.length / self.n), 1.0)
            i = int(i) % self.n
            a, b = self.at(i, side, SPAWN_UP), self.at(i + 1, side, SPAWN_UP)
            p = [a[j] + (b[j] - a[j]) * frac for j in range(3)]
            spots.append([round(p[0], 3), round(p[1], 3), round(p[2], 3), round(self.yaw[i], 2)])
        return spots

    def _checkpoints(self, fractions):
        out = []
        for f in fractions:
            i = int(round(f * self.n))
            # Slide to the straightest point nearby: an arch across a bend looks odd.
            best = min(range(i - 8, i + 9), key=lambda j: abs(self.curv[j % self.n]) + 0.0005 * abs(j - i))
            out.append(best % self.n)
        return sorted(set(out))

    def race_data(self):
        r3 = lambda p: [round(p[0], 3), round(p[1], 3), round(p[2], 3)]  # noqa: E731
        return dict(trackName=self.name, centreLine=[r3(p) for p in self.centre],
                    racingLine=[r3(p) for p in self.racing], halfWidth=HALF_WIDTH,
                    gridSpots=self.grid, checkpoints=self.checkpoints)

    def min_clearance(self, x, z):
        """Distance from (x, z) to the nearest centre point."""
        return min(math.hypot(x - p[0], z - p[2]) for p in self.centre)


# --- meshes -------------------------------------------------------------------

class Obj:
    """An OBJ written in groups by material (the mesh's sub-meshes take the
    group's material unless the MeshRenderer names others)."""

    def __init__(self):
        self.groups = {}

    def _g(self, mat, part=None):
        # A part makes a group of its own (a sub-mesh of its own, drawn only
        # when it is in view) even where its material is another part's.
        key = mat if part is None else (part, mat)
        return self.groups.setdefault(key, {"mat": mat, "v": [], "vt": [], "vn": [], "f": []})

    def quad(self, mat, a, b, c, d, uv=((0, 0), (1, 0), (1, 1), (0, 1)), normals=None, part=None):
        """a b c d counter-clockwise seen from the side the face shows."""
        g = self._g(mat, part)
        base = len(g["v"])
        g["v"] += [a, b, c, d]
        g["vt"] += list(uv)
        if normals:
            g["vn"] += list(normals)
            g["f"].append(("n", base))
        else:
            g["f"].append(("q", base))

    def tri(self, mat, a, b, c):
        g = self._g(mat)
        base = len(g["v"])
        g["v"] += [a, b, c]
        g["vt"] += [(0, 0), (1, 0), (0.5, 1)]
        g["f"].append(("t", base))

    def box(self, mat, centre, size, yaw=0.0, pitch=0.0, uv_scale=None):
        cx, cy, cz = centre
        sx, sy, sz = size[0] / 2.0, size[1] / 2.0, size[2] / 2.0
        cyw, syw = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))
        cp, sp = math.cos(math.radians(pitch)), math.sin(math.radians(pitch))

        def P(x, y, z):
            # pitch about X, then yaw about Y (yaw 90 turns +Z to +X)
            y2, z2 = y * cp - z * sp, y * sp + z * cp
            return (cx + x * cyw + z2 * syw, cy + y2, cz - x * syw + z2 * cyw)
        v = [P(x, y, z) for x in (-sx, sx) for y in (-sy, sy) for z in (-sz, sz)]
        # index = 4*xi + 2*yi + zi
        su = uv_scale or (1, 1)
        faces = [(1, 5, 7, 3), (4, 0, 2, 6), (0, 4, 5, 1), (3, 7, 6, 2), (5, 4, 6, 7), (0, 1, 3, 2)]
        for f in faces:
            self.quad(mat, *[v[k] for k in f], uv=((0, 0), (su[0], 0), (su[0], su[1]), (0, su[1])))

    def prism(self, mat, base_centre, radius, height, sides=8, top_radius=None, yaw=0.0, cap=True):
        """A cylinder, cone or frustum standing on base_centre."""
        x0, y0, z0 = base_centre
        tr = radius if top_radius is None else top_radius
        ring = []
        for k in range(sides):
            a = math.radians(yaw) + 2 * math.pi * k / sides
            ring.append((math.cos(a), math.sin(a)))
        for k in range(sides):
            (c0, s0), (c1, s1) = ring[k], ring[(k + 1) % sides]
            a = (x0 + c0 * radius, y0, z0 + s0 * radius)
            b = (x0 + c1 * radius, y0, z0 + s1 * radius)
            c = (x0 + c1 * tr, y0 + height, z0 + s1 * tr)
            d = (x0 + c0 * tr, y0 + height, z0 + s0 * tr)
            if tr > 1e-4:
                self.quad(mat, b, a, d, c, uv=((0, 0), (1, 0), (1, 1), (0, 1)))
            else:
                self.tri(mat, b, a, (x0, y0 + height, z0))
        if cap and tr > 1e-4:
            top = (x0, y0 + height, z0)
            for k in range(sides):
                (c0, s0), (c1, s1) = ring[k], ring[(k + 1) % sides]
                self.tri(mat, top, (x0 + c1 * tr, y0 + height, z0 + s1 * tr),
                         (x0 + c0 * tr, y0 + height, z0 + s0 * tr))

    def dome(self, mat, centre, rx, ry, rz, sides=10, rings=4, yaw=0.0):
        """A squashed half ball on the ground (a dune, a boulder)."""
        x0, y0, z0 = centre
        cyw, syw = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

        def P(u, v):
            a, b = 2 * math.pi * u, 0.5 * math.pi * v
            x, y, z = rx * math.cos(b) * math.cos(a), ry * math.sin(b), rz * math.cos(b) * math.sin(a)
            return (x0 + x * cyw + z * syw, y0 + y, z0 - x * syw + z * cyw)
        for k in range(sides):
            for j in range(rings):
                a, b = P(k / sides, j / rings), P((k + 1) / sides, j / rings)
                c, d = P((k + 1) / sides, (j + 1) / rings), P(k / sides, (j + 1) / rings)
                if j == rings - 1:
                    self.tri(mat, b, a, d)
                else:
                    self.quad(mat, b, a, d, c)

    def model(self, name, pos, yaw=0.0, scale=1.0, recolour=None):
        """Copies an OBJ model of content/models (its groups keep their materials,
        or take recolour[group])."""
        src = _load_model(name)
        cyw, syw = math.cos(math.radians(yaw)), math.sin(math.radians(yaw))

        def P(v):
            x, y, z = v[0] * scale, v[1] * scale, v[2] * scale
            return (pos[0] + x * cyw + z * syw, pos[1] + y, pos[2] - x * syw + z * cyw)
        for mat, tris in src.items():
            m = (recolour or {}).get(mat, mat)
            for t in tris:
                self.tri(m, P(t[0]), P(t[1]), P(t[2]))

    def empty(self):
        return not any(g["f"] for g in self.groups.values())

    def bounds(self):
        xs = [v for g in self.groups.values() for v in g["v"]]
        return (min(v[0] for v in xs), min(v[2] for v in xs), max(v[0] for v in xs), max(v[2] for v in xs))

    def text(self, header):
        # Corners shared by neighbouring faces are written once.
        vs, vts, vns = {}, {}, {}
        body = []

        def index(table, line):
            if line not in table:
                table[line] = len(table) + 1
            return table[line]
        for g in self.groups.values():
            if not g["f"]:
                continue
            body.append(f"usemtl {g['mat']}")
            ni = 0
            for kind, b in g["f"]:
                corners = 3 if kind == "t" else 4
                refs = []
                for k in range(corners):
                    v, t = g["v"][b + k], g["vt"][b + k]
                    vi = index(vs, f"v {v[0]:.2f} {v[1]:.2f} {v[2]:.2f}")
                    ti = index(vts, f"vt {t[0]:.3f} {t[1]:.3f}")
                    if kind == "n":
                        n = g["vn"][ni + k]
                        refs.append(f"{vi}/{ti}/{index(vns, f'vn {n[0]:.3f} {n[1]:.3f} {n[2]:.3f}')}")
                    else:
                        refs.append(f"{vi}/{ti}")
                if kind == "n":
                    ni += 4
                body.append("f " + " ".join(refs))
        return "\n".join([f"# {header}"] + list(vs) + list(vts) + list(vns) + body) + "\n"


_MODELS = {}


def _load_model(name):
    if name in _MODELS:
        return _MODELS[name]
    v, groups, cur = [], {}, "white"
    with open(os.path.join(CONTENT, "models", name + ".obj")) as f:
        for line in f:
            t = line.split("#")[0].split()
            if not t:
                continue
            if t[0] == "v":
                v.append(tuple(float(x) for x in t[1:4]))
            elif t[0] == "usemtl":
                cur = t[1]
            elif t[0] == "f":
                idx = [int(c.split("/")[0]) for c in t[1:]]
                idx = [i - 1 if i > 0 else len(v) + i for i in idx]
                for k in range(1, len(idx) - 1):
                    groups.setdefault(cur, []).append((v[idx[0]], v[idx[k]], v[idx[k + 1]]))
    _MODELS[name] = groups
    return groups


# --- the road, kerbs, barriers, verges -----------------------------------------

def road_meshes(t, road_mat, kerb_mats, wall_mat, verge_mat, ground_y):
    road, walls, verge, fence = Obj(), Obj(), Obj(), Obj()
    n = t.n
    ds = t.length / n

    def up_normal(i):
        b = math.radians(t.bank[i])
        rx, rz = t.right[i]
        # the surface normal leans towards the lower edge
        return (rx * math.sin(b), math.cos(b), rz * math.sin(b))
    # The seen meshes come in parts along the track, each a sub-mesh of its own:
    # a view (the minimap's above all) draws only the parts in sight.
    parts = max(1, round(t.length / PART_LENGTH))
    for i in range(n):
        j = (i + 1) % n
        part = i * parts // n
        v0, v1 = i * ds / 20.0, (i + 1) * ds / 20.0
        L0, R0, L1, R1 = t.at(i, -ROAD_HALF), t.at(i, ROAD_HALF), t.at(j, -ROAD_HALF), t.at(j, ROAD_HALF)
        ni, nj = up_normal(i), up_normal(j)
        road.quad(road_mat, L0, L1, R1, R0, uv=((0, v0), (0, v1), (1, v1), (1, v0)), normals=(ni, nj, nj, ni),
                  part=part)
        # kerbs, in stripes two metres long
        for side in (-1, 1):
            inner, outer = ROAD_HALF * side, (ROAD_HALF + KERB) * side
            for k in range(2):
                f0, f1 = k / 2.0, (k + 1) / 2.0

                def lerp(p, q, f):
                    return tuple(p[m] + (q[m] - p[m]) * f for m in range(3))
                a0, a1 = t.at(i, inner), t.at(j, inner)
                b0, b1 = t.at(i, outer), t.at(j, outer)
                p, q, r, s = lerp(a0, a1, f0), lerp(a0, a1, f1), lerp(b0, b1, f1), lerp(b0, b1, f0)
                mat = kerb_mats[k]
                if side < 0:
                    road.quad(mat, s, r, q, p, normals=(ni, nj, nj, ni), part=part)
                else:
                    road.quad(mat, p, q, r, s, normals=(ni, nj, nj, ni), part=part)
        # barriers: inner face, top, outer face
        for side in (-1, 1):
            i0, i1 = t.at(i, WALL_IN * side), t.at(j, WALL_IN * side)
            o0, o1 = t.at(i, (WALL_IN + WALL_T) * side), t.at(j, (WALL_IN + WALL_T) * side)
            lo = -0.4
            up = WALL_H
            pts = {
                "ib0": (i0[0], i0[1] + lo, i0[2]), "ib1": (i1[0], i1[1] + lo, i1[2]),
                "it0": (i0[0], i0[1] + up, i0[2]), "it1": (i1[0], i1[1] + up, i1[2]),
                "ot0": (o0[0], o0[1] + up, o0[2]), "ot1": (o1[0], o1[1] + up, o1[2]),
                "ob0": (o0[0], ground_y - 0.2, o0[2]), "ob1": (o1[0], ground_y - 0.2, o1[2]),
            }
            if side > 0:
                faces = [("ib0", "it0", "it1", "ib1"), ("it0", "ot0", "ot1", "it1"), ("ot0", "ob0", "ob1", "ot1")]
            else:
                faces = [("ib1", "it1", "it0", "ib0"), ("it1", "ot1", "ot0", "it0"), ("ot1", "ob1", "ob0", "ot0")]
            for f in faces:
                walls.quad(wall_mat, *[pts[k] for k in f], uv=((0, 0), (0, 1), (ds / 4.0, 1), (ds / 4.0, 0)),
                           part=part)
            # An unseen fence on the barrier's face keeps a car that is shoved
            # up or flipped in a pile-up from going over it.
            # It is a thick slab: a car that hits it hard is pushed back, never
            # through to the far side.
            fb0, fb1 = (i0[0], i0[1] + lo, i0[2]), (i1[0], i1[1] + lo, i1[2])
            ft0, ft1 = (i0[0], i0[1] + FENCE_H, i0[2]), (i1[0], i1[1] + FENCE_H, i1[2])
            f0, f1 = t.at(i, (WALL_IN + FENCE_T) * side), t.at(j, (WALL_IN + FENCE_T) * side)
            fo0, fo1 = (f0[0], i0[1] + FENCE_H, f0[2]), (f1[0], i1[1] + FENCE_H, f1[2])
            fg0, fg1 = (f0[0], ground_y - 1.0, f0[2]), (f1[0], ground_y - 1.0, f1[2])
            if side > 0:
                fence.quad("white", fb0, ft0, ft1, fb1)
                fence.quad("white", ft0, fo0, fo1, ft1)
                fence.quad("white", fo0, fg0, fg1, fo1)
            else:
                fence.quad("white", fb1, ft1, ft0, fb0)
                fence.quad("white", ft1, fo1, fo0, ft0)
                fence.quad("white", fo1, fg1, fg0, fo0)
            # the verge between kerb and barrier, and the bank down to the ground outside
            k0, k1 = t.at(i, (ROAD_HALF + KERB) * side), t.at(j, (ROAD_HALF + KERB) * side)
            if side > 0:
                verge.quad(verge_mat, k0, k1, i1, i0, part=part)
            else:
                verge.quad(verge_mat, i0, i1, k1, k0, part=part)
            h0, h1 = o0[1] - ground_y, o1[1] - ground_y
            if max(h0, h1) > 0.15:
                rx0, rz0 = t.right[i]
                rx1, rz1 = t.right[j]
                w0, w1 = 1.0 + 2.0 * h0, 1.0 + 2.0 * h1
                g0 = (o0[0] + rx0 * side * w0, ground_y, o0[2] + rz0 * side * w0)
                g1 = (o1[0] + rx1 * side * w1, ground_y, o1[2] + rz1 * side * w1)
                e0, e1 = (o0[0], o0[1], o0[2]), (o1[0], o1[1], o1[2])
                if side > 0:
                    verge.quad(verge_mat, e0, e1, g1, g0, part=part)
                else:
                    verge.quad(verge_mat, g0, g1, e1, e0, part=part)
    return road, walls, verge, fence


# --- themes ---------------------------------------------------------------------

THEMES = [
    dict(name="Harbour Loop", road="race_asphalt", kerb=("kerb_red", "kerb_white"), wall="race_barrier",
         verge="ground_grass", ground="ground_grass", water=True,
         sun=dict(rotation=[48, 30, 0], color=[1.0, 0.96, 0.88], intensity=1.15),
         sky=dict(skyTop=[0.20, 0.46, 0.88], skyHorizon=[0.74, 0.87, 0.98], skyBottom=[0.30, 0.50, 0.62],
                  fogStart=180, fogEnd=900, ambientSky=[0.62, 0.72, 0.90], ambientGround=[0.36, 0.34, 0.28],
                  ambientIntensity=0.75),
         corners=[((0, -150), 45), ((0, 200), 50), ((150, 235), 45), ((195, 120), 55), ((120, 40), 40),
                  ((205, -60), 50), ((175, -185), 45), ((60, -205), 40)],
         start=(0, 0), profile=[(0.0, 0.0), (0.30, 0.0), (0.36, 2.5), (0.42, 0.0)]),
    dict(name="Dune Run", road="race_asphalt_warm", kerb=("kerb_red", "kerb_white"), wall="race_barrier_sand",
         verge="ground_sand", ground="ground_sand", water=False,
         sun=dict(rotation=[22, -60, 0], color=[1.0, 0.80, 0.58], intensity=1.2),
         sky=dict(skyTop=[0.24, 0.30, 0.62], skyHorizon=[0.98, 0.68, 0.42], skyBottom=[0.62, 0.48, 0.36],
                  fogStart=160, fogEnd=800, ambientSky=[0.72, 0.62, 0.62], ambientGround=[0.55, 0.42, 0.30],
                  ambientIntensity=0.8),
         corners=[((0, -160), 50), ((0, 165), 55), ((-95, 250), 45), ((-225, 200), 50), ((-205, 60), 60),
                  ((-285, -40), 45), ((-205, -185), 55), ((-80, -235), 50)],
         start=(0, 0), profile=[(0.0, 0.0), (0.16, 0.0), (0.30, 4.0), (0.44, 1.0), (0.58, 5.0), (0.74, 1.5),
                                (0.88, 0.0)]),
    dict(name="Canyon Ring", road="race_asphalt", kerb=("kerb_red", "kerb_white"), wall="race_barrier_rock",
         verge="ground_dirt", ground="canyon_floor", water=False,
         sun=dict(rotation=[40, 120, 0], color=[1.0, 0.93, 0.82], intensity=1.2),
         sky=dict(skyTop=[0.16, 0.40, 0.82], skyHorizon=[0.80, 0.84, 0.90], skyBottom=[0.48, 0.36, 0.30],
                  fogStart=200, fogEnd=1000, ambientSky=[0.60, 0.66, 0.84], ambientGround=[0.50, 0.32, 0.24],
                  ambientIntensity=0.78),
         corners=[((0, -130), 45), ((0, 150), 42), ((75, 215), 38), ((165, 165), 40), ((150, 60), 45),
                  ((245, 0), 50), ((255, -150), 50), ((125, -225), 45), ((40, -205), 38)],
         start=(0, 0), profile=[(0.0, 0.0), (0.12, 0.0), (0.30, 6.0), (0.50, 8.0), (0.68, 3.0), (0.85, 0.0)]),
    dict(name="Night Docks", road="race_asphalt_night", kerb=("kerb_yellow", "kerb_black"), wall="race_barrier_night",
         verge="deck_concrete", ground="deck_concrete", water=True,
         sun=dict(rotation=[35, -150, 0], color=[0.55, 0.62, 0.95], intensity=0.45),
         sky=dict(skyTop=[0.02, 0.03, 0.08], skyHorizon=[0.16, 0.16, 0.30], skyBottom=[0.04, 0.05, 0.09],
                  fogStart=120, fogEnd=650, ambientSky=[0.40, 0.44, 0.70], ambientGround=[0.30, 0.24, 0.18],
                  ambientIntensity=0.55),
         corners=[((0, -150), 40), ((0, 170), 40), ((-140, 170), 36), ((-140, 60), 36), ((-60, 60), 36),
                  ((-60, -40), 36), ((-200, -40), 40), ((-200, -150), 40)],
         start=(0, 0), profile=[(0.0, 0.0)]),
]


LAYOUT_SCALE = 1.25  # the layouts above are drawn small; laps of 1.4 km take 40-70 s


def build_tracks():
    out = []
    for i, th in enumerate(THEMES):
        corners = [((x * LAYOUT_SCALE, z * LAYOUT_SCALE), r * LAYOUT_SCALE) for (x, z), r in th["corners"]]
        start = (th["start"][0] * LAYOUT_SCALE, th["start"][1] * LAYOUT_SCALE)
        out.append(Track(i, th["name"], corners, start, th["profile"]))
    return out


# --- scenery ----------------------------------------------------------------------

class Scenery:
    """Scenery pieces sorted into meshes by area."""

    def __init__(self, track):
        self.t = track
        self.chunks = {}
        self.taken = []  # (x, z, radius) of what stands already

    def at(self, x, z):
        key = (int(math.floor(x / CHUNK)), int(math.floor(z / CHUNK)))
        return self.chunks.setdefault(key, Obj())

    def clear(self, x, z, r):
        """Far enough from the road for something of radius r."""
        return self.t.min_clearance(x, z) > WALL_IN + WALL_T + r + 1.5

    def crowded(self, x, z, r):
        return any(math.hypot(x - a, z - b) < r + c for a, b, c in self.taken)

    def scatter(self, rng, count, rmin, rmax, size, place, near=None, tries=8):
        """Places up to `count` items of radius `size` between rmin and rmax metres
        from the centre line (near: a list of centre indices to stay around)."""
        t = self.t
        placed = 0
        for _ in range(count * tries):
            if placed >= count:
                break
            i = rng.choice(near) if near else rng.randrange(t.n)
            side = rng.choice((-1, 1))
            d = rng.uniform(rmin, rmax)
            x, _, z = t.at(i, side * d)
            if not self.clear(x, z, size) or self.crowded(x, z, size):
                continue
            self.taken.append((x, z, size))
            place(self.at(x, z), x, z, rng)
            placed += 1
        return placed


def _ground_y(track):
    return min(track.y) - 0.35


def scenery_harbour(t, s, rng):
    gy = _ground_y(t)
    # Seaside town: coloured houses with roofs along the inner streets, palms
    # and round trees, a lighthouse on the point, boats in the bay.
    house_cols = ["house_white", "house_yellow", "house_blue", "house_pink"]

    def house(o, x, z, r):
        w, d, h = r.uniform(7, 11), r.uniform(7, 10), r.uniform(5, 10)
        yaw = r.uniform(0, 360)
        o.box(r.choice(house_cols), (x, gy + h / 2, z), (w, h, d), yaw)
        o.box("roof_tiles", (x, gy + h + 1.0, z), (w + 0.6, 2.0, d * 0.7), yaw)
    s.scatter(rng, 90, 20, 80, 6.5, house, tries=12)

    def tree(o, x, z, r):
        o.model("tree", (x, gy, z), r.uniform(0, 360), r.uniform(1.0, 1.5))
    s.scatter(rng, 70, 14, 45, 3, tree)

    def palm(o, x, z, r):
        h = r.uniform(6, 9)
        o.prism("tree_trunk", (x, gy, z), 0.35, h, 6, 0.25)
        for k in range(5):
            a = k * 72 + r.uniform(0, 30)
            o.box("leaves", (x + 1.6 * math.sin(math.radians(a)), gy + h, z + 1.6 * math.cos(math.radians(a))),
                  (0.8, 0.2, 3.4), a, pitch=-15)
    s.scatter(rng, 40, 12, 30, 2, palm)
    # Lighthouse and boats off the seaward (west) side.
    o = s.at(-70, 0)
    o.prism("house_white", (-70, gy, 60), 4.0, 22, 10, 3.0)
    o.prism("roof_red", (-70, gy + 22, 60), 3.4, 3.0, 10, 3.4)
    o.prism("lamp_glow", (-70, gy + 25, 60), 2.6, 2.5, 10, 2.6)
    o.prism("roof_red", (-70, gy + 27.5, 60), 3.0, 2.5, 10, 0.0)
    o.box("concrete", (-55, gy + 0.5, 60), (30, 2.5, 8), 90)
    for k in range(7):
        bx, bz = -95 - 18 * (k % 3), -150 + 55 * k
        ob = s.at(bx, bz)
        yaw = rng.uniform(0, 360)
        ob.box(rng.choice(["boat_white", "boat_blue"]), (bx, -1.2, bz), (3.2, 1.4, 9), yaw)
        ob.box("house_white", (bx, -0.2, bz), (2.2, 1.4, 3), yaw)
        ob.prism("flag_pole", (bx, -0.5, bz), 0.1, 8, 4)
    # Beach strip along the shore.
    o = s.at(-40, 0)
    o.box("ground_sand", (-42, gy - 0.2, 20), (28, 1.0, 520), 0)


def scenery_dunes(t, s, rng):
    gy = _ground_y(t)

    def dune(o, x, z, r):
        rad = r.uniform(12, 30)
        o.dome("dune_sand", (x, gy - 0.5, z), rad, r.uniform(4, 11), rad * r.uniform(0.5, 0.9), 12, 4,
               r.uniform(0, 360))
    s.scatter(rng, 70, 30, 160, 24, dune)

    def rock(o, x, z, r):
        for k in range(r.randint(1, 3)):
            rr = r.uniform(1.5, 4)
            o.dome("sandstone", (x + r.uniform(-3, 3), gy, z + r.uniform(-3, 3)), rr, rr * r.uniform(0.8, 1.6), rr,
                   7, 3, r.uniform(0, 360))
    s.scatter(rng, 50, 13, 40, 5, rock)

    def cactus(o, x, z, r):
        h = r.uniform(3, 5.5)
        o.prism("cactus", (x, gy, z), 0.45, h, 7, 0.4)
        for side in (-1, 1):
            if r.random() < 0.7:
                hh = r.uniform(1.4, h - 1.0)
                o.box("cactus", (x + side * 0.9, gy + hh, z), (1.5, 0.6, 0.6))
                o.prism("cactus", (x + side * 1.5, gy + hh, z), 0.3, r.uniform(1.2, 2.2), 6, 0.28)
    s.scatter(rng, 80, 12, 35, 2, cactus)
    # An oasis with palms by the back straight, and flags along the grid.
    ox, oz = -150, 120
    if s.clear(ox, oz, 25):
        o = s.at(ox, oz)
        o.dome("oasis_water", (ox, gy - 0.3, oz), 18, 0.5, 12, 14, 2)
        for k in range(9):
            a = k * 40
            px, pz = ox + 21 * math.sin(math.radians(a)), oz + 15 * math.cos(math.radians(a))
            h = rng.uniform(6, 9)
            o.prism("tree_trunk", (px, gy, pz), 0.35, h, 6, 0.25)
            for m in range(5):
                b = m * 72 + rng.uniform(0, 30)
                o.box("leaves", (px + 1.6 * math.sin(math.radians(b)), gy + h, pz + 1.6 * math.cos(math.radians(b))),
                      (0.8, 0.2, 3.4), b, pitch=-15)
    for k in range(0, t.n, 9):
        for side in (-1, 1):
            x, y, z = t.at(k, side * (WALL_IN + 2.5))
            if s.clear(x, z, 0.2):
                s.at(x, z).model("flag", (x, _ground_y(t), z), t.yaw[k], 1.0,
                                 recolour={"flag_cloth": "flag_orange" if k % 2 else "flag_cloth"})


def scenery_canyon(t, s, rng):
    gy = _ground_y(t)

    # The canyon walls: tall red rock slabs outside the barriers, stepped in layers.
    def slab(o, x, z, r):
        w, d, h = r.uniform(14, 30), r.uniform(10, 22), r.uniform(18, 42)
        yaw = r.uniform(0, 360)
        o.box("canyon_rock", (x, gy + h / 2 - 1, z), (w, h, d), yaw)
        o.box("canyon_rock_light", (x, gy + h + 0.5, z), (w * 0.8, 3, d * 0.8), yaw + r.uniform(-10, 10))
    s.scatter(rng, 110, 22, 60, 12, slab)

    def boulder(o, x, z, r):
        rr = r.uniform(1.5, 4.5)
        o.dome("canyon_rock", (x, gy, z), rr * 1.2, rr, rr, 7, 3, r.uniform(0, 360))
    s.scatter(rng, 60, 12, 22, 5, boulder)

    def pine(o, x, z, r):
        o.model("pine", (x, gy, z), r.uniform(0, 360), r.uniform(1.1, 1.8))
    s.scatter(rng, 110, 12, 40, 2.5, pine)
    # Mesas on the horizon.
    for k in range(10):
        a = 2 * math.pi * k / 10 + rng.uniform(-0.2, 0.2)
        d = rng.uniform(420, 560)
        x, z = 120 + d * math.cos(a), d * math.sin(a)
        w, h = rng.uniform(60, 140), rng.uniform(40, 90)
        o = s.at(x, z)
        o.box("canyon_rock", (x, gy + h / 2, z), (w, h, w * 0.7), rng.uniform(0, 360))


def scenery_docks(t, s, rng):
    gy = _ground_y(t)
    cols = ["container_red", "container_blue", "container_green", "container_orange", "container_grey"]

    # Stacks of containers in rows.
    def stack(o, x, z, r):
        yaw = r.choice((0, 90)) + r.uniform(-3, 3)
        levels = r.randint(1, 4)
        for k in range(levels):
            for m in range(r.randint(1, 3)):
                cx = x + math.cos(math.radians(yaw)) * m * 2.6
                cz = z - math.sin(math.radians(yaw)) * m * 2.6
                o.box(r.choice(cols), (cx, gy + 1.3 + k * 2.6, cz), (2.44, 2.59, 12.2), yaw)
    s.scatter(rng, 160, 13, 60, 8, stack, tries=12)

    # Warehouses further out.
    def shed(o, x, z, r):
        w, d, h = r.uniform(20, 34), r.uniform(30, 50), r.uniform(9, 14)
        yaw = r.choice((0, 90))
        o.box("warehouse", (x, gy + h / 2, z), (w, h, d), yaw)
        o.box("roof_dark", (x, gy + h + 0.4, z), (w + 1, 0.8, d + 1), yaw)
        o.box("lamp_glow", (x, gy + h * 0.7, z), (w + 0.2, 0.6, d * 0.5), yaw)
    s.scatter(rng, 18, 45, 90, 24, shed)

    # Gantry cranes along the quay (the east side, by the water).
    for k in range(5):
        cz = -150 + 75 * k
        cx = 45
        if not s.clear(cx, cz, 10):
            continue
        o = s.at(cx, cz)
        for dz in (-6, 6):
            for dx in (-8, 8):
                o.box("crane_yellow", (cx + dx, gy + 13, cz + dz), (1.2, 26, 1.2))
        o.box("crane_yellow", (cx + 6, gy + 26.5, cz), (44, 2, 14))
        o.box("crane_yellow", (cx - 8, gy + 24, cz), (4, 4, 8))
        o.box("lamp_red", (cx + 28, gy + 28, cz), (0.8, 0.8, 0.8))

    # Street lamps along the barriers (their heads glow; the light is the moon's).
    for k in range(0, t.n, 7):
        for side in (-1, 1):
            if (k // 7 + (side > 0)) % 2:
                continue
            x, y, z = t.at(k, side * (WALL_IN + 1.4))
            o = s.at(x, z)
            o.prism("lamp_post", (x, gy, z), 0.15, 8.5, 6)
            hx, hz = t.at(k, side * (WALL_IN - 0.2))[0], t.at(k, side * (WALL_IN - 0.2))[2]
            o.box("lamp_post", ((x + hx) / 2, gy + 8.5, (z + hz) / 2), (0.2, 0.2, 1.8), t.yaw[k] + 90)
            o.box("lamp_glow", (hx, gy + 8.3, hz), (0.9, 0.3, 0.6), t.yaw[k])
            # The pool of light it throws on the road.
            px, py, pz = t.at(k, side * (WALL_IN - 4.5), 0.05)
            o.prism("lamp_pool", (px, py, pz), 7.0, 0.01, 14, cap=True)
            o.prism("lamp_pool_core", (px, py + 0.02, pz), 4.0, 0.01, 12, cap=True)


SCENERY = [scenery_harbour, scenery_dunes, scenery_canyon, scenery_docks]


# --- the track root ------------------------------------------------------------------

def model_name(index, part):
    return f"race{index}_{part}"


def _gantry(t, mat):
    x, y, z = t.centre[0]
    span = WALL_IN + WALL_T + 1.2
    kids = [
        obj("PostL", position=[-span, 3.6, 0], scale=[0.8, 7.2, 0.8], components=[mesh("box", "gantry_grey")]),
        obj("PostR", position=[span, 3.6, 0], scale=[0.8, 7.2, 0.8], components=[mesh("box", "gantry_grey")]),
        obj("Beam", position=[0, 7.0, 0], scale=[2 * span + 1.0, 1.6, 0.9], components=[mesh("box", "gantry_grey")]),
        obj("Banner", position=[0, 7.0, -0.5], scale=[2 * span - 1.0, 1.2, 0.1],
            components=[mesh("box", "checker", cast=False)]),
        obj("Lights", position=[0, 5.9, -0.3], scale=[6.0, 0.5, 0.4], components=[mesh("box", mat, cast=False)]),
        # The line painted across the road.
        obj("Line", position=[0, 0.03, 0], scale=[2 * HALF_WIDTH, 0.02, 1.4],
            components=[mesh("box", "checker", cast=False)]),
    ]
    return obj("StartFinish", position=[x, y, z], rotation=[0, t.yaw[0], 0], children=kids)


def _checkpoint_arches(t):
    arches = []
    for k, i in enumerate(t.checkpoints):
        x, y, z = t.centre[i]
        span = WALL_IN + 0.2
        arches.append(obj(f"Checkpoint{k + 1}", position=[x, y, z], rotation=[0, t.yaw[i], 0], children=[
            obj("PostL", position=[-span, 2.6, 0], scale=[0.5, 5.2, 0.5], components=[mesh("box", "arch_post")]),
            obj("PostR", position=[span, 2.6, 0], scale=[0.5, 5.2, 0.5], components=[mesh("box", "arch_post")]),
            obj("Top", position=[0, 5.3, 0], scale=[2 * span + 0.5, 0.6, 0.5],
                components=[mesh("box", "arch_band", cast=False)]),
        ]))
    return arches


def _nitro_bottles(t):
    # Rows of three on the longest straights; the bottle prefab is tagged "Nitro".
    out = []
    straight = [i for i in range(t.n) if all(abs(t.curv[(i + k) % t.n]) < 0.002 for k in range(-8, 9))]
    picks, last = [], -999
    for i in straight:
        if i > t.n * 0.15 and i - last > t.n * 0.3:
            picks.append(i)
            last = i
    for k, i in enumerate(picks[:3]):
        for m, side in enumerate((-3.5, 0.0, 3.5)):
            p = t.at(i, side, 1.1)
            out.append(obj(f"Nitro{k + 1}_{m + 1}", prefab="NitroBottle", position=p, rotation=[0, t.yaw[i], 0]))
    return out


def track_object(t, theme):
    i = t.index
    gy = _ground_y(t)
    minx = min(p[0] for p in t.centre)
    maxx = max(p[0] for p in t.centre)
    minz = min(p[2] for p in t.centre)
    maxz = max(p[2] for p in t.centre)
    cx, cz = (minx + maxx) / 2, (minz + maxz) / 2
    env = [
        obj("Sun", rotation=theme["sun"]["rotation"],
            components=[comp("Light", color=theme["sun"]["color"], intensity=theme["sun"]["intensity"], shadows=True)]),
        obj("Sky", components=[comp("RenderSettings", fog=True, fogFromSky=True, shadowDistance=110,
                                    **theme["sky"])]),
    ]
    if theme["water"]:
        land = [maxx - minx + 160, maxz - minz + 160]
        env.append(obj("Ground", tag="Ground", position=[cx, gy - 1.0, cz],
                       components=[mesh("box", theme["ground"], cast=False), box_collider(friction=0.9)],
                       scale=[land[0], 2.0, land[1]]))
        env.append(obj("Sea", position=[cx, gy - 1.6, cz],
                       components=[comp("WaterSurface", size=[3000, 3000], waveHeight=0.2, waveLength=12,
                                        waveSpeed=1.0,
                                        **({"shallowColor": [0.06, 0.14, 0.22], "deepColor": [0.01, 0.03, 0.08]}
                                           if i == 3 else {}))]))
    else:
        env.append(obj("Ground", tag="Ground", position=[cx, gy - 1.0, cz],
                       components=[mesh("box", theme["ground"], cast=False), box_collider(friction=0.9)],
                       scale=[2400, 2.0, 2400]))
    parts = [
        obj("Road", tag="Ground", components=[
            comp("MeshRenderer", mesh=model_name(i, "road"), castShadows=False),
            comp("Collider", shape=3, mesh=model_name(i, "road"), friction=1.0)]),
        # The barriers are seen; what cars hit is the fence on their inner face
        # (a wall with a top a car could ride up onto would let it climb out).
        obj("Barriers", components=[comp("MeshRenderer", mesh=model_name(i, "walls"), castShadows=False)]),
        obj("Fences", components=[comp("Collider", shape=3, mesh=model_name(i, "fence"), friction=0.1)]),
        obj("Verges", components=[comp("MeshRenderer", mesh=model_name(i, "verge"), castShadows=False)]),
    ]
    scenery = [obj(f"Scenery{k}", components=[comp("MeshRenderer", mesh=name, castShadows=True)])
               for k, name in enumerate(sorted(_scenery_names(i)))]
    root = obj(f"Track{i}", active=False,
               components=[comp("RaceTrack", **t.race_data())],
               children=env + parts + [_gantry(t, "lamp_glow"), obj("Arches", children=_checkpoint_arches(t)),
                                       obj("Pickups", children=_nitro_bottles(t)),
                                       obj("Scenery", children=scenery)])
    return root


_SCENERY_FILES = {}


def _scenery_names(index):
    return _SCENERY_FILES.get(index, [])


def build_meshes(t, theme):
    """All the meshes of track t: {model name: Obj}."""
    gy = _ground_y(t)
    road, walls, verge, fence = road_meshes(t, theme["road"], theme["kerb"], theme["wall"], theme["verge"], gy)
    out = {model_name(t.index, "road"): road, model_name(t.index, "walls"): walls,
           model_name(t.index, "fence"): fence,
           model_name(t.index, "verge"): verge}
    s = Scenery(t)
    SCENERY[t.index](t, s, random.Random(1000 + t.index))
    names = []
    for (kx, kz), o in sorted(s.chunks.items()):
        if o.empty():
            continue
        name = model_name(t.index, f"scenery_{kx + 10}_{kz + 10}")
        out[name] = o
        names.append(name)
    _SCENERY_FILES[t.index] = names
    return out


# --- checks ----------------------------------------------------------------------------

def _nearest_centre(t, x, z):
    return min(range(t.n), key=lambda i: (t.centre[i][0] - x) ** 2 + (t.centre[i][2] - z) ** 2)


def _off_centre(t, x, z):
    """Distance from (x, z) to the centre polyline."""
    best = 1e9
    for i in range(t.n):
        a, b = t.centre[i], t.centre[(i + 1) % t.n]
        ax, az, bx, bz = a[0], a[2], b[0], b[2]
        dx, dz = bx - ax, bz - az
        L2 = dx * dx + dz * dz
        f = max(0.0, min(1.0, ((x - ax) * dx + (z - az) * dz) / L2)) if L2 > 0 else 0.0
        best = min(best, math.hypot(x - (ax + dx * f), z - (az + dz * f)))
    return best


def check(t):
    """The problems of track t as a list of texts (empty: fine)."""
    errs = []
    n = t.n
    gaps = [math.dist(t.centre[i], t.centre[(i + 1) % n]) for i in range(n)]
    if not (2.0 <= min(gaps) and max(gaps) <= 6.0):
        errs.append(f"centre points {min(gaps):.2f}..{max(gaps):.2f} m apart (must be 2..6)")
    if max(gaps) > 1.08 * min(gaps):
        errs.append(f"centre points unevenly spaced: {min(gaps):.2f}..{max(gaps):.2f} m")
    if not 900 <= t.length <= 2000:
        errs.append(f"lap of {t.length:.0f} m (want 900..2000 m for 40-70 s laps)")
    if len(t.racing) != n:
        errs.append("racing line and centre line differ in length")
        return errs
    for i, p in enumerate(t.racing):
        d = _off_centre(t, p[0], p[2])
        if d > ROAD_HALF - 0.5:
            errs.append(f"racing line point {i} is {d:.2f} m off the centre (road half width {ROAD_HALF})")
            break
        across = math.hypot(p[0] - t.centre[i][0], p[2] - t.centre[i][2])
        if across > ROAD_HALF:
            errs.append(f"racing line point {i} is not across the road from centre point {i}")
            break
    # The racing line must be smooth too: no point far off its neighbours' middle.
    kinks = [math.hypot((t.racing[i - 1][0] + t.racing[(i + 1) % n][0]) / 2 - t.racing[i][0],
                        (t.racing[i - 1][2] + t.racing[(i + 1) % n][2]) / 2 - t.racing[i][2]) for i in range(n)]
    if max(kinks) > 0.6:
        errs.append(f"racing line kinks by {max(kinks):.2f} m")
    # Grid: enough spots, on the road, behind the line, facing along it, apart.
    if len(t.grid) < 8:
        errs.append(f"{len(t.grid)} grid spots (at least 8)")
    fx, fz = t.fwd[0]
    x0, _, z0 = t.centre[0]
    for k, g in enumerate(t.grid):
        if _off_centre(t, g[0], g[2]) > ROAD_HALF - 1.0:
            errs.append(f"grid spot {k} is off the road")
        if (g[0] - x0) * fx + (g[2] - z0) * fz > -3.0:
            errs.append(f"grid spot {k} is not behind the start line")
        i = _nearest_centre(t, g[0], g[2])
        if i < n * 0.8:
            errs.append(f"grid spot {k} is not on the run-up to the line (nearest centre point {i})")
        dyaw = (g[3] - t.yaw[i] + 540) % 360 - 180
        if abs(dyaw) > 8:
            errs.append(f"grid spot {k} faces {dyaw:.1f} degrees off the road")
        road_y = t.at(i)[1]
        if not 0.3 <= g[1] - road_y <= 1.5:
            errs.append(f"grid spot {k} is {g[1] - road_y:.2f} m above the road")
        for m in range(k):
            if math.hypot(g[0] - t.grid[m][0], g[2] - t.grid[m][2]) < 5.0:
                errs.append(f"grid spots {m} and {k} overlap")
    # Checkpoints: at least 3, ascending, inside the lap, not the line itself.
    cp = t.checkpoints
    if len(cp) < 3:
        errs.append(f"{len(cp)} checkpoints (at least 3)")
    if cp != sorted(set(cp)) or any(c <= 0 or c >= n for c in cp):
        errs.append(f"checkpoints {cp} are not ascending indices in 1..{n - 1}")
    for a, b in zip([0] + cp, cp + [n]):
        if (b - a) * t.length / n < 100:
            errs.append(f"checkpoints {a} and {b} only {(b - a) * t.length / n:.0f} m apart")
    # Road: gentle, and never near another part of itself (barriers would cross).
    radius = min(1.0 / max(abs(c), 1e-9) for c in t.curv)
    if radius < 28:
        errs.append(f"a corner of radius {radius:.0f} m (at least 28)")
    grade = max(abs(t.y[(i + 1) % n] - t.y[i]) / gaps[i] for i in range(n))
    if grade > 0.08:
        errs.append(f"a grade of {grade * 100:.1f}% (at most 8%)")
    if max(abs(b) for b in t.bank) > 5.0:
        errs.append("banking over 5 degrees")
    step = max(1, int(60 / (t.length / n)))
    for i in range(0, n, 2):
        for j in range(i + step, n - step + i if i < step else n, 2):
            if math.hypot(t.centre[i][0] - t.centre[j][0], t.centre[i][2] - t.centre[j][2]) < 2 * (WALL_IN + WALL_T) + 8:
                errs.append(f"centre points {i} and {j} are too close: the road crosses or touches itself")
                return errs
    return errs


# --- entry points -------------------------------------------------------------------

_BUILT = {}


def _built():
    if not _BUILT:
        tracks = build_tracks()
        meshes = {}
        for t in tracks:
            meshes.update(build_meshes(t, THEMES[t.index]))
        _BUILT["tracks"], _BUILT["meshes"] = tracks, meshes
    return _BUILT["tracks"], _BUILT["meshes"]


def check_all():
    """{track name: [problems]} for the tracks with problems."""
    tracks, _ = _built()
    return {t.name: e for t in tracks for e in [check(t)] if e}


def write_models():
    """Writes the tracks' meshes into content/models. Returns their names."""
    _, meshes = _built()
    mdir = os.path.join(CONTENT, "models")
    for f in os.listdir(mdir):  # meshes of an older layout
        if f.startswith("race") and f.endswith(".obj") and f[:-4] not in meshes and f[4:5].isdigit():
            scene.remove_file(os.path.join(mdir, f))
    for name, o in meshes.items():
        scene.write_text(os.path.join(CONTENT, "models", name + ".obj"),
                         o.text(f"{name}: generated by tools/content/tracks.py"))
    return sorted(meshes)


def track_objects():
    """The four track roots (Tracks/Track0..Track3 in MultiplayerScene), checked;
    their meshes are written to content/models."""
    problems = check_all()
    if problems:
        raise ValueError("race tracks: " + "; ".join(f"{k}: {', '.join(v)}" for k, v in problems.items()))
    write_models()
    tracks, _ = _built()
    return [track_object(t, THEMES[t.index]) for t in tracks]


def summary():
    tracks, meshes = _built()
    lines = []
    for t in tracks:
        lines.append(f"{t.name}: {t.length:.0f} m, {t.n} points, {len(t.grid)} grid spots, "
                     f"checkpoints {t.checkpoints}, {len(_scenery_names(t.index))} scenery meshes")
    return lines
