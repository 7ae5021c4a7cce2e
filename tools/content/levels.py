"""The fifty single-player levels, easiest first, ten to a page of the level
grid and one theme to a page. The first page is written out piece by piece and
reads top to bottom as the player drives it; the later pages are composed from
the course pieces with a difficulty that grows along the fifty (faster, longer
gaps, narrower beams, more hazards, fewer save points), and each page brings
pieces of its own."""
import random

from courses import Course
import themes


def level_1():
    c = Course(0, "First Flight")
    c.island()
    c.road(40, speed=70)
    c.stars(5)
    c.road(40, speed=80)
    c.pickup("Hearth", 10, 0)
    c.savepoint()
    c.road(30, speed=85)
    c.jump(ramp_len=12, ramp_h=2.5, gap=14, speed=85, camera=True)
    c.stars(4)
    c.road(40, speed=80)
    c.pickup("Nitro", 20, 0)
    c.road(40, speed=80)
    c.savepoint()
    c.boost_pad()
    c.stars(3)
    c.road(40, speed=80)
    second_half(c)
    c.road(10, speed=40)
    c.island(trees=4)
    return c


def level_2():
    c = Course(1, "Harbour Hop", deck="deck_concrete", ramp="ramp_blue")
    c.island()
    c.road(50, speed=80)
    c.stars(6)
    c.road(40, speed=85)
    c.turn(45, radius=50, speed=60)
    c.savepoint()
    c.stars(4)
    c.road(50, speed=85)
    c.jump(ramp_len=14, ramp_h=3.0, gap=18, speed=95, camera=True)
    c.pickup("Hearth", 8, 0)
    c.road(40, speed=80)
    c.turn(-45, radius=50, speed=60)
    c.savepoint()
    c.pickup("Nitro", 10, 0)
    c.road(60, speed=85)
    second_half(c)
    c.road(10, speed=40)
    c.island(trees=4)
    return c


def level_3():
    c = Course(2, "Stilt Walk", deck="ramp_wood", ramp="ramp")
    c.island()
    c.road(40, speed=75)
    c.stars(4)
    c.road(40, width=7, speed=65)     # a narrow platform over the water
    c.slope(40, 6, width=8, speed=65)
    c.road(30, width=8, speed=70)
    c.savepoint(width=8)
    c.pickup("Hearth", 10, 0)
    c.road(30, width=8, speed=75)
    c.jump(ramp_len=12, ramp_h=2.0, gap=16, speed=85, width=8, camera=True, exit_y=6.0)
    c.stars(5)
    c.road(40, speed=80)
    c.savepoint()
    c.pickup("Nitro", 10, 0)
    c.road(40, speed=80)
    second_half(c)
    c.road(10, speed=40)
    c.island(trees=4)
    return c


def level_4():
    c = Course(3, "Double Trouble")
    c.island()
    c.road(60, speed=85)
    c.stars(5)
    c.jump(ramp_len=12, ramp_h=2.5, gap=16, speed=90, action=True)
    c.road(30, speed=85)
    c.savepoint()
    c.jump(ramp_len=14, ramp_h=3.5, gap=22, speed=100, camera=True)
    c.pickup("Hearth", 8, 0)
    c.road(40, speed=85)
    c.turn(60, radius=45, speed=55)
    c.savepoint()
    c.stars(4)
    c.road(50, speed=85)
    c.pickup("Nitro", 10, 0)
    second_half(c)
    c.road(10, speed=40)
    c.island(trees=4)
    return c


def level_5():
    c = Course(4, "Sea Serpent", deck="deck_concrete", ramp="ramp_blue")
    c.island()
    c.road(40, speed=80)
    c.turn(40, radius=45, speed=60)
    c.stars(4)
    c.road(30, speed=80)
    c.turn(-80, radius=45, speed=55)
    c.savepoint()
    c.road(30, speed=80)
    c.pickup("Hearth", 10, 0)
    c.turn(40, radius=45, speed=60)
    c.aircraft(20)
    c.road(40, speed=90)
    c.jump(ramp_len=14, ramp_h=3.0, gap=20, speed=95, camera=True)
    c.stars(4)
    c.road(40, speed=85)
    c.savepoint()
    c.pickup("Nitro", 10, 0)
    c.road(40, speed=85)
    second_half(c)
    c.road(10, speed=40)
    c.island(trees=4)
    return c


def level_6():
    c = Course(5, "High Tide")
    c.island()
    c.road(40, speed=80)
    c.slope(50, 8, speed=70)
    c.stars(4)
    c.road(40, speed=85)
    c.savepoint()
    c.jump(ramp_len=14, ramp_h=3.0, gap=24, drop=1.0, speed=100, camera=True, exit_y=6.0)
    c.pickup("Hearth", 8, 0)
    c.road(40, speed=85)
    c.turn(50, radius=50, speed=60)
    c.savepoint()
    c.stars(5)
    c.road(50, speed=85)
    c.pickup("Nitro", 10, 0)
    second_half(c)
    c.road(10, speed=40)
    c.island(trees=4)
    return c


def level_7():
    c = Course(6, "Dockside Dash", deck="deck_concrete", ramp="ramp")
    c.island()
    c.road(50, speed=85)
    c.pickup("Nitro", 10, 0)
    c.road(40, speed=90)
    c.jump(ramp_len=12, ramp_h=2.5, gap=18, speed=95, action=True)
    c.stars(5)
    c.road(30, speed=85)
    c.savepoint()
    c.turn(-70, radius=45, speed=55)
    c.road(40, width=8, speed=75)
    c.pickup("Hearth", 10, 0)
    c.jump(ramp_len=14, ramp_h=3.5, gap=24, speed=100, width=9, camera=True)
    c.savepoint()
    c.road(50, speed=85)
    c.stars(4)
    second_half(c)
    c.road(10, speed=40)
    c.island(trees=4)
    return c


def level_8():
    c = Course(7, "Gull Rock", deck="ramp_wood", ramp="ramp_blue")
    c.island()
    c.road(40, speed=80)
    c.turn(90, radius=45, speed=55)
    c.stars(4)
    c.road(40, speed=85)
    c.savepoint()
    c.jump(ramp_len=12, ramp_h=2.5, gap=16, speed=90)
    c.road(20, speed=80)
    c.jump(ramp_len=12, ramp_h=2.5, gap=16, speed=90, camera=True)
    c.pickup("Hearth", 10, 0)
    c.aircraft(15)
    c.road(30, speed=80)
    c.turn(-90, radius=45, speed=55)
    c.savepoint()
    c.pickup("Nitro", 10, 0)
    c.stars(4)
    c.road(50, speed=85)
    second_half(c)
    c.road(10, speed=40)
    c.island(trees=4)
    return c


def level_9():
    c = Course(8, "Long Haul")
    c.island()
    c.road(60, speed=90)
    c.stars(6)
    c.slope(40, 6, speed=75)
    c.road(30, speed=85)
    c.jump(ramp_len=16, ramp_h=4.0, gap=28, drop=2.0, speed=110, nitro=True, camera=True, exit_y=6.0)
    c.savepoint()
    c.pickup("Hearth", 10, 0)
    c.road(40, speed=85)
    c.turn(60, radius=50, speed=60)
    c.road(30, speed=85)
    c.turn(-60, radius=50, speed=60)
    c.savepoint()
    c.stars(4)
    c.pickup("Nitro", 30, 0)
    c.road(60, speed=90)
    second_half(c)
    c.road(10, speed=40)
    c.island(trees=4)
    return c


def level_10():
    c = Course(9, "Grand Finale", deck="deck_concrete", ramp="ramp")
    c.island()
    c.road(50, speed=90)
    c.pickup("Nitro", 10, 0)
    c.stars(4)
    c.boost_pad()
    c.jump(ramp_len=14, ramp_h=3.0, gap=20, speed=95, action=True)
    c.road(30, speed=85)
    c.savepoint()
    c.turn(-60, radius=45, speed=55)
    c.road(30, width=8, speed=75)
    c.jump(ramp_len=12, ramp_h=2.5, gap=16, speed=90, width=8)
    c.pickup("Hearth", 10, 0)
    c.road(30, speed=85)
    c.savepoint()
    c.turn(60, radius=45, speed=55)
    c.aircraft(15)
    c.road(40, speed=95)
    c.jump(ramp_len=16, ramp_h=4.0, gap=28, drop=1.5, speed=110, nitro=True, camera=True)
    c.stars(5)
    c.road(50, speed=85)
    second_half(c)
    c.road(10, speed=40)
    c.island(trees=6)
    return c


PAGE_1 = [level_1, level_2, level_3, level_4, level_5, level_6, level_7, level_8, level_9, level_10]


# --- composed levels -----------------------------------------------------------------
#
# A segment is a function of the course, the difficulty d (0 on the first level,
# 1 on the last) and a random generator seeded with the level's index; each one
# starts with a short lead-in at its own entry speed, so the car arrives ready.


def lead(c, speed, length=36):
    c.road(length, speed=speed)


def seg_straight(c, d, r):
    c.road(40, speed=85)
    c.stars(4 + r.randint(0, 2))
    c.road(30, speed=90)


def seg_jump(c, d, r, camera=False, action=False):
    gap = 16 + 12 * d + r.random() * 4
    h = 2.5 + 1.5 * d
    speed = 90 + 20 * d
    lead(c, speed, 44)
    c.jump(ramp_len=14 + 2 * d, ramp_h=h, gap=gap, speed=speed, nitro=gap > 25, camera=camera,
           action=action and not camera, drop=1.0 * d)
    c.stars(3)
    c.road(30, speed=85)


def seg_turn(c, d, r, sign):
    c.road(20, speed=70)
    c.turn(sign * (40 + 20 * r.random()), radius=45, speed=55)


def seg_banked(c, d, r, sign):
    lead(c, 75, 30)
    c.banked_turn(sign * (70 + 30 * r.random()), radius=50, bank=12 + 4 * d, speed=72)
    c.stars(3)
    c.road(20, speed=80)


def seg_beam(c, d, r):
    lead(c, 60, 30)
    c.beam(40 + 30 * d, width=6.0 - 1.5 * d, speed=60)
    c.road(20, speed=75)


def seg_stairs(c, d, r):
    lead(c, 60, 30)
    c.stairs(steps=3 + int(2 * d + r.random()), drop=1.5, gap=4.0 + 2 * d, speed=60)
    c.road(24, speed=75)


def seg_tunnel(c, d, r):
    lead(c, 80, 30)
    c.tunnel(60 + 40 * r.random(), speed=85)
    c.road(20, speed=85)


def seg_containers(c, d, r):
    lead(c, 90, 44)
    c.containers(gap=12 + 6 * d, speed=90)
    c.road(30, speed=80)


def seg_spinner(c, d, r):
    lead(c, 60, 36)
    side = 1 if r.random() < 0.5 else -1
    for k in range(1 + int(d > 0.55)):
        c.spinner(side=side * (1 if k % 2 == 0 else -1), speed=58, rate=60 + 40 * d)
    c.road(24, speed=75)


def seg_boost(c, d, r):
    lead(c, 95, 30)
    c.boost_run(n=3, speed=110)
    c.jump(ramp_len=16, ramp_h=3.5 + d, gap=26 + 8 * d, speed=115, nitro=True, drop=1.0)
    c.stars(3)
    c.road(30, speed=85)


def seg_aircraft(c, d, r):
    c.road(20, speed=85)
    c.aircraft(20)
    c.road(40, speed=90)


def seg_hammers(c, d, r):
    lead(c, 65, 36)
    c.hammers(n=2 + int(d > 0.75), speed=65, period=2.8 - 0.6 * d)
    c.road(24, speed=75)


def seg_sliders(c, d, r):
    lead(c, 65, 36)
    c.sliders(n=2 + int(2 * d), amp=2.5 + 1.5 * d, period=5.0 - d, speed=65)
    c.road(24, speed=75)


def seg_seesaw(c, d, r):
    lead(c, 45, 40)
    c.seesaw(length=24, angle=7 + 3 * d, speed=42)
    c.road(30, speed=70)


def seg_falling(c, d, r):
    lead(c, 82, 44)
    c.falling(n=3 + int(4 * d), speed=82, delay=0.6)
    c.road(30, speed=80)


def second_half(c):
    """The first page's levels go on after their first finish line would have
    been: a save point, a few more jumps and bends, then the finish."""
    r = random.Random(c.index * 31 + 5)
    d = c.index / 30.0
    c.savepoint()
    c.road(20, speed=80)
    sign = 1 if c.index % 2 == 0 else -1
    for k, seg in enumerate([seg_jump, seg_turn, seg_straight, seg_jump]):
        if seg is seg_turn:
            seg(c, d, r, sign)
        elif seg is seg_jump:
            seg(c, d, r, action=(k == 3))
        else:
            seg(c, d, r)
    c.finish()


# What each page adds to the pieces of the pages before it.
PAGE_PIECES = {
    "forest": [seg_banked, seg_beam, seg_stairs, seg_tunnel],
    "city": [seg_containers, seg_spinner, seg_boost, seg_aircraft],
    "desert": [seg_hammers, seg_sliders, seg_seesaw],
    "ice": [seg_falling],
}
BASIC = [seg_straight, seg_jump, seg_turn]

NAMES = {
    "forest": ["Pine Gorge", "Log Run", "Canyon Steps", "Moss Bridge", "Fern Tunnel", "Timber Line",
               "Echo Falls", "Ranger Leap", "Deep Hollow", "Canyon King"],
    "city": ["Rooftop Rush", "Crane Yard", "Box Hopper", "Skyline", "Neon Mile", "Turnstile Alley",
             "Tower Drop", "Boost Avenue", "Container Bay", "Downtown Duel"],
    "desert": ["Dust Devil", "Mesa Run", "Hammer Time", "Rattlesnake", "Sliding Sands", "Seesaw Mesa",
               "Canyon Gate", "Sun Scorch", "Tumbleweed", "Red Rock Finale"],
    "ice": ["Frostbite", "Black Ice", "Crystal Crack", "Polar Night", "Thin Ice", "Glacier Gap",
            "Aurora", "Snow Blind", "Deep Freeze", "Ice Crown"],
}


def compose(index, name, theme, page_pieces, older_pieces, d):
    """One level: start island, segments with save points between them, the
    finish and the far island. `d` is the difficulty, 0..1."""
    r = random.Random(index * 7919 + 17)
    c = Course(index, name, theme=theme)
    c.island()
    c.road(40, speed=75)
    c.stars(5)
    count = 6 + int(round(6 * d))
    # Every page piece at least once, the rest drawn from the page's and older
    # pieces, the page's own twice as likely; jumps and turns between them.
    plan = list(page_pieces)
    pool = page_pieces * 2 + older_pieces
    while len(plan) < count:
        plan.append(r.choice(pool))
    head, rest = plan[:len(page_pieces)], plan[len(page_pieces):]
    r.shuffle(rest)
    plan = [head[0]] + rest[:len(rest) // 2] + head[1:] + rest[len(rest) // 2:]
    save_every = 2 if d < 0.35 else (3 if d < 0.7 else 4)
    sign = 1 if r.random() < 0.5 else -1
    heading = 0.0
    jumps = 0
    for k, seg in enumerate(plan):
        if k > 0 and k % save_every == 0:
            c.savepoint()
            c.road(12, speed=80)
        if k % 4 == 1:
            c.pickup("Hearth", 6, 0)
        if k % 5 == 3:
            c.pickup("Nitro", 6, 0)
        if seg in (seg_turn, seg_banked):
            # Bends alternate and never wind the course round onto itself.
            if abs(heading + sign * 100) > 110:
                sign = -sign
            before = c.cur.yaw
            seg(c, d, r, sign)
            heading += c.cur.yaw - before
            sign = -sign
        elif seg is seg_jump:
            seg(c, d, r, camera=(jumps == 0), action=(jumps % 2 == 1))
            jumps += 1
        else:
            seg(c, d, r)
        if k % 3 == 2 and seg not in (seg_turn, seg_banked):
            if abs(heading + sign * 60) > 110:
                sign = -sign
            before = c.cur.yaw
            seg_turn(c, d, r, sign)
            heading += c.cur.yaw - before
            sign = -sign
    c.road(30, speed=85)
    c.stars(4)
    c.finish()
    c.road(10, speed=40)
    c.island(trees=4)
    return c


def _composed(page, k):
    theme = themes.ORDER[page]
    page_pieces = PAGE_PIECES[theme]
    older = list(BASIC)
    for t in themes.ORDER[1:page]:
        older += PAGE_PIECES[t]
    index = page * 10 + k
    d = (index - 10) / 39.0
    return lambda: compose(index, NAMES[theme][k], theme, page_pieces, older, d)


LEVELS = PAGE_1 + [_composed(p, k) for p in range(1, 5) for k in range(10)]
PAGE_THEMES = list(themes.ORDER)
