/*
 * Keeps listeners in a vector in the order they were added, and calls them in that order. A handle
 * of 0 marks a removed listener: Remove and Clear only zero handles while a call is running, and
 * the outermost Invoke erases those slots when it ends.
 */
#pragma once
// Event<Args...>: a multicast callback. Add returns a handle for Remove;
// listeners may add or remove listeners while the event is being invoked.
#include <cstdint>
#include <functional>
#include <vector>

namespace eng {

template <class... Args>
class Event {
public:
    using Handle = uint32_t;

    Handle Add(std::function<void(Args...)> fn) {
        Handle h = ++next_;
        slots_.push_back({h, std::move(fn)});
        return h;
    }
    void Remove(Handle h) {
        for (auto& s : slots_)
            if (s.handle == h) s.handle = 0;
        if (depth_ == 0) Compact();
    }
    void Clear() {
        for (auto& s : slots_) s.handle = 0;
        if (depth_ == 0) Compact();
    }
    bool Empty() const {
        for (auto& s : slots_)
            if (s.handle) return false;
        return true;
    }
    size_t Count() const {
        size_t n = 0;
        for (auto& s : slots_) n += s.handle != 0;
        return n;
    }
    void Invoke(Args... args) {
        ++depth_;
        // Taken before the loop, so a listener added during this pass first runs in a later one.
        // Since erasing waits for depth_ to reach 0, indices below n stay valid throughout.
        size_t n = slots_.size();
        for (size_t i = 0; i < n; ++i)
            if (slots_[i].handle) slots_[i].fn(args...);
        if (--depth_ == 0) Compact();
    }
    void operator()(Args... args) { Invoke(args...); }

private:
    struct Slot {
        Handle handle;
        std::function<void(Args...)> fn;
    };
    void Compact() {
        std::erase_if(slots_, [](const Slot& s) { return s.handle == 0; });
    }
    std::vector<Slot> slots_;
    Handle next_ = 0;
    int depth_ = 0;
};

}  // namespace eng
