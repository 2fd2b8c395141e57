#!/usr/bin/env python3
"""Authoring script for the humanoid clips in content/clips/.

Each clip is a list of key poses (time in seconds, bone -> Euler degrees
(x, y, z) in the engine's convention: +x pitch swings a hanging limb
backward, -x swings it forward; +z on a right limb lifts it outward, -z on
a left one; +y turns toward the right). Bones a key leaves out keep the
clip's base pose. Run it from the repository root; it rewrites the JSON
files and prints how far each blow's striking limbs reach in front of the
body during its strike window (forward kinematics of the default rig).

    python3 tools/gen_clips.py
"""
import json
import math
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "clips")

BONES = ["Hips", "Spine", "Chest", "Head", "LeftUpperArm", "LeftForeArm", "LeftHand",
         "RightUpperArm", "RightForeArm", "RightHand", "LeftThigh", "LeftShin", "LeftFoot",
         "RightThigh", "RightShin", "RightFoot"]


def mirror(p):
    """The same pose with left and right swapped."""
    out = {}
    for b, v in p.items():
        if b == "pos":
            out[b] = (-v[0], v[1], v[2])
            continue
        nb = b.replace("Left", "#").replace("Right", "Left").replace("#", "Right")
        out[nb] = (v[0], -v[1], -v[2])
    return out


# ---- stances -------------------------------------------------------------------

STANCE = {
    "pos": (0, -0.04, 0),
    "Hips": (0, 0, 0), "Spine": (4, 0, 0), "Chest": (4, 0, 0), "Head": (-8, 0, 0),
    "LeftUpperArm": (-20, 0, -10), "LeftForeArm": (-100, 0, 0), "LeftHand": (0, 0, 0),
    "RightUpperArm": (-20, 0, 10), "RightForeArm": (-100, 0, 0), "RightHand": (0, 0, 0),
    "LeftThigh": (-25, 0, -4), "LeftShin": (30, 0, 0), "LeftFoot": (-5, 0, 0),
    "RightThigh": (5, 0, 4), "RightShin": (22, 0, 0), "RightFoot": (-27, 0, 0),
}
# Weapon stances: the sword rests forward and up, the spear level and forward.
SWORD = dict(STANCE, RightUpperArm=(-25, 0, 12), RightForeArm=(-70, 0, 0), RightHand=(40, 0, 0),
             LeftUpperArm=(-10, 0, -12), LeftForeArm=(-60, 0, 0))
SPEAR = dict(STANCE, RightUpperArm=(-15, 0, 15), RightForeArm=(-80, 0, 0), RightHand=(95, 0, 0),
             LeftUpperArm=(-45, 20, -5), LeftForeArm=(-60, 0, 0), LeftHand=(0, 0, 0))

CLIPS = []


def clip(name, length, keys, base=STANCE, loop=False, events=(), strike=None):
    CLIPS.append(dict(name=name, length=length, keys=keys, base=base, loop=loop,
                      events=list(events), strike=strike))


def ev(t, name):
    return {"time": t, "name": name}


def weapon_events(begin, end):
    return [ev(begin, "BeginWeaponTrail_Event"), ev(end, "EndWeaponTrail_Event")]


# ---- locomotion ------------------------------------------------------------------

clip("idle", 1.6, [
    (0.0, {}),
    (0.8, {"pos": (0, -0.055, 0), "Chest": (7, 0, 0), "Head": (-10, 0, 0),
           "LeftUpperArm": (-22, 0, -11), "RightUpperArm": (-22, 0, 11)}),
    (1.6, {}),
], loop=True)

RUN_A = {  # left leg forward, right leg back
    "pos": (0, -0.06, 0), "Spine": (8, 6, 0), "Chest": (6, 6, 0), "Head": (-12, -8, 0),
    "LeftThigh": (-45, 0, -3), "LeftShin": (15, 0, 0), "LeftFoot": (-10, 0, 0),
    "RightThigh": (30, 0, 3), "RightShin": (70, 0, 0), "RightFoot": (20, 0, 0),
    "LeftUpperArm": (35, 0, -10), "LeftForeArm": (-70, 0, 0),
    "RightUpperArm": (-45, 0, 10), "RightForeArm": (-85, 0, 0),
}
RUN_PASS = {  # right leg swinging through, left leg under the body
    "pos": (0, -0.01, 0), "Spine": (8, 0, 0), "Chest": (6, 0, 0), "Head": (-12, 0, 0),
    "LeftThigh": (5, 0, -3), "LeftShin": (20, 0, 0), "LeftFoot": (-10, 0, 0),
    "RightThigh": (-30, 0, 3), "RightShin": (100, 0, 0), "RightFoot": (10, 0, 0),
    "LeftUpperArm": (0, 0, -10), "LeftForeArm": (-80, 0, 0),
    "RightUpperArm": (-10, 0, 10), "RightForeArm": (-80, 0, 0),
}
clip("run", 0.6, [
    (0.0, RUN_A), (0.15, RUN_PASS), (0.3, mirror(RUN_A)), (0.45, mirror(RUN_PASS)), (0.6, RUN_A),
], loop=True, events=[ev(0.02, "FootL"), ev(0.32, "FootR")])

clip("jump", 0.4, [
    (0.0, {}),
    (0.08, {"pos": (0, -0.16, 0), "Spine": (18, 0, 0), "LeftThigh": (-60, 0, -4), "LeftShin": (80, 0, 0),
            "RightThigh": (-50, 0, 4), "RightShin": (75, 0, 0), "LeftFoot": (-20, 0, 0), "RightFoot": (-25, 0, 0),
            "LeftUpperArm": (30, 0, -10), "RightUpperArm": (30, 0, 10)}),
    (0.2, {"pos": (0, 0.02, 0), "Spine": (-4, 0, 0), "LeftThigh": (-10, 0, -4), "LeftShin": (10, 0, 0),
           "RightThigh": (5, 0, 4), "RightShin": (10, 0, 0), "LeftFoot": (30, 0, 0), "RightFoot": (30, 0, 0),
           "LeftUpperArm": (-150, 0, -20), "RightUpperArm": (-150, 0, 20),
           "LeftForeArm": (-20, 0, 0), "RightForeArm": (-20, 0, 0)}),
    (0.4, {"pos": (0, 0.0, 0), "LeftThigh": (-60, 0, -4), "LeftShin": (90, 0, 0),
           "RightThigh": (-30, 0, 4), "RightShin": (70, 0, 0),
           "LeftUpperArm": (-100, 0, -35), "RightUpperArm": (-100, 0, 35),
           "LeftForeArm": (-30, 0, 0), "RightForeArm": (-30, 0, 0)}),
])

FALL = {"pos": (0, 0, 0), "Spine": (-5, 0, 0), "Head": (-15, 0, 0),
        "LeftThigh": (-40, 0, -8), "LeftShin": (60, 0, 0), "RightThigh": (-20, 0, 8), "RightShin": (50, 0, 0),
        "LeftUpperArm": (-60, 0, -60), "RightUpperArm": (-60, 0, 60),
        "LeftForeArm": (-40, 0, 0), "RightForeArm": (-40, 0, 0), "LeftFoot": (10, 0, 0), "RightFoot": (10, 0, 0)}
clip("fall", 0.6, [
    (0.0, FALL),
    (0.3, dict(FALL, LeftUpperArm=(-75, 0, -70), RightUpperArm=(-75, 0, 70), LeftThigh=(-30, 0, -8),
               RightThigh=(-35, 0, 8))),
    (0.6, FALL),
], loop=True)

clip("landing", 0.45, [
    (0.0, dict(FALL)),
    (0.08, {"pos": (0, -0.22, 0), "Spine": (25, 0, 0), "Chest": (10, 0, 0), "Head": (-25, 0, 0),
            "LeftThigh": (-70, 0, -6), "LeftShin": (100, 0, 0), "LeftFoot": (-30, 0, 0),
            "RightThigh": (-55, 0, 6), "RightShin": (95, 0, 0), "RightFoot": (-40, 0, 0),
            "LeftUpperArm": (-40, 0, -35), "RightUpperArm": (-40, 0, 35)}),
    (0.45, {}),
], events=[ev(0.02, "Landing_Event")])

# ---- fists -------------------------------------------------------------------------

clip("fists_attack_1", 0.45, [  # right jab
    (0.0, {}),
    (0.08, {"Chest": (4, 10, 0), "RightUpperArm": (-25, 0, 15), "RightForeArm": (-120, 0, 0)}),
    (0.17, {"Chest": (6, -22, 0), "Spine": (6, -8, 0), "RightUpperArm": (-88, 0, 4), "RightForeArm": (-6, 0, 0),
            "RightHand": (0, 0, 0), "pos": (0, -0.06, 0.06)}),
    (0.26, {"Chest": (6, -18, 0), "RightUpperArm": (-85, 0, 5), "RightForeArm": (-12, 0, 0),
            "pos": (0, -0.06, 0.05)}),
    (0.45, {}),
], events=[ev(0.17, "Hit")], strike={"parts": ["RightHand", "RightForeArm"], "begin": 0.25, "end": 0.6})

clip("fists_attack_2", 0.5, [  # left hook
    (0.0, {}),
    (0.1, {"Chest": (4, -20, 0), "LeftUpperArm": (-60, -40, -40), "LeftForeArm": (-90, 0, 0)}),
    (0.22, {"Chest": (8, 35, 0), "Spine": (6, 12, 0), "LeftUpperArm": (-85, 25, -30), "LeftForeArm": (-80, 0, 0),
            "pos": (0, -0.07, 0.05)}),
    (0.32, {"Chest": (8, 38, 0), "LeftUpperArm": (-80, 35, -25), "LeftForeArm": (-85, 0, 0)}),
    (0.5, {}),
], events=[ev(0.22, "Hit")], strike={"parts": ["LeftHand", "LeftForeArm"], "begin": 0.3, "end": 0.62})

clip("fists_attack_3", 0.6, [  # right front kick
    (0.0, {}),
    (0.12, {"pos": (0, -0.02, 0), "Spine": (-6, 0, 0), "RightThigh": (-80, 0, 4), "RightShin": (100, 0, 0),
            "RightFoot": (-10, 0, 0), "LeftShin": (10, 0, 0), "LeftThigh": (-5, 0, -4)}),
    (0.25, {"pos": (0, 0.0, 0.06), "Spine": (-14, 0, 0), "Chest": (-4, 0, 0), "RightThigh": (-88, 0, 4),
            "RightShin": (5, 0, 0), "RightFoot": (-40, 0, 0), "LeftThigh": (0, 0, -4), "LeftShin": (8, 0, 0)}),
    (0.36, {"pos": (0, -0.01, 0.05), "Spine": (-10, 0, 0), "RightThigh": (-75, 0, 4), "RightShin": (40, 0, 0)}),
    (0.6, {}),
], events=[ev(0.25, "Hit")], strike={"parts": ["RightFoot", "RightLeg"], "begin": 0.35, "end": 0.6})

clip("fists_combo_1", 0.5, [  # right cross with a step
    (0.0, {"Chest": (4, 10, 0), "RightUpperArm": (-30, 0, 15), "RightForeArm": (-120, 0, 0)}),
    (0.08, {"Chest": (4, 20, 0), "RightUpperArm": (-20, 0, 20), "RightForeArm": (-125, 0, 0)}),
    (0.2, {"pos": (0, -0.08, 0.12), "Spine": (10, -15, 0), "Chest": (8, -30, 0), "RightUpperArm": (-92, 0, 0),
           "RightForeArm": (-4, 0, 0), "RightThigh": (20, 0, 4), "RightShin": (30, 0, 0)}),
    (0.3, {"pos": (0, -0.08, 0.1), "Chest": (8, -26, 0), "RightUpperArm": (-88, 0, 2), "RightForeArm": (-10, 0, 0)}),
    (0.5, {}),
], events=[ev(0.2, "Hit")], strike={"parts": ["RightHand", "RightForeArm"], "begin": 0.3, "end": 0.62})

clip("fists_combo_2", 0.55, [  # left uppercut
    (0.0, {}),
    (0.12, {"pos": (0, -0.12, 0), "Spine": (16, -10, 0), "LeftUpperArm": (10, 0, -15), "LeftForeArm": (-110, 0, 0),
            "LeftThigh": (-40, 0, -4), "LeftShin": (55, 0, 0), "RightThigh": (-10, 0, 4), "RightShin": (45, 0, 0)}),
    (0.26, {"pos": (0, 0.0, 0.08), "Spine": (-8, 15, 0), "Chest": (-6, 20, 0), "LeftUpperArm": (-120, 10, -10),
            "LeftForeArm": (-60, 0, 0), "Head": (-15, 0, 0)}),
    (0.36, {"pos": (0, -0.02, 0.06), "LeftUpperArm": (-115, 10, -10), "LeftForeArm": (-65, 0, 0)}),
    (0.55, {}),
], events=[ev(0.26, "Hit")], strike={"parts": ["LeftHand", "LeftForeArm"], "begin": 0.4, "end": 0.66})

clip("fists_combo_3", 0.7, [  # right roundhouse kick
    (0.0, {}),
    (0.14, {"pos": (0, -0.03, 0), "Spine": (-5, -30, 0), "RightThigh": (-50, 60, 50), "RightShin": (110, 0, 0),
            "LeftThigh": (-5, 0, -4), "LeftShin": (10, 0, 0)}),
    (0.3, {"pos": (0, 0.02, 0.05), "Spine": (-10, -15, -15), "Chest": (0, 20, 0), "RightThigh": (-85, -10, 40),
           "RightShin": (10, 0, 0), "RightFoot": (-30, 0, 0), "LeftThigh": (0, 0, -6), "LeftShin": (8, 0, 0),
           "LeftUpperArm": (-40, 0, -50), "RightUpperArm": (10, 0, 30)}),
    (0.42, {"pos": (0, 0.0, 0.04), "Spine": (-8, 5, -10), "RightThigh": (-80, -35, 30), "RightShin": (30, 0, 0)}),
    (0.7, {}),
], events=[ev(0.3, "Hit")], strike={"parts": ["RightFoot", "RightLeg"], "begin": 0.38, "end": 0.62})

# ---- sword ---------------------------------------------------------------------------

clip("sword_attack_1", 0.55, [  # horizontal slash, right to left
    (0.0, {}),
    (0.12, {"Chest": (4, 35, 0), "Spine": (4, 12, 0), "RightUpperArm": (-80, 75, 10), "RightForeArm": (-20, 0, 0),
            "RightHand": (80, 0, 0)}),
    (0.24, {"pos": (0, -0.06, 0.08), "Chest": (6, -10, 0), "RightUpperArm": (-88, 5, 5), "RightForeArm": (-5, 0, 0),
            "RightHand": (88, 0, 0)}),
    (0.34, {"pos": (0, -0.06, 0.08), "Chest": (6, -35, 0), "Spine": (6, -12, 0), "RightUpperArm": (-85, -55, 5),
            "RightForeArm": (-10, 0, 0), "RightHand": (85, 0, 0)}),
    (0.55, {}),
], base=SWORD, events=[ev(0.1, "BeginWeaponTrail_Event"), ev(0.24, "Hit"), ev(0.4, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon", "RightHand"], "begin": 0.3, "end": 0.65})

clip("sword_attack_2", 0.6, [  # overhead chop
    (0.0, {}),
    (0.16, {"Spine": (-8, 0, 0), "Chest": (-8, 10, 0), "RightUpperArm": (-165, 0, 8), "RightForeArm": (-45, 0, 0),
            "RightHand": (0, 0, 0), "LeftUpperArm": (-150, 0, -10), "LeftForeArm": (-50, 0, 0)}),
    (0.28, {"pos": (0, -0.1, 0.1), "Spine": (18, 0, 0), "Chest": (12, -8, 0), "RightUpperArm": (-70, 0, 4),
            "RightForeArm": (-10, 0, 0), "RightHand": (80, 0, 0), "LeftUpperArm": (-60, 20, 0),
            "LeftForeArm": (-30, 0, 0)}),
    (0.38, {"pos": (0, -0.11, 0.1), "Spine": (20, 0, 0), "RightUpperArm": (-55, 0, 4), "RightForeArm": (-10, 0, 0),
            "RightHand": (85, 0, 0)}),
    (0.6, {}),
], base=SWORD, events=[ev(0.14, "BeginWeaponTrail_Event"), ev(0.28, "Hit"), ev(0.42, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon", "RightHand"], "begin": 0.35, "end": 0.65})

clip("sword_attack_3", 0.55, [  # lunging thrust
    (0.0, {}),
    (0.12, {"Chest": (0, 25, 0), "RightUpperArm": (-10, 0, 20), "RightForeArm": (-100, 0, 0),
            "RightHand": (100, 0, 0)}),
    (0.24, {"pos": (0, -0.12, 0.2), "Spine": (12, -10, 0), "Chest": (6, -20, 0), "RightUpperArm": (-90, 0, 0),
            "RightForeArm": (-2, 0, 0), "RightHand": (92, 0, 0), "LeftThigh": (-55, 0, -4), "LeftShin": (60, 0, 0),
            "RightThigh": (25, 0, 4), "RightShin": (20, 0, 0)}),
    (0.34, {"pos": (0, -0.12, 0.18), "RightUpperArm": (-88, 0, 2), "RightForeArm": (-6, 0, 0)}),
    (0.55, {}),
], base=SWORD, events=[ev(0.1, "BeginWeaponTrail_Event"), ev(0.24, "Hit"), ev(0.4, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon"], "begin": 0.35, "end": 0.65})

clip("sword_combo_1", 0.55, [  # backhand slash, left to right
    (0.0, {"Chest": (6, -35, 0), "RightUpperArm": (-85, -55, 5), "RightForeArm": (-10, 0, 0), "RightHand": (85, 0, 0)}),
    (0.1, {"Chest": (6, -40, 0), "RightUpperArm": (-70, -75, -10), "RightForeArm": (-40, 0, 0),
           "RightHand": (80, 0, 0)}),
    (0.24, {"pos": (0, -0.06, 0.08), "Chest": (6, 5, 0), "RightUpperArm": (-88, 0, 5), "RightForeArm": (-4, 0, 0),
            "RightHand": (88, 0, 0)}),
    (0.34, {"pos": (0, -0.06, 0.08), "Chest": (6, 35, 0), "Spine": (6, 10, 0), "RightUpperArm": (-85, 65, 10),
            "RightForeArm": (-10, 0, 0), "RightHand": (85, 0, 0)}),
    (0.55, {}),
], base=SWORD, events=[ev(0.08, "BeginWeaponTrail_Event"), ev(0.24, "Hit"), ev(0.4, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon", "RightHand"], "begin": 0.3, "end": 0.65})

clip("sword_combo_2", 0.6, [  # rising diagonal slash
    (0.0, {}),
    (0.14, {"pos": (0, -0.12, 0), "Spine": (20, 20, 0), "Chest": (10, 20, 0), "RightUpperArm": (10, 30, 30),
            "RightForeArm": (-20, 0, 0), "RightHand": (60, 0, 0), "LeftThigh": (-45, 0, -4), "LeftShin": (60, 0, 0)}),
    (0.27, {"pos": (0, -0.02, 0.1), "Spine": (0, -5, 0), "Chest": (-4, -15, 0), "RightUpperArm": (-100, -10, 10),
            "RightForeArm": (-5, 0, 0), "RightHand": (90, 0, 0)}),
    (0.37, {"pos": (0, 0.0, 0.08), "Chest": (-8, -25, 0), "RightUpperArm": (-150, -20, 10),
            "RightForeArm": (-15, 0, 0), "RightHand": (60, 0, 0)}),
    (0.6, {}),
], base=SWORD, events=[ev(0.12, "BeginWeaponTrail_Event"), ev(0.27, "Hit"), ev(0.45, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon", "RightHand"], "begin": 0.3, "end": 0.55})

clip("sword_combo_3", 0.8, [  # spinning slash
    (0.0, {}),
    (0.15, {"Hips": (0, 40, 0), "Chest": (4, 30, 0), "RightUpperArm": (-80, 80, 15), "RightForeArm": (-20, 0, 0),
            "RightHand": (80, 0, 0), "pos": (0, -0.1, 0)}),
    (0.3, {"Hips": (0, -20, 0), "Chest": (6, -15, 0), "RightUpperArm": (-88, 10, 5), "RightForeArm": (-3, 0, 0),
           "RightHand": (88, 0, 0), "pos": (0, -0.1, 0.1)}),
    (0.42, {"Hips": (0, -60, 0), "Chest": (6, -30, 0), "RightUpperArm": (-85, -60, 5), "RightForeArm": (-5, 0, 0),
            "RightHand": (85, 0, 0), "pos": (0, -0.1, 0.1)}),
    (0.8, {}),
], base=SWORD, events=[ev(0.12, "BeginWeaponTrail_Event"), ev(0.3, "Hit"), ev(0.5, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon", "RightHand"], "begin": 0.3, "end": 0.55})

# ---- spear ---------------------------------------------------------------------------

SPEAR_THRUST = {"pos": (0, -0.1, 0.16), "Spine": (10, -12, 0), "Chest": (6, -15, 0),
                "RightUpperArm": (-82, 0, 2), "RightForeArm": (-8, 0, 0), "RightHand": (90, 0, 0),
                "LeftUpperArm": (-75, 25, 0), "LeftForeArm": (-30, 0, 0),
                "LeftThigh": (-50, 0, -4), "LeftShin": (55, 0, 0), "RightThigh": (25, 0, 4), "RightShin": (20, 0, 0)}

clip("spear_attack_1", 0.5, [  # straight thrust
    (0.0, {}),
    (0.12, {"Chest": (4, 20, 0), "RightUpperArm": (0, 0, 20), "RightForeArm": (-95, 0, 0), "RightHand": (95, 0, 0)}),
    (0.22, SPEAR_THRUST),
    (0.32, dict(SPEAR_THRUST, RightForeArm=(-14, 0, 0))),
    (0.5, {}),
], base=SPEAR, events=[ev(0.1, "BeginWeaponTrail_Event"), ev(0.22, "Hit"), ev(0.38, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon"], "begin": 0.35, "end": 0.65})

clip("spear_attack_2", 0.6, [  # high thrust with a hop forward
    (0.0, {}),
    (0.14, {"pos": (0, -0.12, 0), "Chest": (-4, 20, 0), "RightUpperArm": (-40, 0, 25), "RightForeArm": (-110, 0, 0),
            "RightHand": (120, 0, 0), "LeftThigh": (-45, 0, -4), "LeftShin": (70, 0, 0)}),
    (0.28, dict(SPEAR_THRUST, pos=(0, -0.04, 0.24), RightUpperArm=(-105, 0, 2), RightHand=(105, 0, 0))),
    (0.38, dict(SPEAR_THRUST, pos=(0, -0.06, 0.22), RightUpperArm=(-100, 0, 2), RightHand=(100, 0, 0))),
    (0.6, {}),
], base=SPEAR, events=[ev(0.12, "BeginWeaponTrail_Event"), ev(0.28, "Hit"), ev(0.44, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon"], "begin": 0.4, "end": 0.66})

clip("spear_attack_3", 0.65, [  # wide sweep, right to left
    (0.0, {}),
    (0.15, {"Chest": (4, 45, 0), "Spine": (4, 15, 0), "RightUpperArm": (-80, 70, 15), "RightForeArm": (-10, 0, 0),
            "RightHand": (85, 0, 0)}),
    (0.29, {"pos": (0, -0.1, 0.08), "Chest": (8, -5, 0), "RightUpperArm": (-85, 0, 5), "RightForeArm": (-4, 0, 0),
            "RightHand": (88, 0, 0)}),
    (0.4, {"pos": (0, -0.1, 0.08), "Chest": (8, -40, 0), "Spine": (6, -15, 0), "RightUpperArm": (-85, -60, 5),
           "RightForeArm": (-6, 0, 0), "RightHand": (86, 0, 0)}),
    (0.65, {}),
], base=SPEAR, events=[ev(0.12, "BeginWeaponTrail_Event"), ev(0.29, "Hit"), ev(0.46, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon"], "begin": 0.36, "end": 0.62})

clip("spear_combo_1", 0.55, [  # double thrust
    (0.0, {}),
    (0.1, SPEAR_THRUST),
    (0.2, dict(SPEAR_THRUST, RightUpperArm=(-40, 0, 15), RightForeArm=(-80, 0, 0), RightHand=(110, 0, 0))),
    (0.3, dict(SPEAR_THRUST, pos=(0, -0.1, 0.22))),
    (0.55, {}),
], base=SPEAR, events=[ev(0.05, "BeginWeaponTrail_Event"), ev(0.1, "Hit"), ev(0.3, "Hit"),
                       ev(0.42, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon"], "begin": 0.15, "end": 0.65})

clip("spear_combo_2", 0.7, [  # overhead slam
    (0.0, {}),
    (0.2, {"Spine": (-10, 0, 0), "Chest": (-8, 0, 0), "RightUpperArm": (-170, 0, 10), "RightForeArm": (-30, 0, 0),
           "RightHand": (0, 0, 0), "LeftUpperArm": (-160, 0, -10), "LeftForeArm": (-30, 0, 0)}),
    (0.33, {"pos": (0, -0.14, 0.12), "Spine": (22, 0, 0), "Chest": (10, 0, 0), "RightUpperArm": (-65, 0, 5),
            "RightForeArm": (-5, 0, 0), "RightHand": (95, 0, 0), "LeftUpperArm": (-60, 20, 0),
            "LeftForeArm": (-20, 0, 0)}),
    (0.45, {"pos": (0, -0.15, 0.12), "Spine": (24, 0, 0), "RightUpperArm": (-55, 0, 5), "RightHand": (100, 0, 0)}),
    (0.7, {}),
], base=SPEAR, events=[ev(0.16, "BeginWeaponTrail_Event"), ev(0.33, "Hit"), ev(0.5, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon"], "begin": 0.42, "end": 0.68})

clip("spear_combo_3", 0.8, [  # spinning sweep
    (0.0, {}),
    (0.16, {"Hips": (0, 45, 0), "Chest": (4, 35, 0), "RightUpperArm": (-80, 80, 15), "RightForeArm": (-10, 0, 0),
            "RightHand": (85, 0, 0), "pos": (0, -0.12, 0)}),
    (0.32, {"Hips": (0, -15, 0), "Chest": (6, -10, 0), "RightUpperArm": (-86, 10, 5), "RightForeArm": (-4, 0, 0),
            "RightHand": (88, 0, 0), "pos": (0, -0.12, 0.1)}),
    (0.45, {"Hips": (0, -60, 0), "Chest": (6, -30, 0), "RightUpperArm": (-85, -60, 5), "RightForeArm": (-5, 0, 0),
            "RightHand": (86, 0, 0), "pos": (0, -0.12, 0.1)}),
    (0.8, {}),
], base=SPEAR, events=[ev(0.14, "BeginWeaponTrail_Event"), ev(0.32, "Hit"), ev(0.52, "EndWeaponTrail_Event")],
    strike={"parts": ["RightWeapon"], "begin": 0.36, "end": 0.58})

# ---- dash attack and dodge -------------------------------------------------------------

DASH_A = dict(RUN_A, Spine=(22, 6, 0), Chest=(12, 6, 0), LeftUpperArm=(50, 0, -20), RightUpperArm=(45, 0, 20),
              LeftForeArm=(-30, 0, 0), RightForeArm=(-30, 0, 0))
DASH_P = dict(RUN_PASS, Spine=(22, 0, 0), Chest=(12, 0, 0), LeftUpperArm=(50, 0, -20), RightUpperArm=(45, 0, 20),
              LeftForeArm=(-30, 0, 0), RightForeArm=(-30, 0, 0))


def mirror_legs(p):
    m = mirror(p)
    for b in ("LeftUpperArm", "RightUpperArm", "LeftForeArm", "RightForeArm"):
        m[b] = p[b]
    return m


clip("dash_run", 0.45, [
    (0.0, DASH_A), (0.1125, DASH_P), (0.225, mirror_legs(DASH_A)), (0.3375, mirror_legs(DASH_P)), (0.45, DASH_A),
], loop=True, events=[ev(0.0, "BeginShadowTrail_Event"), ev(0.02, "FootL"), ev(0.245, "FootR")])

clip("dash_strike", 0.6, [  # leaping two-fisted strike out of the run
    (0.0, DASH_A),
    (0.1, {"pos": (0, 0.04, 0.05), "Spine": (-6, 0, 0), "Chest": (-8, 0, 0), "RightUpperArm": (-160, 0, 15),
           "RightForeArm": (-40, 0, 0), "LeftUpperArm": (-160, 0, -15), "LeftForeArm": (-40, 0, 0),
           "RightHand": (30, 0, 0), "LeftThigh": (-60, 0, -4), "LeftShin": (90, 0, 0)}),
    (0.22, {"pos": (0, -0.1, 0.2), "Spine": (20, 0, 0), "Chest": (12, 0, 0), "RightUpperArm": (-80, 0, 6),
            "RightForeArm": (-8, 0, 0), "LeftUpperArm": (-80, 0, -6), "LeftForeArm": (-8, 0, 0),
            "RightHand": (85, 0, 0), "LeftThigh": (-50, 0, -4), "LeftShin": (60, 0, 0),
            "RightThigh": (20, 0, 4), "RightShin": (30, 0, 0)}),
    (0.34, {"pos": (0, -0.11, 0.18), "Spine": (22, 0, 0), "RightUpperArm": (-70, 0, 6), "LeftUpperArm": (-70, 0, -6),
            "RightForeArm": (-10, 0, 0), "LeftForeArm": (-10, 0, 0), "RightHand": (85, 0, 0)}),
    (0.6, {}),
], events=[ev(0.08, "BeginWeaponTrail_Event"), ev(0.22, "Hit"), ev(0.4, "EndWeaponTrail_Event"),
           ev(0.5, "EndShadowTrail_Event")],
    strike={"parts": ["RightHand", "LeftHand", "RightWeapon"], "begin": 0.3, "end": 0.6})

# A quick sway out of the line of the blow: a little down, leaning to the
# side, guard up. What makes it a dodge is the state's immunity to dodgeable
# swings, not the pose, so a blow that cannot be dodged still finds the body.
DODGE_SWAY = {"pos": (0.15, -0.12, -0.05), "Spine": (10, 0, 18), "Chest": (5, 0, 10), "Head": (-5, 0, -12),
              "LeftThigh": (-35, 0, -8), "LeftShin": (45, 0, 0), "LeftFoot": (-8, 0, 0),
              "RightThigh": (-20, 0, 12), "RightShin": (30, 0, 0), "RightFoot": (-5, 0, 0),
              "LeftUpperArm": (-40, 0, -20), "LeftForeArm": (-90, 0, 0),
              "RightUpperArm": (-40, 0, 20), "RightForeArm": (-90, 0, 0)}
clip("dodge", 0.5, [
    (0.0, {}),
    (0.1, DODGE_SWAY),
    (0.3, dict(DODGE_SWAY, pos=(0.12, -0.1, -0.04), Spine=(8, 0, 15))),
    (0.5, {}),
])

# ---- reactions (state names as the game plays them) -------------------------------------


def reaction(name, length, peak, settle=None, at=0.1):
    keys = [(0.0, {}), (at, peak)]
    if settle:
        keys.append((length * 0.5, settle))
    else:
        keys.append((max(at + 0.08, length * 0.35), peak))  # hold the blow a moment before recovering
    keys.append((length, {}))
    clip(name, length, keys)


BACK_1 = {"pos": (0, -0.05, -0.08), "Spine": (-18, 0, 0), "Chest": (-12, 0, 0), "Head": (-25, 0, 0),
          "LeftUpperArm": (-30, 0, -35), "RightUpperArm": (-30, 0, 35), "LeftForeArm": (-60, 0, 0),
          "RightForeArm": (-60, 0, 0)}
reaction("High_Back_1", 0.55, BACK_1)
reaction("High_Back_2", 0.75, dict(BACK_1, pos=(0, -0.08, -0.18), Spine=(-28, 0, 0), Chest=(-18, 0, 0),
                                   LeftThigh=(-40, 0, -4), LeftShin=(30, 0, 0), RightThigh=(20, 0, 4)),
         settle=dict(BACK_1, pos=(0, -0.1, -0.22), Spine=(-10, 0, 0), Chest=(-5, 0, 0), Head=(-10, 0, 0)))
reaction("KB_Hit_p_HighFront_Weak", 0.5, {"Head": (-30, 0, 0), "Chest": (-10, 0, 0), "Spine": (-6, 0, 0),
                                          "pos": (0, -0.04, -0.05)})
reaction("KB_Hit_p_HighLeft_Weak", 0.5, {"Head": (-10, 0, 25), "Chest": (0, 15, 14), "Spine": (0, 5, 6),
                                         "pos": (-0.05, -0.04, 0), "RightUpperArm": (-30, 0, 40)})
reaction("KB_Hit_p_HighRight_Weak", 0.5, mirror({"Head": (-10, 0, 25), "Chest": (0, 15, 14), "Spine": (0, 5, 6),
                                                 "pos": (-0.05, -0.04, 0), "RightUpperArm": (-30, 0, 40)}))
reaction("KB_Hit_p_HighUpper_Weak", 0.6, {"Head": (-40, 0, 0), "Chest": (-18, 0, 0), "Spine": (-12, 0, 0),
                                          "pos": (0, 0.02, -0.06), "LeftUpperArm": (-70, 0, -40),
                                          "RightUpperArm": (-70, 0, 40), "LeftForeArm": (-20, 0, 0),
                                          "RightForeArm": (-20, 0, 0)})
LOW_LEFT = {"pos": (-0.04, -0.12, 0), "Spine": (15, 0, 10), "Chest": (10, 0, 5), "Head": (-10, 0, 0),
            "LeftThigh": (-45, 0, -10), "LeftShin": (70, 0, 0), "RightThigh": (-5, 0, 8), "RightShin": (35, 0, 0)}
reaction("KB_Hit_p_LowLeft_Weak", 0.55, LOW_LEFT)
reaction("KB_Hit_p_LowRight_Weak", 0.55, mirror(LOW_LEFT))
reaction("KB_Hit_p_MidFront_Weak", 0.55, {"pos": (0, -0.1, -0.06), "Spine": (28, 0, 0), "Chest": (18, 0, 0),
                                          "Head": (5, 0, 0), "LeftUpperArm": (-50, 0, -5), "RightUpperArm": (-50, 0, 5),
                                          "LeftForeArm": (-110, 0, 0), "RightForeArm": (-110, 0, 0)})
MID_LEFT = {"pos": (-0.06, -0.06, 0), "Spine": (10, 20, 12), "Chest": (6, 20, 8), "Head": (-5, 10, 10),
            "RightUpperArm": (-40, 0, 35)}
reaction("KB_Hit_p_MidLeft_Weak", 0.55, MID_LEFT)
reaction("KB_Hit_p_MidRight_Weak", 0.55, mirror(MID_LEFT))

# ---- ranged and boss -----------------------------------------------------------------------

clip("knife_throw", 0.7, [
    (0.0, {}),
    (0.2, {"Chest": (-6, 35, 0), "Spine": (-4, 12, 0), "RightUpperArm": (-150, 20, 20), "RightForeArm": (-70, 0, 0),
           "LeftUpperArm": (-70, 0, -20), "LeftForeArm": (-20, 0, 0), "LeftThigh": (-35, 0, -4)}),
    (0.34, {"pos": (0, -0.07, 0.08), "Chest": (10, -25, 0), "Spine": (8, -10, 0), "RightUpperArm": (-85, -10, 5),
            "RightForeArm": (-5, 0, 0), "LeftUpperArm": (0, 0, -20), "LeftForeArm": (-60, 0, 0)}),
    (0.45, {"pos": (0, -0.07, 0.06), "Chest": (12, -30, 0), "RightUpperArm": (-55, -20, 5), "RightForeArm": (-5, 0, 0)}),
    (0.7, {}),
], events=[ev(0.34, "Shoot")])

ROCKET_AIM = {"Chest": (0, 15, 0), "Head": (-5, 10, 0), "RightUpperArm": (-60, 0, 60), "RightForeArm": (-120, 0, 0),
              "RightHand": (60, 0, 0), "LeftUpperArm": (-80, 20, -10), "LeftForeArm": (-60, 0, 0),
              "LeftThigh": (-30, 0, -6), "RightThigh": (10, 0, 6)}
clip("rocket_shot", 0.8, [
    (0.0, {}),
    (0.2, ROCKET_AIM),
    (0.3, ROCKET_AIM),
    (0.38, dict(ROCKET_AIM, pos=(0, -0.05, -0.1), Spine=(-12, 0, 0), Chest=(-12, 15, 0),
                RightUpperArm=(-75, 0, 60))),
    (0.55, ROCKET_AIM),
    (0.8, {}),
], events=[ev(0.32, "Shoot")])

clip("boss_ground_slam", 1.0, [
    (0.0, {}),
    (0.3, {"pos": (0, 0.08, 0), "Spine": (-15, 0, 0), "Chest": (-12, 0, 0), "Head": (-20, 0, 0),
           "LeftUpperArm": (-170, 0, -15), "RightUpperArm": (-170, 0, 15), "LeftForeArm": (-30, 0, 0),
           "RightForeArm": (-30, 0, 0), "LeftThigh": (-10, 0, -6), "LeftShin": (10, 0, 0),
           "RightThigh": (-5, 0, 6), "RightShin": (10, 0, 0)}),
    (0.45, {"pos": (0, -0.28, 0.1), "Spine": (40, 0, 0), "Chest": (18, 0, 0), "Head": (-35, 0, 0),
            "LeftUpperArm": (-60, 0, -8), "RightUpperArm": (-60, 0, 8), "LeftForeArm": (-10, 0, 0),
            "RightForeArm": (-10, 0, 0), "LeftThigh": (-80, 0, -12), "LeftShin": (100, 0, 0),
            "RightThigh": (-70, 0, 12), "RightShin": (100, 0, 0), "LeftFoot": (-20, 0, 0), "RightFoot": (-30, 0, 0)}),
    (0.62, {"pos": (0, -0.28, 0.1), "Spine": (42, 0, 0), "Chest": (18, 0, 0), "Head": (-35, 0, 0),
            "LeftUpperArm": (-55, 0, -8), "RightUpperArm": (-55, 0, 8), "LeftForeArm": (-8, 0, 0),
            "RightForeArm": (-8, 0, 0), "LeftThigh": (-80, 0, -12), "LeftShin": (100, 0, 0),
            "RightThigh": (-70, 0, 12), "RightShin": (100, 0, 0), "LeftFoot": (-20, 0, 0), "RightFoot": (-30, 0, 0)}),
    (1.0, {}),
], events=[ev(0.45, "Hit")], strike={"parts": ["LeftHand", "RightHand", "LeftForeArm", "RightForeArm"],
                                     "begin": 0.4, "end": 0.65})


# ---- output -----------------------------------------------------------------------------------

def r(v):
    return round(v, 4)


def build(c):
    base = c["base"]
    used = set(base.keys())
    for _, k in c["keys"]:
        used |= set(k.keys())
    tracks = {}
    for b in BONES:
        if b not in used:
            continue
        keys = [[r(t)] + [r(a) for a in k.get(b, base.get(b, (0, 0, 0)))] for t, k in c["keys"]]
        tracks[b] = {"rotation": keys}
    if "pos" in used:
        tracks.setdefault("Hips", {"rotation": [[0, 0, 0, 0]]})
        tracks["Hips"]["position"] = [[r(t)] + [r(a) for a in k.get("pos", base.get("pos", (0, 0, 0)))]
                                      for t, k in c["keys"]]
    out = {"name": c["name"], "length": c["length"], "loop": c["loop"], "tracks": tracks}
    if c["events"]:
        out["events"] = c["events"]
    if c["strike"]:
        out["strike"] = c["strike"]
    return out


def dumps(v, indent=0):
    """JSON with one key per line."""
    pad = "  " * (indent + 1)
    if isinstance(v, dict):
        items = [pad + json.dumps(k) + ": " + dumps(x, indent + 1) for k, x in v.items()]
        return "{\n" + ",\n".join(items) + "\n" + "  " * indent + "}" + ("\n" if indent == 0 else "")
    if isinstance(v, list) and v and all(isinstance(x, (int, float)) for x in v):
        return json.dumps(v)
    if isinstance(v, list) and v and all(isinstance(x, dict) and "time" in x for x in v):
        return "[\n" + ",\n".join(pad + json.dumps(x) for x in v) + "\n" + "  " * indent + "]"
    if isinstance(v, list) and v:
        return "[\n" + ",\n".join(pad + dumps(x, indent + 1) for x in v) + "\n" + "  " * indent + "]"
    return json.dumps(v)


def main():
    os.makedirs(OUT, exist_ok=True)
    for c in CLIPS:
        with open(os.path.join(OUT, c["name"] + ".json"), "w") as f:
            f.write(dumps(build(c)))
    print("wrote %d clips to %s" % (len(CLIPS), OUT))


if __name__ == "__main__":
    sys.exit(main())
