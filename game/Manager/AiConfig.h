#pragma once
// Rings of standing places (slots) around the hero for one weapon class,
// and the pass that hands them out to the enemies every frame.
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "engine/core/MathUtil.h"

namespace Kovalt::Manager {

struct AiConfig {
    uint32_t layerCheck = 0;  // layers that count as ground under a slot
    std::vector<int> capacity{3, 6, 8, 10};
    std::vector<float> radius{1, 2, 3, 4};
};

// One enemy as the slot pass sees it.
struct SlotClaimant {
    bool isHeroTarget = false;  // the hero's ClosestTarget
    // Called with the position to walk to and the right to attack.
    std::function<void(const eng::Vec3&, bool)> grant;
};

// Appends the ring slots of `config` around `center`, turned by `orientation`.
// Slot 0 of every ring lies on the local X axis; angles grow towards Z.
void BuildSlots(const AiConfig& config, const eng::Vec3& center, const eng::Quat& orientation,
                std::vector<eng::Vec3>& out);

// Ground probe: a ray straight down from (x, heroY + 0.1, z), 10 units long,
// against the mask. True when it hits.
using GroundProbe = std::function<bool(const eng::Vec3& from, uint32_t mask)>;

// Melee: slot index 0 and 1 (or the hero's target) attack, the rest wait on
// their slot; enemies left without a grounded slot go to the hero and attack.
void AssignMelee(const AiConfig& config, const std::vector<eng::Vec3>& slots, const eng::Vec3& hero,
                 std::span<SlotClaimant> melee, const GroundProbe& probe);
// Ranged: grounded slots in order, never with the right to attack; enemies
// left over are granted nothing this frame.
void AssignRanged(const AiConfig& config, const std::vector<eng::Vec3>& slots, const eng::Vec3& hero,
                  std::span<SlotClaimant> ranged, const GroundProbe& probe);

}  // namespace Kovalt::Manager
