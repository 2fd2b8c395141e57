/*
 * Places slots in rings around a centre and shares them out among enemies through their grant
 * callbacks. BuildSlots fixes the order, inner ring first, and both assign passes walk that order,
 * skipping slots without ground, so earlier claimants get the inner places.
 */
#include "game/Manager/AiConfig.h"

#include <cmath>

namespace Kovalt::Manager {

void BuildSlots(const AiConfig& config, const eng::Vec3& center, const eng::Quat& orientation,
                std::vector<eng::Vec3>& out) {
    out.clear();
    // Stops at the shorter list, so a radius without a capacity, or the reverse, adds no ring.
    size_t rings = std::min(config.capacity.size(), config.radius.size());
    for (size_t i = 0; i < rings; ++i) {
        int cap = config.capacity[i];
        float r = config.radius[i];
        for (int s = 0; s < cap; ++s) {
            // Single precision, in this order, as the rings were tuned with.
            float theta = (360.0f / float(cap)) * float(s) * 0.017453292f;
            // With capacity 3 and radius 1, slot 1 is at 120 degrees: (-0.5, 0, 0.87) before the
            // turn.
            eng::Vec3 offset(r * std::cos(theta), 0.0f, r * std::sin(theta));
            out.push_back(center + orientation * offset);
        }
    }
}

// The ray starts from the hero's height, not the slot's. An empty probe counts as no ground.
static bool Grounded(const eng::Vec3& slot, const eng::Vec3& hero, uint32_t mask, const GroundProbe& probe) {
    return probe && probe(eng::Vec3(slot.x, hero.y + 0.1f, slot.z), mask);
}

void AssignMelee(const AiConfig& config, const std::vector<eng::Vec3>& slots, const eng::Vec3& hero,
                 std::span<SlotClaimant> melee, const GroundProbe& probe) {
    size_t m = 0;
    for (size_t k = 0; k < slots.size() && m < melee.size(); ++k) {
        if (!Grounded(slots[k], hero, config.layerCheck, probe)) continue;
        SlotClaimant& e = melee[m];
        // k is the slot's index, not the claimant's: if slot 0 has no ground, the first enemy
        // takes slot 1 and still attacks.
        if (e.isHeroTarget || k == 0 || k == 1)
            e.grant(hero, true);
        else
            e.grant(slots[k], false);
        ++m;
    }
    for (; m < melee.size(); ++m) melee[m].grant(hero, true);
}

void AssignRanged(const AiConfig& config, const std::vector<eng::Vec3>& slots, const eng::Vec3& hero,
                  std::span<SlotClaimant> ranged, const GroundProbe& probe) {
    size_t r = 0;
    for (size_t k = 0; k < slots.size() && r < ranged.size(); ++k) {
        if (!Grounded(slots[k], hero, config.layerCheck, probe)) continue;
        ranged[r].grant(slots[k], false);
        ++r;
    }
}

}  // namespace Kovalt::Manager
