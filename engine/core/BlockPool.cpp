/*
 * Serves small requests from one free list per size class, carving a new slab when a list is
 * empty. Allocate works out the class from the size; Free has only a pointer, so it finds the
 * class through the slab table, kept sorted for binary search, and hands a pointer in no slab to
 * std::free. One mutex guards both the lists and the table.
 */
#include "engine/core/BlockPool.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>
#include <vector>

namespace eng::BlockPool {

namespace {

constexpr size_t kGrain = 16;
constexpr size_t kClasses = kLargest / kGrain;
constexpr size_t kSlabBytes = 64 * 1024;

// The link is stored in the free block's own memory; even the smallest block, 16 bytes, has room
// for it.
struct FreeBlock {
    FreeBlock* next;
};

struct Slab {
    uintptr_t begin;
    size_t cls;
};

struct Pool {
    std::mutex mutex;
    FreeBlock* free[kClasses] = {};
    std::vector<Slab> slabs;  // sorted by address

    // A fresh slab for class `cls`, carved onto its free list.
    bool Grow(size_t cls) {
        void* mem = std::aligned_alloc(kGrain, kSlabBytes);
        if (!mem) return false;
        const size_t size = (cls + 1) * kGrain;
        char* base = static_cast<char*>(mem);
        for (size_t at = 0; at + size <= kSlabBytes; at += size) {
            auto* b = reinterpret_cast<FreeBlock*>(base + at);
            b->next = free[cls];
            free[cls] = b;
        }
        const Slab s{reinterpret_cast<uintptr_t>(mem), cls};
        slabs.insert(std::upper_bound(slabs.begin(), slabs.end(), s.begin,
                                      [](uintptr_t v, const Slab& x) { return v < x.begin; }),
                     s);
        return true;
    }

    // The slab holding p, or null.
    const Slab* SlabOf(uintptr_t p) const {
        // This finds the first slab starting after p, so the one before it is the only candidate,
        // and p must still lie below its end.
        auto it = std::upper_bound(slabs.begin(), slabs.end(), p, [](uintptr_t v, const Slab& x) { return v < x.begin; });
        if (it == slabs.begin()) return nullptr;
        --it;
        return p < it->begin + kSlabBytes ? &*it : nullptr;
    }
};

Pool& ThePool() {
    static Pool* pool = new Pool();  // never destroyed: blocks may be freed during exit
    return *pool;
}

}  // namespace

void* Allocate(size_t bytes) {
    if (bytes == 0) bytes = 1;
    if (bytes > kLargest) return std::malloc(bytes);
    // 100 bytes give class 99 / 16 = 6, whose blocks are 7 * 16 = 112 bytes, 585 to a slab. A size
    // of 0 would wrap round here, hence the 1 above.
    const size_t cls = (bytes - 1) / kGrain;
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    if (!pool.free[cls] && !pool.Grow(cls)) return nullptr;
    FreeBlock* b = pool.free[cls];
    pool.free[cls] = b->next;
    return b;
}

void Free(void* p) {
    if (!p) return;
    Pool& pool = ThePool();
    {
        std::lock_guard<std::mutex> lock(pool.mutex);
        if (const Slab* s = pool.SlabOf(reinterpret_cast<uintptr_t>(p))) {
            auto* b = static_cast<FreeBlock*>(p);
            b->next = pool.free[s->cls];
            pool.free[s->cls] = b;
            return;
        }
    }
    std::free(p);
}

size_t SlabCount() {
    Pool& pool = ThePool();
    std::lock_guard<std::mutex> lock(pool.mutex);
    return pool.slabs.size();
}

}  // namespace eng::BlockPool
