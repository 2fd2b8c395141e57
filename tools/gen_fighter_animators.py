#!/usr/bin/env python3
"""Writes the fighters' animator controllers into content/animators/:

  melee.json   hero and melee enemies: fists, sword and spear sets picked by
               "Weapon_int" (0, 1, 2), combos, dash attack, dodge, reactions
  shooter.json knife throwers ("Weapon_int" 5) and rocket launchers (4)
  boss.json    the boss: sword blows and a ground slam

Every state carries the actions of content/actions/ (see docs/actions.md)
through the "CharacterState" behaviour. Run from anywhere:

    python3 tools/gen_fighter_animators.py
"""
import os
import sys

# The reaction names, the parameters and the condition helper are shared
# with the engine's sample controllers.
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_animators import PARAMS, REACTIONS, cond, write_controllers  # noqa: E402

MELEE = ["fists", "sword", "spear"]


def actions(*ids):
    return [{"type": "CharacterState", "actions": list(ids)}]


def to_locomotion(exit_time=0.95, duration=0.15):
    return {"to": "Locomotion", "hasExitTime": True, "exitTime": exit_time, "duration": duration}


def airborne():
    return [{"to": "Jump", "duration": 0.05,
             "conditions": [cond("IsGrounded", "ifNot"), cond("VerticalSpeed", "greater", 0.1)]},
            {"to": "Fall", "duration": 0.2, "conditions": [cond("IsGrounded", "ifNot")]}]


def dash():
    return {"to": "DashAttack", "duration": 0.05, "conditions": [cond("DashAttack", "if")]}


def blows(kind, sets):
    """Transitions on "Attack" with "AttackIndex" 0..2 into <set>_<kind>_1..3 for each (set, weapon_int)."""
    out = []
    for weapon, w in sets:
        for i in range(3):
            out.append({"to": "%s_%s_%d" % (weapon, kind, i + 1), "duration": 0.05,
                        "conditions": [cond("Attack", "if"), cond("AttackIndex", "equals", i),
                                       cond("Weapon_int", "equals", w)]})
    return out


def common_states(opening, hittable_dodge, can_dash):
    """Locomotion, air, landing, dodge and the reactions."""
    loco_actions = ["check_damage", "free", "check_attack", "check_dodge"]
    dashes = [dash()] if can_dash else []
    return [
        {"name": "Locomotion",
         "blendTree": {"parameter": "HorizontalSpeed",
                       "children": [{"clip": "idle", "threshold": 0}, {"clip": "run", "threshold": 1}]},
         "loop": True,
         "behaviours": actions(*loco_actions),
         "transitions": [*dashes, *opening, *airborne()]},
        {"name": "Jump", "clip": "jump", "behaviours": actions("check_damage", "free"), "transitions": [
            {"to": "Landing", "duration": 0.05, "conditions": [cond("IsGrounded", "if"), cond("VerticalSpeed", "less", 0)]},
            {"to": "Fall", "hasExitTime": True, "exitTime": 0.95, "duration": 0.15}]},
        {"name": "Fall", "clip": "fall", "loop": True, "behaviours": actions("check_damage", "free"), "transitions": [
            {"to": "Landing", "duration": 0.05, "conditions": [cond("IsGrounded", "if")]}]},
        {"name": "Landing", "clip": "landing", "behaviours": actions(*loco_actions),
         "transitions": [*dashes, *opening, to_locomotion(0.8, 0.1)]},
        {"name": "Dodge", "clip": "dodge", "behaviours": actions(hittable_dodge, "dodge"),
         "transitions": [to_locomotion(0.9, 0.1)]},
    ] + [{"name": r, "clip": r, "behaviours": actions("check_damage", "move_hit_back"),
          "transitions": [to_locomotion(0.9, 0.15)]} for r in REACTIONS]


def melee_blow_states(sets, window="combo_window", move="move_attack_step", can_dash=True):
    out = []
    for weapon, _ in sets:
        for kind in ("attack", "combo"):
            for i in range(3):
                name = "%s_%s_%d" % (weapon, kind, i + 1)
                out.append({"name": name, "clip": name,
                            "behaviours": actions("check_damage", name, move, window, "check_dodge"),
                            "transitions": [*([dash()] if can_dash else []), *blows("combo", sets),
                                            to_locomotion()]})
    return out


def dash_states():
    return [
        {"name": "DashAttack", "clip": "dash_run", "loop": True,
         "behaviours": actions("check_damage_ignore_player", "dash_attack"),
         "transitions": [{"to": "DashStrike", "duration": 0.05, "conditions": [cond("Attack", "if")]},
                         # the target died mid-run: give up after a while
                         {"to": "Locomotion", "hasExitTime": True, "exitTime": 3.0, "duration": 0.15}]},
        {"name": "DashStrike", "clip": "dash_strike",
         "behaviours": actions("check_damage", "dash_strike", "move_attack_lunge", "combo_window", "check_dodge"),
         "transitions": [*blows("combo", [(w, i) for i, w in enumerate(MELEE)]), to_locomotion()]},
    ]


def melee():
    sets = [(w, i) for i, w in enumerate(MELEE)]
    states = common_states(blows("attack", sets), "check_damage_ignore_player", True)
    states += melee_blow_states(sets) + dash_states()
    return {"name": "melee", "parameters": PARAMS, "defaultState": "Locomotion", "states": states}


def ranged():
    shots = []
    for clip, w in (("knife_throw", 5), ("rocket_shot", 4)):
        for i in range(3):
            shots.append({"to": clip, "duration": 0.05,
                          "conditions": [cond("Attack", "if"), cond("AttackIndex", "equals", i),
                                         cond("Weapon_int", "equals", w)]})
    states = common_states(shots, "check_damage", False)
    for clip in ("knife_throw", "rocket_shot"):
        states.append({"name": clip, "clip": clip, "behaviours": actions("check_damage", clip, "move_stand"),
                       "transitions": [to_locomotion(0.95, 0.15)]})
    return {"name": "shooter", "parameters": PARAMS, "defaultState": "Locomotion", "states": states}


def boss():
    sets = [("sword", 1)]
    opening = blows("attack", sets)
    # The third opening blow of the boss is the ground slam.
    opening[2] = {"to": "boss_ground_slam", "duration": 0.05,
                  "conditions": [cond("Attack", "if"), cond("AttackIndex", "equals", 2)]}
    states = common_states(opening, "check_damage", False)
    states += melee_blow_states(sets, window="combo_window_late", move="move_attack_lunge", can_dash=False)
    states.append({"name": "boss_ground_slam", "clip": "boss_ground_slam",
                   "behaviours": actions("check_damage", "boss_ground_slam", "move_attack_lunge"),
                   "transitions": [to_locomotion(0.95, 0.2)]})
    return {"name": "boss", "parameters": PARAMS, "defaultState": "Locomotion", "states": states}


def main():
    write_controllers((melee(), ranged(), boss()))


if __name__ == "__main__":
    main()
