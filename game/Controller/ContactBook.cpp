#include "game/Controller/ContactBook.h"

namespace Kovalt::Controller {

size_t ContactBook::size() const {
    size_t n = 0;
    for (const Entry& e : entries_) n += e.second.empty() ? 0 : 1;
    return n;
}

std::vector<eng::Collider*>& ContactBook::operator[](TriggerDetector* volume) {
    for (Entry& e : entries_)
        if (e.first == volume) return e.second;
    entries_.push_back({volume, {}});
    entries_.back().second.reserve(4);
    return entries_.back().second;
}

void ContactBook::Reserve(TriggerDetector* volume, size_t contacts) {
    // Slots are looked up by address, so growing the table is fine here
    // (before any list is handed out for the frame).
    if (entries_.size() == entries_.capacity()) entries_.reserve(entries_.size() < 8 ? 16 : entries_.size() * 2);
    std::vector<eng::Collider*>& list = (*this)[volume];
    if (list.capacity() < contacts) list.reserve(contacts);
}

std::vector<eng::Collider*>* ContactBook::find(TriggerDetector* volume) {
    for (Entry& e : entries_)
        if (e.first == volume) return e.second.empty() ? nullptr : &e.second;
    return nullptr;
}

void ContactBook::clear() {
    for (Entry& e : entries_) e.second.clear();
}

}  // namespace Kovalt::Controller
