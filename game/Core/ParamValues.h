#pragma once
// ParamValues: the hashes of the animation parameter and reaction state
// names the game uses, computed once so no name is hashed per use.
#include <array>
#include <cstdint>

#include "engine/core/Hash.h"

namespace Kovalt {

struct ParamValues {
    // Plain ints (written by nobody else, kept assignable as the actions expect).
    static inline int32_t Attack = eng::StringToHash("Attack");
    static inline int32_t AttackIndex = eng::StringToHash("AttackIndex");
    static inline int32_t DashAttack = eng::StringToHash("DashAttack");

    static constexpr int32_t HorizontalSpeed = eng::StringToHash("HorizontalSpeed");
    static constexpr int32_t VerticalSpeed = eng::StringToHash("VerticalSpeed");
    static constexpr int32_t IsGrounded = eng::StringToHash("IsGrounded");
    static constexpr int32_t Reaction = eng::StringToHash("Reaction");
    static constexpr int32_t ReactionIndex = eng::StringToHash("ReactionIndex");
    static constexpr int32_t Hor = eng::StringToHash("Hor");
    static constexpr int32_t Ver = eng::StringToHash("Ver");
    static constexpr int32_t Target = eng::StringToHash("Target");
    static constexpr int32_t Weapon_float = eng::StringToHash("Weapon_float");
    static constexpr int32_t Weapon_int = eng::StringToHash("Weapon_int");
    // Material property id of the emission colour.
    static constexpr int32_t EmissionColor = eng::StringToHash("_EmissionColor");

    static constexpr std::array<const char*, 11> ReactionNames = {
        "High_Back_2",           "High_Back_1",            "KB_Hit_p_HighLeft_Weak", "KB_Hit_p_HighFront_Weak",
        "KB_Hit_p_HighRight_Weak", "KB_Hit_p_HighUpper_Weak", "KB_Hit_p_LowLeft_Weak",  "KB_Hit_p_LowRight_Weak",
        "KB_Hit_p_MidFront_Weak",  "KB_Hit_p_MidLeft_Weak",   "KB_Hit_p_MidRight_Weak"};
    static constexpr std::array<int32_t, 11> Reactions = [] {
        std::array<int32_t, 11> a{};
        for (size_t i = 0; i < a.size(); ++i) a[i] = eng::StringToHash(ReactionNames[i]);
        return a;
    }();
};

}  // namespace Kovalt
