#pragma once
// Object: the base of everything the world owns (game objects and components).
// Every live Object has a slot in the process-wide registry: an index plus a
// generation. Ref<T> stores that pair, so a Ref to a destroyed object reads
// as null instead of dangling.
#include <cstdint>
#include <string>
#include <vector>

namespace eng {

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    std::string name;

    uint32_t InstanceIndex() const { return index_; }
    uint32_t Generation() const { return generation_; }
    // A 64-bit id unique for the whole run: (generation << 32) | index.
    uint64_t InstanceId() const { return (uint64_t(generation_) << 32) | index_; }

protected:
    Object();

private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
    friend class ObjectRegistry;
};

class ObjectRegistry {
public:
    static Object* Lookup(uint32_t index, uint32_t generation) {
        if (index == 0 || index >= entries().size()) return nullptr;
        const Entry& e = entries()[index];
        return e.generation == generation ? e.object : nullptr;
    }
    static size_t LiveCount();

private:
    struct Entry {
        Object* object = nullptr;
        uint32_t generation = 1;
    };
    static std::vector<Entry>& entries();
    static std::vector<uint32_t>& freeList();
    static void Register(Object* o);
    static void Unregister(Object* o);
    friend class Object;
};

// A generation-checked handle. Null when default-made, made from nullptr,
// or once the object it names has been destroyed.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* p) {
        if (p) {
            index_ = p->InstanceIndex();
            generation_ = p->Generation();
        }
    }
    template <class U>
    Ref(const Ref<U>& other) requires std::is_convertible_v<U*, T*>
        : index_(other.index_), generation_(other.generation_) {}

    T* get() const { return static_cast<T*>(ObjectRegistry::Lookup(index_, generation_)); }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    bool IsNull() const { return get() == nullptr; }
    // True when the handle once named an object that is gone now.
    bool IsStale() const { return index_ != 0 && get() == nullptr; }
    void Reset() { index_ = generation_ = 0; }

    bool operator==(const Ref& o) const { return index_ == o.index_ && generation_ == o.generation_; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }
    bool operator==(const T* p) const { return get() == p; }

    uint64_t Key() const { return (uint64_t(generation_) << 32) | index_; }

private:
    uint32_t index_ = 0;
    uint32_t generation_ = 0;
    template <class U>
    friend class Ref;
};

}  // namespace eng
