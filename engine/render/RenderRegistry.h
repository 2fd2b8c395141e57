#pragma once
// A list of live components of one kind with O(1) add and remove (swap with
// the last entry); each entry remembers its slot.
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

private:
    std::vector<T*> items_;
    std::vector<size_t*> slots_;
};

}  // namespace eng::detail
