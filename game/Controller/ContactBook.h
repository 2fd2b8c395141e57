#pragma once
#include <cstddef>
#include <vector>

namespace eng {
class Collider;
}

namespace Kovalt::Controller {

class TriggerDetector;

// For each of a body's limb volumes, the foreign limb colliders inside it.
// Reads like a map from volume to list that holds only the volumes with at
// least one contact; a volume's slot and list storage are kept when its
// last contact leaves, so booking contacts allocates nothing once warm.
class ContactBook {
public:
    struct Entry {
        TriggerDetector* first = nullptr;
        std::vector<eng::Collider*> second;
    };
    class const_iterator {
    public:
        const_iterator(const Entry* p, const Entry* end) : p_(p), end_(end) { Skip(); }
        const Entry& operator*() const { return *p_; }
        const Entry* operator->() const { return p_; }
        const_iterator& operator++() {
            ++p_;
            Skip();
            return *this;
        }
        bool operator!=(const const_iterator& o) const { return p_ != o.p_; }
        bool operator==(const const_iterator& o) const { return p_ == o.p_; }

    private:
        void Skip() {
            while (p_ != end_ && p_->second.empty()) ++p_;
        }
        const Entry* p_;
        const Entry* end_;
    };
    const_iterator begin() const { return {entries_.data(), entries_.data() + entries_.size()}; }
    const_iterator end() const { return {entries_.data() + entries_.size(), entries_.data() + entries_.size()}; }
    bool empty() const { return begin() == end(); }
    size_t size() const;
    // The volume's list, made on first use.
    std::vector<eng::Collider*>& operator[](TriggerDetector* volume);
    // Makes the volume's slot with room for `contacts` at once, so the first
    // touch in a fight does not allocate (called when the volume is set up).
    void Reserve(TriggerDetector* volume, size_t contacts);
    // The volume's list, or null when it holds nothing.
    std::vector<eng::Collider*>* find(TriggerDetector* volume);
    void clear();

private:
    std::vector<Entry> entries_;
};

}  // namespace Kovalt::Controller
