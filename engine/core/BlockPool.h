#pragma once
// BlockPool: a process-wide store of small heap blocks kept for reuse.
//
// Blocks of up to kLargest bytes come from 64 KiB slabs, one size class per
// 16 bytes; a freed block goes back on its class's free list, so once a run
// has reached its peak the same blocks are handed out again and the heap is
// not touched. Larger requests go to malloc. Free() takes any pointer that
// Allocate() or malloc returned (or null): one not inside a slab goes to
// free(), so memory taken before the pool was in use is released correctly.
// Blocks are 16-byte aligned. Thread-safe; slabs are never returned.
#include <cstddef>

namespace eng::BlockPool {

inline constexpr size_t kLargest = 1024;

void* Allocate(size_t bytes);
void Free(void* p);

// Slabs taken so far (for tests and diagnostics).
size_t SlabCount();

}  // namespace eng::BlockPool
