#pragma once
// Named layers (0..31) and layer masks. The engine defines the layers the
// game needs; content may define more by name.
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class Layers {
public:
    static constexpr int kDefault = 0;
    static constexpr int kGround = 1;
    static constexpr int kPlayer = 2;
    static constexpr int kEnemy = 3;
    static constexpr int kDeath = 4;
    static constexpr int kProjectile = 5;
    static constexpr int kItem = 6;
    static constexpr int kBodyPart = 7;
    static constexpr int kLimb = 8;
    static constexpr int kIgnoreRaycast = 9;
    static constexpr int kUI = 10;
    static constexpr int kCount = 32;

    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    static std::string_view LayerToName(int layer);
    // Gives an unused layer a name (or returns the layer that has it already); -1 when full.
    static int Define(std::string_view name);
    // Mask of the named layers; unknown names are left out.
    template <class... Names>
    static uint32_t GetMask(Names... names) {
        uint32_t m = 0;
        ((m |= MaskOf(names)), ...);
        return m;
    }
    static uint32_t MaskOf(std::string_view name) {
        int l = NameToLayer(name);
        return l < 0 ? 0u : (1u << l);
    }
};

constexpr uint32_t kAllLayers = 0xffffffffu;

}  // namespace eng
