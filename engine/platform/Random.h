#pragma once
// Random: a small seedable generator (PCG32) with the game's range rules:
// Range(int a, int b) draws a .. b-1; Range(float a, float b) draws a .. b
// with both ends possible; Value() draws 0 .. 1 inclusive.
#include <cstdint>

namespace eng {

class Random {
public:
    explicit Random(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint32_t NextU32();
    float Value();                  // [0, 1]
    int Range(int minInclusive, int maxExclusive);  // a when b <= a
    float Range(float minInclusive, float maxInclusive);

    // The process-wide generator the game draws from (seeded by --seed).
    static Random& Global();
    static void InitState(uint64_t seed) { Global().Seed(seed); }

private:
    uint64_t state_ = 0;
    uint64_t inc_ = 0;
};

}  // namespace eng
