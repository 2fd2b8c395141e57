#!/usr/bin/env python3
"""Writes the sample state machines of content/animators/ over the humanoid
clips: fighter.json (a melee fighter, all three weapon sets picked by
"Weapon_int": 0 fists, 1 sword, 2 spear), ranged.json (knife thrower and
rocket launcher, "Weapon_int" 5 and 4) and brute.json (a boss: ground slam
and fists). They carry no behaviours; the game's controllers add theirs
(see docs/animation.md). Run from anywhere:

    python3 tools/gen_animators.py
"""
import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "content", "animators")

REACTIONS = ["High_Back_2", "High_Back_1", "KB_Hit_p_HighLeft_Weak", "KB_Hit_p_HighFront_Weak",
             "KB_Hit_p_HighRight_Weak", "KB_Hit_p_HighUpper_Weak", "KB_Hit_p_LowLeft_Weak",
             "KB_Hit_p_LowRight_Weak", "KB_Hit_p_MidFront_Weak", "KB_Hit_p_MidLeft_Weak",
             "KB_Hit_p_MidRight_Weak"]
WEAPONS = ["fists", "sword", "spear"]


def cond(p, mode, value=None):
    c = {"parameter": p, "mode": mode}
    if value is not None:
        c["value"] = value
    return c


def back_to_locomotion(exit_time=0.95, duration=0.15):
    return {"to": "Locomotion", "hasExitTime": True, "exitTime": exit_time, "duration": duration}


def attack_transitions(prefix):
    """Transitions on "Attack" with "AttackIndex" 0..2 into `prefix`_1..3, per weapon set."""
    out = []
    for w, weapon in enumerate(WEAPONS):
        for i in range(3):
            out.append({"to": "%s_%s_%d" % (weapon, prefix, i + 1), "duration": 0.05,
                        "conditions": [cond("Attack", "if"), cond("AttackIndex", "equals", i),
                                       cond("Weapon_int", "equals", w)]})
    return out


PARAMS = [
    {"name": "Attack", "type": "bool"}, {"name": "AttackIndex", "type": "int"},
    {"name": "DashAttack", "type": "bool"}, {"name": "HorizontalSpeed", "type": "float"},
    {"name": "VerticalSpeed", "type": "float"}, {"name": "IsGrounded", "type": "bool", "default": True},
    {"name": "Hor", "type": "float"}, {"name": "Ver", "type": "float"}, {"name": "Target", "type": "float"},
    {"name": "Weapon_float", "type": "float"}, {"name": "Weapon_int", "type": "int"},
]


def common_states(attack_transitions_from_locomotion):
    """Locomotion, jump, fall, landing, dodge and the reactions."""
    states = [{"name": "Locomotion",
               "blendTree": {"parameter": "HorizontalSpeed",
                             "children": [{"clip": "idle", "threshold": 0}, {"clip": "run", "threshold": 1}]},
               "transitions": [
                   *attack_transitions_from_locomotion,
                   {"to": "Jump", "duration": 0.05,
                    "conditions": [cond("IsGrounded", "ifNot"), cond("VerticalSpeed", "greater", 0.1)]},
                   {"to": "Fall", "duration": 0.2, "conditions": [cond("IsGrounded", "ifNot")]},
               ]}]
    states.append({"name": "Jump", "clip": "jump", "transitions": [
        {"to": "Landing", "duration": 0.05, "conditions": [cond("IsGrounded", "if"), cond("VerticalSpeed", "less", 0)]},
        {"to": "Fall", "hasExitTime": True, "exitTime": 0.95, "duration": 0.15}]})
    states.append({"name": "Fall", "clip": "fall", "transitions": [
        {"to": "Landing", "duration": 0.05, "conditions": [cond("IsGrounded", "if")]}]})
    states.append({"name": "Landing", "clip": "landing", "transitions": [back_to_locomotion(0.8, 0.1)]})
    states.append({"name": "Dodge", "clip": "dodge", "transitions": [back_to_locomotion(0.9, 0.1)]})
    for r in REACTIONS:
        states.append({"name": r, "clip": r, "transitions": [back_to_locomotion(0.9, 0.15)]})
    return states


def fighter():
    states = common_states([{"to": "DashAttack", "duration": 0.05, "conditions": [cond("DashAttack", "if")]},
                            *attack_transitions("attack")])
    landing = next(s for s in states if s["name"] == "Landing")
    landing["transitions"] = [*attack_transitions("attack"), *landing["transitions"]]
    for weapon in WEAPONS:
        for kind in ("attack", "combo"):
            for i in range(3):
                name = "%s_%s_%d" % (weapon, kind, i + 1)
                states.append({"name": name, "clip": name, "transitions": [
                    {"to": "DashAttack", "duration": 0.05, "conditions": [cond("DashAttack", "if")]},
                    *attack_transitions("combo"), back_to_locomotion()]})
    states.append({"name": "DashAttack", "clip": "dash_run", "transitions": [
        {"to": "DashStrike", "duration": 0.05, "conditions": [cond("Attack", "if")]}]})
    states.append({"name": "DashStrike", "clip": "dash_strike", "transitions": [back_to_locomotion()]})
    return {"name": "fighter", "parameters": PARAMS, "defaultState": "Locomotion", "states": states}


def ranged():
    shots = [{"to": "KnifeThrow", "duration": 0.05,
              "conditions": [cond("Attack", "if"), cond("Weapon_int", "equals", 5)]},
             {"to": "RocketShot", "duration": 0.05,
              "conditions": [cond("Attack", "if"), cond("Weapon_int", "equals", 4)]}]
    states = common_states(shots)
    states.append({"name": "KnifeThrow", "clip": "knife_throw", "transitions": [back_to_locomotion()]})
    states.append({"name": "RocketShot", "clip": "rocket_shot", "transitions": [back_to_locomotion()]})
    return {"name": "ranged", "parameters": PARAMS, "defaultState": "Locomotion", "states": states}


def brute():
    blows = [{"to": "GroundSlam", "duration": 0.1,
              "conditions": [cond("Attack", "if"), cond("AttackIndex", "equals", 0)]},
             {"to": "Punch", "duration": 0.05,
              "conditions": [cond("Attack", "if"), cond("AttackIndex", "equals", 1)]},
             {"to": "Kick", "duration": 0.05,
              "conditions": [cond("Attack", "if"), cond("AttackIndex", "equals", 2)]}]
    states = common_states(blows)
    states.append({"name": "GroundSlam", "clip": "boss_ground_slam", "transitions": [back_to_locomotion()]})
    states.append({"name": "Punch", "clip": "fists_combo_1", "transitions": [back_to_locomotion()]})
    states.append({"name": "Kick", "clip": "fists_combo_3", "transitions": [back_to_locomotion()]})
    return {"name": "brute", "parameters": PARAMS, "defaultState": "Locomotion", "states": states}


def write_controllers(ctrls):
    """Writes each controller to content/animators/<name>.json."""
    os.makedirs(OUT, exist_ok=True)
    for ctrl in ctrls:
        path = os.path.join(OUT, ctrl["name"] + ".json")
        with open(path, "w") as f:
            json.dump(ctrl, f, indent=1)
            f.write("\n")
        print("wrote %s (%d states)" % (path, len(ctrl["states"])))


def main():
    write_controllers((fighter(), ranged(), brute()))


if __name__ == "__main__":
    main()
