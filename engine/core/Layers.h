#pragma once
// Numbered layers (0..31), their names and layer masks. The engine names
// only the layers it uses itself ("Default", "Ignore Raycast", "UI"); a game
// names its own numbered layers (SetName) or takes a free one (Define), and
// sets which layers meet in the physics collision matrix.
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

class Layers {
public:
    static constexpr int kDefault = 0;
    static constexpr int kIgnoreRaycast = 9;  // left out of queries by default
    static constexpr int kUI = 10;            // drawn by the UI pass only
    static constexpr int kCount = 32;

    // -1 when no layer has that name.
    static int NameToLayer(std::string_view name);
    static std::string_view LayerToName(int layer);
    // Names a numbered layer (renaming it if it had a name); out-of-range layers are ignored.
    static void SetName(int layer, std::string_view name);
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
