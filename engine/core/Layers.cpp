/*
 * Keeps one table of names indexed by layer number, in which an empty name marks a free layer. It
 * is built on first use, with the engine's own layers already named.
 */
#include "engine/core/Layers.h"

#include <array>

namespace eng {

static std::array<std::string, Layers::kCount>& Names() {
    static std::array<std::string, Layers::kCount> n = [] {
        std::array<std::string, Layers::kCount> a;
        a[Layers::kDefault] = "Default";
        a[Layers::kIgnoreRaycast] = "Ignore Raycast";
        a[Layers::kUI] = "UI";
        return a;
    }();
    return n;
}

int Layers::NameToLayer(std::string_view name) {
    auto& n = Names();
    // If SetName gave two layers the same name, the lower number wins.
    for (int i = 0; i < kCount; ++i)
        if (!n[i].empty() && n[i] == name) return i;
    return -1;
}

std::string_view Layers::LayerToName(int layer) {
    if (layer < 0 || layer >= kCount) return {};
    return Names()[layer];
}

void Layers::SetName(int layer, std::string_view name) {
    if (layer >= 0 && layer < kCount) Names()[layer] = std::string(name);
}

int Layers::Define(std::string_view name) {
    if (int l = NameToLayer(name); l >= 0) return l;
    auto& n = Names();
    // Takes the lowest free number: 1 at first, since 0 is named from the start.
    for (int i = 0; i < kCount; ++i) {
        if (n[i].empty()) {
            n[i] = std::string(name);
            return i;
        }
    }
    return -1;
}

}  // namespace eng
