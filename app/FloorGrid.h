#pragma once
// FloorGrid: where a fighter can stand in one arena section, sampled once
// with rays from above on a square grid (floor under the cell and round it,
// no wall, rail, pillar or hole), and the way from one point to another over
// it: breadth-first over the eight neighbours, then the farthest cell of the
// path in a straight, clear line, so a bot walks round a pool or a wall
// instead of into it.
//
//     grid.Build(section centre, 26, 0.75f, floorMask, solidMask, floorY);
//     eng::Vec3 dir;
//     if (grid.Way(hero, target, dir)) steer(dir); else steer(target - hero);
//
// Building allocates; Way reuses its buffers.
#include <cstdint>
#include <vector>

#include "engine/core/MathUtil.h"

namespace tv {

class FloorGrid {
public:
    // Samples the square of `halfSize` round `centre` (x, z) in cells of
    // `cell` units. A cell is open when a ray from above meets floor (a
    // collider on `floorMask`) within half a unit of `floorY` before anything
    // else on `solidMask`, at its centre and a capsule's radius round it.
    void Build(eng::Vec3 centre, float halfSize, float cell, uint32_t floorMask, uint32_t solidMask, float floorY,
               float radius = 0.4f);
    void Clear() { open_.clear(); }
    bool built() const { return !open_.empty(); }
    bool Open(eng::Vec3 p) const;
    // The direction (flat, normalized) to walk from `from` toward `to` over
    // open cells. False when either end is off the grid or no way joins them.
    bool Way(eng::Vec3 from, eng::Vec3 to, eng::Vec3& direction);
    // A straight line of open cells.
    bool Clear(eng::Vec3 a, eng::Vec3 b) const;

private:
    int Index(eng::Vec3 p) const;  // -1 off the grid
    eng::Vec3 Centre(int i) const;
    // The open cell nearest p within two cells, or -1.
    int NearestOpen(eng::Vec3 p) const;

    eng::Vec2 origin_{0};  // x, z of cell (0, 0)'s corner
    float cell_ = 1;
    int n_ = 0;
    float floorY_ = 0;
    std::vector<uint8_t> open_;
    std::vector<int> from_, queue_;
};

}  // namespace tv
