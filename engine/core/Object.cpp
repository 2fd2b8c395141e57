/*
 * Gives each Object a registry slot in its constructor and takes it back in its destructor. Freed
 * slots are reused, last freed first. Unregister raises the slot's generation, so handles to the
 * old object do not match the next one there.
 */
#include "engine/core/Object.h"

namespace eng {

std::vector<ObjectRegistry::Entry>& ObjectRegistry::entries() {
    static std::vector<Entry> e(1);  // slot 0 is the null slot
    return e;
}

std::vector<uint32_t>& ObjectRegistry::freeList() {
    static std::vector<uint32_t> f;
    return f;
}

void ObjectRegistry::Register(Object* o) {
    auto& e = entries();
    auto& f = freeList();
    uint32_t index;
    if (!f.empty()) {
        index = f.back();
        f.pop_back();
    } else {
        index = uint32_t(e.size());
        e.push_back({});
    }
    e[index].object = o;
    o->index_ = index;
    o->generation_ = e[index].generation;
}

void ObjectRegistry::Unregister(Object* o) {
    auto& e = entries();
    Entry& entry = e[o->index_];
    entry.object = nullptr;
    if (++entry.generation == 0) entry.generation = 1;  // generation 0 never names a live object
    freeList().push_back(o->index_);
}

// Slot 0 and the freed slots hold no object.
size_t ObjectRegistry::LiveCount() { return entries().size() - 1 - freeList().size(); }

Object::Object() { ObjectRegistry::Register(this); }
Object::~Object() { ObjectRegistry::Unregister(this); }

}  // namespace eng
