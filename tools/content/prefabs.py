"""Prefabs: the vehicles (one per entry of content/vehicles.json), the driver,
and the pickups."""
import json
import os

from scene import box_collider, call, comp, mesh, obj, sphere_collider

CONTENT = os.path.join(os.path.dirname(__file__), "..", "..", "content")

# Used only until content/vehicles.json exists.
FALLBACK_VEHICLES = [
    {"object": f"Car{i:02d}", "name": n, "tuning": t, "material": m}
    for i, (n, t, m) in enumerate([
        ("Rookie", "light", "car_red"), ("Dam Hoover", "heavy", "car_yellow"), ("Viper", "sport", "car_green"),
        ("Bulldog", "heavy", "car_blue"), ("Comet", "light", "car_white"), ("Stinger", "sport", "car_black"),
        ("Hannibal", "heavy", "car_red"), ("Breeze", "light", "car_blue"), ("Falcon", "sport", "car_yellow"),
        ("Rhino", "heavy", "car_green"), ("Blaze", "sport", "car_white"), ("Firebrand", "sport", "car_red")])
]


def load_vehicles():
    p = os.path.join(CONTENT, "vehicles.json")
    if os.path.exists(p):
        with open(p) as f:
            data = json.load(f)
        return data["vehicles"] if isinstance(data, dict) else data
    return FALLBACK_VEHICLES


def load_characters():
    p = os.path.join(CONTENT, "characters.json")
    if os.path.exists(p):
        with open(p) as f:
            data = json.load(f)
        return data["characters"] if isinstance(data, dict) else data
    return [{"name": n, "material": m} for n, m in
            [("Max", "driver_red"), ("Lena", "driver_blue"), ("Kofi", "driver_green"), ("Yuki", "driver_purple")]]


def load_tunings():
    """The handling of each kind of vehicle: content/vehicle_tunings.json, the
    file the game reads too."""
    with open(os.path.join(CONTENT, "vehicle_tunings.json")) as f:
        return json.load(f)["tunings"]


TUNING = load_tunings()
# How big each kind's body is drawn (the models only; not part of the handling).
BODY_SCALE = {"light": 0.95, "heavy": 1.1, "sport": 1.0}
# The car_body model's roof (its top, flat over the cabin) and how far the seated
# driver's cap reaches above the seat: the seat goes low enough that the driver's
# head and cap stay under the roof of every body size.
CAR_ROOF = 1.38
SEATED_TOP = 1.50


def seat_height(body_scale):
    return round(min(0.05, CAR_ROOF * body_scale - SEATED_TOP - 0.03), 3)


def vehicle_prefab(v):
    name = v["object"]
    body_mat = v.get("material", "car_red")
    tuning = v.get("tuning", "light")
    handling = dict(TUNING.get(tuning, TUNING["light"]))
    s = BODY_SCALE.get(tuning, 1.0)
    wheel_r = handling["wheelRadius"]
    wheel_z, wheel_x, wheel_y = 1.35 * s, 0.8 * s, wheel_r
    cams = [
        obj("CinematicCam1", active=False, position=[3.5, 1.2, 4.0], rotation=[5, -140, 0],
            components=[comp("Camera", fieldOfView=55, depth=20)]),
        obj("CinematicCam2", active=False, position=[-4.0, 0.6, -1.0], rotation=[0, 75, 0],
            components=[comp("Camera", fieldOfView=60, depth=20)]),
        obj("CinematicCam3", active=False, position=[0.0, 6.0, -7.0], rotation=[32, 0, 0],
            components=[comp("Camera", fieldOfView=65, depth=20)]),
        obj("SeatCam", active=False, position=[-2.4, 1.6, 1.8], rotation=[10, 130, 0],
            components=[comp("Camera", fieldOfView=60, depth=25)]),
    ]
    wheels = [obj(n, position=[x * wheel_x, wheel_y, z * wheel_z], scale=wheel_r / 0.35,
                  components=[mesh("wheel", "tyre", "rim")])
              for n, x, z in [("WheelFL", -1, 1), ("WheelFR", 1, 1), ("WheelRL", -1, -1), ("WheelRR", 1, -1)]]
    children = [obj("Body", scale=s, components=[mesh("car_body", body_mat, "tyre", "glass", "headlight", "taillight")])]
    children += wheels + cams + [
        obj("HandleTrigger", tag="HandleTrigger", position=[-1.9 * s, 0.9, 0.3],
            components=[box_collider((1.4, 2.2, 1.6), trigger=True),
                        comp("Player_CarComponent_Script", Having_CarComponet=".")]),
        obj("Door", position=[-0.9 * s, 0.75, 0.9 * s],
            components=[comp("AudioSource", clip="door_close", volume=0.8)],
            children=[obj("Panel", position=[0.0, 0.05, -0.55], scale=[0.08, 0.55, 1.1],
                          components=[mesh("box", body_mat)])]),
        obj("Seat", position=[-0.38 * s, seat_height(s), -0.1]),
        obj("Exhaust", active=False, position=[0.0, 0.45, -2.2 * s], rotation=[-90, 0, 0],
            components=[comp("ParticleSystem", playOnAwake=True, loop=True, emissionRate=80, startLifetime=0.25,
                             startSpeed=7, startSize=0.4, endSize=0.1, startColor=[0.45, 0.75, 1.0, 1],
                             endColor=[1.0, 0.45, 0.1, 0], spreadAngle=8, additive=True, worldSpace=False)]),
        obj("Blast", tag="Blast", position=[0.0, 0.4, 2.3 * s],
            components=[box_collider((1.8, 0.8, 0.6), trigger=True)]),
        obj("Engine", components=[comp("AudioSource", clip="engine", loop=True, playOnAwake=True, volume=0.4)]),
        obj("CheckpointSound", components=[comp("AudioSource", clip="checkpoint", volume=0.8)]),
    ]
    comps = [
        comp("RigidBody", mass=handling["mass"], collisionDetectionMode=1),
        box_collider((1.8 * s, 1.0, 4.2 * s), center=[0, 0.85, 0]),
        comp("VehicleController", **handling),
        comp("CarComponents", handleTrigger="./HandleTrigger", door="./Door", sitPoint="./Seat",
             DoorClose_Sound="./Door"),
        comp("CheckPointHandler", hearPickUpAfterEffect="Effects/HeartBurst",
             starsPickUpAfterEffect="Effects/StarBurst", nitroPickUpAfterEffect="Effects/NitroBurst",
             CheckPointsound="./CheckpointSound", PlayerSpeed="Canvas/HUD/DrivingUI/Speed/Value"),
        comp("LevelCompleteScript"),
        comp("NitroExhauseEnable", exhaust="./Exhaust"),
        comp("AudioSource", clip="chime_nitro", volume=0.8),
    ]
    return obj(name, tag="Player", components=comps, children=children)


def driver_prefab():
    # Child order matters: child 3 is the death effect the level turns on.
    children = [
        obj("Body", components=[comp("MeshRenderer", materials=["driver_red"], castShadows=False)]),
        obj("Cap", position=[0, 1.84, 0.03], scale=[0.34, 0.1, 0.38], components=[mesh("box", "driver_cap")]),
        obj("Shadow", position=[0, 0.02, 0]),
        obj("DeathEffect", active=False, position=[0, 1.0, 0],
            components=[comp("ParticleSystem", playOnAwake=True, loop=False, burstOnPlay=40, startLifetime=1.2,
                             startSpeed=4, startSize=0.5, endSize=1.2, startColor=[0.9, 0.9, 0.9, 0.9],
                             endColor=[0.5, 0.5, 0.5, 0], gravity=1.0, spreadAngle=180)],
            children=[obj("FallCam", position=[0, 3, -6], rotation=[22, 0, 0],
                          components=[comp("Camera", depth=12)])]),
    ]
    return obj("TpsPlayer", tag="TpsPlayer", active=False, children=children, components=[
        comp("RigidBody", mass=70, freezeRotation=True, collisionDetectionMode=1),
        comp("Collider", shape=2, radius=0.3, height=1.8, center=[0, 0.9, 0], friction=0),
        comp("NavObstacle"),
        comp("CharacterMovement"),
        comp("CharacterInput", camera="PlayerCamera"),
        comp("Animator", controller="driver"),
        comp("CharacterBody", material="driver_red", skinMaterial="skin"),
        comp("Ragdoll"),
        comp("AudioSource", clip="die", volume=0.9),
        comp("character_WaterCollision", child_camera="./DeathEffect/FallCam"),
        comp("DriveVehicle", characterComponents={
            "myRigidbody": ".", "myCollider": ".", "myNavMeshObstacle": ".", "myThirdPersonCharacter": ".",
            "myThirdPersonUserControl": ".", "thirdPersonCamera": "PlayerCamera"}),
    ])


def pickups():
    def refill(p):
        # Taking a bottle also refills the nitro tank (and hides the bottle).
        p["children"].append(obj("Refill", components=[sphere_collider(1.3, trigger=True), comp("NitroRefiller")]))
        return p

    def pickup(name, tag, mesh_name, material, radius=1.3):
        return obj(name, tag=tag, components=[sphere_collider(radius, trigger=True)],
                   children=[obj("Model", scale=1.6, components=[mesh(mesh_name, material),
                                                                 comp("AutoRotate", speed=120)])])
    return {
        "Star": pickup("Star", "Star", "star", "gold"),
        "Heart": pickup("Heart", "Hearth", "heart", "heart"),
        "NitroBottle": refill(pickup("NitroBottle", "Nitro", "nitro_bottle", "nitro")),
    }
