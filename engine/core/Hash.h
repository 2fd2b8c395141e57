#pragma once
// StringToHash: the stable 32-bit hash (FNV-1a) the engine uses for names of
// animation parameters, states and material properties.
#include <cstdint>
#include <string_view>

namespace eng {

constexpr int32_t StringToHash(std::string_view s) {
    uint32_t h = 2166136261u;
    for (char c : s) {
        h ^= uint8_t(c);
        h *= 16777619u;
    }
    return int32_t(h);
}

}  // namespace eng
