#pragma once
// Small enumerations shared by the fighters, combat and effects.
#include <array>
#include <string_view>

namespace Kovalt {

// A limb that delivers a blow; the first nine name the DamageDetector's body parts in order.
enum class AttackPartEnum { LeftHand = 0, RightHand, LeftFoot, RightFoot, LeftLeg, RightLeg, LeftForeArm, RightForeArm,
                            RightWeapon, None };
constexpr int kAttackPartCount = 9;
// The parts as content names them (rig limb volumes, clip strike notes,
// attack actions), in AttackPartEnum order, "None" last.
constexpr std::array<const char*, kAttackPartCount + 1> kAttackPartNames = {
    "LeftHand", "RightHand", "LeftFoot", "RightFoot", "LeftLeg", "RightLeg", "LeftForeArm", "RightForeArm",
    "RightWeapon", "None"};
// The striking part of that name; None for "None" and for any other name.
constexpr AttackPartEnum AttackPartFromName(std::string_view name) {
    for (int i = 0; i < kAttackPartCount; ++i)
        if (name == kAttackPartNames[size_t(i)]) return AttackPartEnum(i);
    return AttackPartEnum::None;
}

// The height of a blow.
enum class ReactionPosition { High = 0, Mid, Low };
// The direction in which a blow pushes the defender.
enum class ReactionDirection { Front = 0, Back, Left, Right, Up, Down };

// Entries of a brain's request queues.
enum class AttackStateEnum { Attack = 0, None };
enum class ActionStateEnum { Dodge = 0, None };

// A character's hurt voice and weapon sound family.
enum class VoiceType { male = 0, female, boss_male };
enum class SoundType { hand = 0, sword, spear };

// Where around the attacker a slash effect is placed (the anchors of a SlashAnchors view).
enum class SlashType { up = 0, down, left, right, upRight, upLeft, downRight, downLeft, None };

// A pick-up of a crate.
enum class ItemType { Attack = 0, Shield, Health, Coin };

}  // namespace Kovalt
