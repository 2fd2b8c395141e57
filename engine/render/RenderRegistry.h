#pragma once
// A list of live components of one kind with O(1) add and remove (swap with
// the last entry); each entry remembers its slot.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace eng::detail {

template <class T>
class Registry {
public:
    Registry() { items_.reserve(256); }
    void Add(T* t, size_t& slot) {
        if (slot != SIZE_MAX) return;
        slot = items_.size();
        items_.push_back(t);
        slots_.push_back(&slot);
    }
    void Remove(size_t& slot) {
        if (slot == SIZE_MAX) return;
        size_t last = items_.size() - 1;
        items_[slot] = items_[last];
        slots_[slot] = slots_[last];
        *slots_[slot] = slot;
        items_.pop_back();
        slots_.pop_back();
        slot = SIZE_MAX;
    }
    const std::vector<T*>& items() const { return items_; }
    // An item was made (or destroyed): the lists keep room for every item
    // that exists, so enabling one mid-frame never grows them.
    void Made() {
        ++made_;
        if (items_.capacity() < made_) {
            const size_t room = std::max(made_, 2 * items_.capacity());
            items_.reserve(room);
            slots_.reserve(room);
        }
    }
    void Unmade() { --made_; }

private:
    std::vector<T*> items_;
    std::vector<size_t*> slots_;
    size_t made_ = 0;
};

}  // namespace eng::detail
