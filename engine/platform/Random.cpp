/*
 * Each draw steps a 64-bit state and scrambles its old value, so equal seeds and equal call order
 * give equal numbers.
 */
#include "engine/platform/Random.h"

namespace eng {

void Random::Seed(uint64_t seed) {
    state_ = 0;
    inc_ = (seed << 1u) | 1u;
    NextU32();
    state_ += 0x853c49e6748fea9bULL ^ seed;
    NextU32();
}

uint32_t Random::NextU32() {
    uint64_t old = state_;
    state_ = old * 6364136223846793005ULL + inc_;
    uint32_t xorshifted = uint32_t(((old >> 18u) ^ old) >> 27u);
    uint32_t rot = uint32_t(old >> 59u);
    return (xorshifted >> rot) | (xorshifted << ((32u - rot) & 31u));
}

float Random::Value() {
    // 24 bits over 2^24 - 1 steps: both 0 and 1 are reachable.
    return float(NextU32() >> 8) / float((1u << 24) - 1);
}

int Random::Range(int a, int b) {
    // An empty range returns without drawing, so the sequence does not advance.
    if (b <= a) return a;
    uint32_t span = uint32_t(int64_t(b) - int64_t(a));
    // Rejection sampling for an unbiased draw.
    uint32_t limit = UINT32_MAX - UINT32_MAX % span;
    // For span 6 the limit is 4294967292, a multiple of 6; the few draws at or above it are
    // repeated.
    uint32_t r;
    do r = NextU32();
    while (r >= limit);
    return int(int64_t(a) + r % span);
}

float Random::Range(float a, float b) {
    float v = a + (b - a) * Value();
    // Rounding can carry v past an end.
    if (a <= b) return v < a ? a : (v > b ? b : v);
    return v;
}

Random& Random::Global() {
    static Random r(12345);
    return r;
}

}  // namespace eng
