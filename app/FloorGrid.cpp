/*
 * Turns ray casts against the physics scene into a table of open and closed cells, then answers
 * standing and steering questions from that table alone. Build has to run first, and again if the
 * geometry changes, since later calls cast no rays. World points become row-major cell numbers
 * through Index and come back through Centre. Way snaps both ends with NearestOpen, searches the
 * cells, then straightens the path with Clear. It overwrites from_ and queue_ on each call, so one
 * grid serves one search at a time.
 */
#include "app/FloorGrid.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"

namespace tv {

namespace {
// Floor at (x, z): the first solid thing a ray from above meets is floor, at
// floor height.
bool FloorAt(float x, float z, uint32_t floorMask, uint32_t solidMask, float floorY) {
    eng::RaycastHit hit;
    // Starts 6 above the floor and runs 8, so it ends 2 below floorY. With solidMask included, a
    // wall or rail stops the ray before the floor beneath it can count.
    if (!eng::Physics::Raycast(eng::Vec3(x, floorY + 6, z), eng::Vec3(0, -1, 0), hit, 8, floorMask | solidMask))
        return false;
    eng::GameObject* go = hit.gameObject();
    if (!go || !((1u << go->layer()) & floorMask)) return false;
    return std::fabs(hit.point.y - floorY) < 0.5f;
}
}  // namespace

void FloorGrid::Build(eng::Vec3 centre, float halfSize, float cell, uint32_t floorMask, uint32_t solidMask,
                      float floorY, float radius) {
    cell_ = cell;
    // Rounds up so the cells cover the whole square: halfSize 26 with cell 0.75 gives 52 / 0.75 =
    // 69.3, so 70 cells a side.
    n_ = int(std::ceil(2 * halfSize / cell));
    origin_ = eng::Vec2(centre.x - halfSize, centre.z - halfSize);
    floorY_ = floorY;
    open_.assign(size_t(n_) * size_t(n_), 0);
    const float r = radius;
    const float around[4][2] = {{r, 0}, {-r, 0}, {0, r}, {0, -r}};
    for (int j = 0; j < n_; ++j) {
        for (int i = 0; i < n_; ++i) {
            const float x = origin_.x + (float(i) + 0.5f) * cell, z = origin_.y + (float(j) + 0.5f) * cell;
            bool ok = FloorAt(x, z, floorMask, solidMask, floorY);
            for (int k = 0; ok && k < 4; ++k) ok = FloorAt(x + around[k][0], z + around[k][1], floorMask, solidMask, floorY);
            open_[size_t(j * n_ + i)] = ok ? 1 : 0;
        }
    }
    // Way indexes from_ by cell, so its size must match open_. A search queues a cell at most
    // once, so this reserve is enough.
    from_.assign(open_.size(), -1);
    queue_.reserve(open_.size());
}

int FloorGrid::Index(eng::Vec3 p) const {
    if (open_.empty()) return -1;
    // floor, not a bare cast: -0.3 must become -1 and be rejected, where truncation would give
    // cell 0.
    const int i = int(std::floor((p.x - origin_.x) / cell_)), j = int(std::floor((p.z - origin_.y) / cell_));
    if (i < 0 || j < 0 || i >= n_ || j >= n_) return -1;
    return j * n_ + i;
}

eng::Vec3 FloorGrid::Centre(int c) const {
    return eng::Vec3(origin_.x + (float(c % n_) + 0.5f) * cell_, floorY_, origin_.y + (float(c / n_) + 0.5f) * cell_);
}

bool FloorGrid::Open(eng::Vec3 p) const {
    const int c = Index(p);
    return c >= 0 && open_[size_t(c)];
}

int FloorGrid::NearestOpen(eng::Vec3 p) const {
    const int c = Index(p);
    if (c < 0) return -1;
    if (open_[size_t(c)]) return c;
    const int ci = c % n_, cj = c / n_;
    int best = -1;
    float bestD = 1e9f;
    for (int dj = -2; dj <= 2; ++dj) {
        for (int di = -2; di <= 2; ++di) {
            const int i = ci + di, j = cj + dj;
            if (i < 0 || j < 0 || i >= n_ || j >= n_ || !open_[size_t(j * n_ + i)]) continue;
            const float d = eng::math::SqrMagnitude(Centre(j * n_ + i) - eng::Vec3(p.x, floorY_, p.z));
            if (d < bestD) {
                bestD = d;
                best = j * n_ + i;
            }
        }
    }
    return best;
}

bool FloorGrid::Clear(eng::Vec3 a, eng::Vec3 b) const {
    const eng::Vec3 d(b.x - a.x, 0, b.z - a.z);
    const float len = std::sqrt(d.x * d.x + d.z * d.z);
    // Samples lie less than one cell apart. They start at s = 1, so the cell under `a` is not
    // tested and a walker standing in a closed cell can still get a line.
    const int steps = std::max(1, int(len / (cell_ * 0.5f)));
    for (int s = 1; s <= steps; ++s) {
        const eng::Vec3 p = a + d * (float(s) / float(steps));
        if (!Open(p)) return false;
    }
    return true;
}

bool FloorGrid::Way(eng::Vec3 from, eng::Vec3 to, eng::Vec3& direction) {
    const int start = NearestOpen(from), goal = NearestOpen(to);
    if (start < 0 || goal < 0) return false;
    // Breadth-first from the goal, so following from_ walks toward it.
    std::fill(from_.begin(), from_.end(), -1);
    queue_.clear();
    queue_.push_back(goal);
    from_[size_t(goal)] = goal;
    for (size_t q = 0; q < queue_.size() && from_[size_t(start)] < 0; ++q) {
        const int c = queue_[q], ci = c % n_, cj = c / n_;
        for (int dj = -1; dj <= 1; ++dj) {
            for (int di = -1; di <= 1; ++di) {
                const int i = ci + di, j = cj + dj;
                if ((di == 0 && dj == 0) || i < 0 || j < 0 || i >= n_ || j >= n_) continue;
                const int k = j * n_ + i;
                if (!open_[size_t(k)] || from_[size_t(k)] >= 0) continue;
                // No corner cutting past a closed cell.
                if (di != 0 && dj != 0 && (!open_[size_t(cj * n_ + i)] || !open_[size_t(j * n_ + ci)])) continue;
                // The link also marks the cell as visited; the goal links to itself.
                from_[size_t(k)] = c;
                queue_.push_back(k);
            }
        }
    }
    if (from_[size_t(start)] < 0) return false;
    // The farthest cell along the path that a straight line still reaches.
    eng::Vec3 aim = Centre(from_[size_t(start)]);
    int c = start;
    // Follows at most 24 links and stops at the first blocked line, keeping the last point that
    // was reachable.
    for (int hops = 0; hops < 24 && c != goal; ++hops) {
        c = from_[size_t(c)];
        const eng::Vec3 p = c == goal ? eng::Vec3(to.x, floorY_, to.z) : Centre(c);
        if (!Clear(from, p)) break;
        aim = p;
    }
    eng::Vec3 d(aim.x - from.x, 0, aim.z - from.z);
    // Closer than 0.001 units there is no usable direction to normalize.
    if (d.x * d.x + d.z * d.z < 1e-6f) return false;
    direction = eng::math::Normalized(d);
    return true;
}

}  // namespace tv
