// The small-block pool behind the physics library's heap use.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <set>
#include <vector>

#include "engine/core/BlockPool.h"

namespace {

using namespace eng;

TEST(BlockPool, AFreedBlockIsHandedOutAgainAndNoNewSlabIsTaken) {
    // The sizes include the smallest request and both sides of a 16-byte step, 16 and 17.
    for (size_t bytes : {1u, 16u, 17u, 48u, 200u, 1024u}) {
        SCOPED_TRACE(bytes);
        void* a = BlockPool::Allocate(bytes);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(a) % 16, 0u);
        std::memset(a, 0xab, bytes);
        // Counted after the first allocation, which may itself need a new slab; only the reuse
        // that follows has to do without one.
        const size_t slabs = BlockPool::SlabCount();
        BlockPool::Free(a);
        void* b = BlockPool::Allocate(bytes);
        EXPECT_EQ(b, a) << "the same block, not new memory";
        EXPECT_EQ(BlockPool::SlabCount(), slabs);
        BlockPool::Free(b);
    }
}

TEST(BlockPool, LiveBlocksNeverOverlap) {
    std::vector<char*> live;
    std::set<uintptr_t> starts;
    for (int i = 0; i < 3000; ++i) {  // several slabs of one class
        char* p = static_cast<char*>(BlockPool::Allocate(40));
        ASSERT_NE(p, nullptr);
        // Each block is filled with its own number. If two overlapped, the later fill would
        // overwrite the earlier one, and the check of the last byte further down would show it.
        std::memset(p, i & 0xff, 40);
        live.push_back(p);
        starts.insert(reinterpret_cast<uintptr_t>(p));
    }
    EXPECT_EQ(starts.size(), live.size());
    uintptr_t last = 0;
    // The set walks the addresses in ascending order, so each difference is the distance to the
    // nearest lower block. Zero in `last` marks the first, which has none.
    for (uintptr_t s : starts) {
        if (last) {
            EXPECT_GE(s - last, 48u) << "a 40-byte block takes a 48-byte slot";
        }
        last = s;
    }
    for (size_t i = 0; i < live.size(); ++i) EXPECT_EQ(static_cast<unsigned char>(live[i][39]), i & 0xff);
    for (char* p : live) BlockPool::Free(p);
}

TEST(BlockPool, LargeBlocksAndMemoryFromMallocAreFreedByTheHeap) {
    void* big = BlockPool::Allocate(BlockPool::kLargest + 1);
    ASSERT_NE(big, nullptr);
    std::memset(big, 1, BlockPool::kLargest + 1);
    BlockPool::Free(big);
    // Memory taken before the pool was in use comes back through it.
    void* early = std::malloc(64);
    ASSERT_NE(early, nullptr);
    // Free must tell that this pointer is not from one of its slabs and pass it on to the heap.
    BlockPool::Free(early);
    BlockPool::Free(nullptr);
}

}  // namespace
