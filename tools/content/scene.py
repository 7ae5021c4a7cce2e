"""Small builders for scene and prefab JSON (see engine/scene_loader.h).

An object is a dict: name, optional tag / active / position / rotation / scale,
components (list of dicts with "type"), children. Rotation is [pitch, yaw, roll]
in degrees, R = Ry(yaw) * Rx(pitch) * Rz(roll); +Z is forward, Y is up.
"""
import json
import math
import os


def obj(name, position=None, rotation=None, scale=None, components=None, children=None,
        tag=None, active=None, prefab=None, set_=None):
    o = {}
    if prefab:
        o["prefab"] = prefab
    o["name"] = name
    if tag:
        o["tag"] = tag
    if active is not None:
        o["active"] = active
    if position is not None:
        o["position"] = [round(float(v), 4) for v in position]
    if rotation is not None and any(abs(r) > 1e-9 for r in rotation):
        o["rotation"] = [round(float(v), 4) for v in rotation]
    if scale is not None:
        o["scale"] = [round(float(v), 4) for v in scale] if isinstance(scale, (list, tuple)) else scale
    if set_:
        o["set"] = set_
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def comp(type_, **fields):
    c = {"type": type_}
    c.update({k: v for k, v in fields.items() if v is not None})
    return c


def mesh(mesh_name, *materials, cast=True):
    return comp("MeshRenderer", mesh=mesh_name, materials=list(materials), castShadows=cast)


def box_collider(size=(1, 1, 1), center=None, trigger=False, friction=None):
    return comp("Collider", shape=0, size=list(size), center=list(center) if center else None,
                isTrigger=trigger or None, friction=friction)


def sphere_collider(radius, trigger=False):
    return comp("Collider", shape=1, radius=radius, isTrigger=trigger or None)


def call(target, component, method, arg=None):
    c = {"target": target, "component": component, "method": method}
    if arg is not None:
        c["arg"] = arg
    return c


# When set (a dict), the writers below record what they would write (path ->
# text, or None for a removal) instead of touching the files: the content check
# compares that with what is committed.
CAPTURE = None


def write(path, data):
    write_text(path, json.dumps(data, indent=1) + "\n")


def write_text(path, text):
    if CAPTURE is not None:
        CAPTURE[os.path.normpath(path)] = text
        return
    with open(path, "w") as f:
        f.write(text)


def remove_file(path):
    if CAPTURE is not None:
        CAPTURE[os.path.normpath(path)] = None
        return
    os.remove(path)


class Cursor:
    """A position and heading moving along a course (yaw in degrees, 0 = +Z)."""

    def __init__(self, x=0.0, y=0.0, z=0.0, yaw=0.0):
        self.x, self.y, self.z, self.yaw = x, y, z, yaw

    def forward(self):
        r = math.radians(self.yaw)
        return math.sin(r), math.cos(r)

    def right(self):
        r = math.radians(self.yaw)
        return math.cos(r), -math.sin(r)

    def at(self, ahead=0.0, side=0.0, up=0.0):
        fx, fz = self.forward()
        rx, rz = self.right()
        return [self.x + fx * ahead + rx * side, self.y + up, self.z + fz * ahead + rz * side]

    def advance(self, d, dy=0.0):
        fx, fz = self.forward()
        self.x += fx * d
        self.z += fz * d
        self.y += dy

    def copy(self):
        return Cursor(self.x, self.y, self.z, self.yaw)
