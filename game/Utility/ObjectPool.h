#pragma once
// ObjectPool: the process-wide store of inactive objects kept for reuse,
// keyed by element type (a stack: last stored, first handed out) or by a
// string (a queue: first stored, first handed out).
//
// The pool holds generation-checked handles and owns nothing: an object the
// scene destroyed (a reload) comes back as a null Ref, which the take pattern
// treats like an empty pool:
//
//     eng::Ref<AttackInfo> info = ObjectPool::Get<AttackInfo>();
//     if (!info) info = CreateFromTemplate(...);   // none left, or destroyed
//     ... place it, activate it ...
//     // give back: deactivate, then
//     ObjectPool::Set<AttackInfo>(info);
//
// The type key is the static type argument of the call, not the run-time type
// of the object. A key is always used with one element type. No capacity
// limit, no duplicate check. Main thread only.
//
// Handles of destroyed objects are dropped when a stack or queue is full and
// about to grow: objects stored in one scene and destroyed with it would
// otherwise pile up across a long run's levels (the live ones keep their order).
#include <cassert>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/core/Object.h"

namespace Kovalt::Utility {

class ObjectPool {
public:
    // The most recently stored T, or null (no entry, empty, or destroyed).
    template <class T>
    static eng::Ref<T> Get() {
        auto it = PoolDictionary().find(std::type_index(typeid(T)));
        if (it == PoolDictionary().end() || it->second.empty()) return {};
        eng::Ref<eng::Object> top = it->second.back();
        it->second.pop_back();
        return Cast<T>(top);
    }

    // Pushes obj onto T's stack; null is ignored.
    template <class T>
    static void Set(eng::Ref<T> obj) {
        if (!obj) return;
        Push(PoolDictionary()[std::type_index(typeid(T))], eng::Ref<eng::Object>(obj));
    }
    template <class T>
    static void Set(T* obj) { Set<T>(eng::Ref<T>(obj)); }

    // The oldest element stored under key, or null (no entry, empty, or destroyed).
    template <class T>
    static eng::Ref<T> Get(std::string_view key) {
        auto it = PoolDictionaryStr().find(key);
        if (it == PoolDictionaryStr().end() || it->second.Empty()) return {};
        assert(it->second.type == std::type_index(typeid(T)) && "a pool key is read with another type");
        return Cast<T>(it->second.Pop());
    }

    // Appends obj to key's queue; null is ignored.
    template <class T>
    static void Set(std::string_view key, eng::Ref<T> obj) {
        if (!obj) return;
        auto it = PoolDictionaryStr().find(key);
        if (it == PoolDictionaryStr().end())
            it = PoolDictionaryStr().emplace(std::string(key), Queue(std::type_index(typeid(T)))).first;
        assert(it->second.type == std::type_index(typeid(T)) && "a pool key is stored with another type");
        it->second.Push(eng::Ref<eng::Object>(obj));
    }
    template <class T>
    static void Set(std::string_view key, T* obj) { Set<T>(key, eng::Ref<T>(obj)); }

    // Drops every entry of both maps; the objects themselves are untouched.
    static void Clear();

    // Elements held (stale ones included), for diagnostics and tests.
    template <class T>
    static size_t Count() {
        auto it = PoolDictionary().find(std::type_index(typeid(T)));
        return it == PoolDictionary().end() ? 0 : it->second.size();
    }
    static size_t Count(std::string_view key);
    // Elements held by the fullest stack or queue (stale ones included): a
    // long run's pools must stop growing once every kind of object was made.
    static size_t LargestCount();

private:
    // A FIFO ring over a vector: after warm-up, storing and taking allocate nothing.
    struct Queue {
        explicit Queue(std::type_index t) : type(t) {}
        std::type_index type;
        std::vector<eng::Ref<eng::Object>> ring;
        size_t head = 0, count = 0;
        bool Empty() const { return count == 0; }
        void Push(eng::Ref<eng::Object> r);
        eng::Ref<eng::Object> Pop();
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using TypeMap = std::unordered_map<std::type_index, std::vector<eng::Ref<eng::Object>>>;
    using KeyMap = std::unordered_map<std::string, Queue, KeyHash, std::equal_to<>>;

    // Appends to a type's stack, first dropping stale handles when it is full.
    static void Push(std::vector<eng::Ref<eng::Object>>& stack, eng::Ref<eng::Object> r);
    static TypeMap& PoolDictionary();
    static KeyMap& PoolDictionaryStr();

    template <class T>
    static eng::Ref<T> Cast(const eng::Ref<eng::Object>& r) {
        eng::Object* o = r.get();
        if (!o) return {};
        assert(dynamic_cast<T*>(o) && "a pooled object has another type than its key");
        return eng::Ref<T>(static_cast<T*>(o));
    }
};

}  // namespace Kovalt::Utility
