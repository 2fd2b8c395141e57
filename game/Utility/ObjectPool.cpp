/*
 * Keeps handles of idle objects in two process-wide maps that the header's templates fill and
 * drain. Type stacks are plain vectors, while string keys use a ring whose live part starts at
 * head and runs for count slots, wrapping at the end.
 */
#include "game/Utility/ObjectPool.h"

#include <algorithm>

namespace Kovalt::Utility {

ObjectPool::TypeMap& ObjectPool::PoolDictionary() {
    static TypeMap m;
    return m;
}

ObjectPool::KeyMap& ObjectPool::PoolDictionaryStr() {
    static KeyMap m;
    return m;
}

void ObjectPool::Clear() {
    PoolDictionary().clear();
    PoolDictionaryStr().clear();
}

size_t ObjectPool::Count(std::string_view key) {
    auto it = PoolDictionaryStr().find(key);
    return it == PoolDictionaryStr().end() ? 0 : it->second.count;
}

size_t ObjectPool::LargestCount() {
    size_t most = 0;
    for (const auto& [type, stack] : PoolDictionary()) most = std::max(most, stack.size());
    for (const auto& [key, queue] : PoolDictionaryStr()) most = std::max(most, queue.count);
    return most;
}

void ObjectPool::Push(std::vector<eng::Ref<eng::Object>>& stack, eng::Ref<eng::Object> r) {
    // Size equal to capacity means push_back would reallocate; a slot freed by the sweep avoids
    // that.
    if (stack.size() == stack.capacity())
        stack.erase(std::remove_if(stack.begin(), stack.end(), [](const eng::Ref<eng::Object>& e) { return !e; }),
                    stack.end());
    stack.push_back(r);
}

void ObjectPool::Queue::Push(eng::Ref<eng::Object> r) {
    if (count == ring.size() && count > 0) {
        // Full: first drop the handles of destroyed objects, oldest first order kept.
        size_t kept = 0;
        // Slides live handles towards head. The slot is reset before the write because both may be
        // the same slot. A, null, B becomes A, B with count 2.
        for (size_t i = 0; i < count; ++i) {
            eng::Ref<eng::Object>& e = ring[(head + i) % ring.size()];
            if (e) {
                eng::Ref<eng::Object> live = e;
                e.Reset();
                ring[(head + kept) % ring.size()] = live;
                ++kept;
            }
        }
        count = kept;
    }
    if (count == ring.size()) {
        // Full: unroll into a larger ring, oldest first.
        std::vector<eng::Ref<eng::Object>> bigger;
        bigger.reserve(ring.empty() ? 8 : ring.size() * 2);
        for (size_t i = 0; i < count; ++i) bigger.push_back(ring[(head + i) % ring.size()]);
        // Indexes wrap at ring.size(), so the spare capacity must become real, null slots.
        bigger.resize(bigger.capacity());
        ring = std::move(bigger);
        head = 0;
    }
    ring[(head + count) % ring.size()] = r;
    ++count;
}

eng::Ref<eng::Object> ObjectPool::Queue::Pop() {
    // Callers check Empty() first: a ring that was never filled has no slot to read.
    eng::Ref<eng::Object> r = ring[head];
    ring[head].Reset();
    head = (head + 1) % ring.size();
    --count;
    return r;
}

}  // namespace Kovalt::Utility
