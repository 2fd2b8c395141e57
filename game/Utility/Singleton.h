#pragma once
// Singleton<T>: the base of the managers that live for the whole run and
// survive every reload of the game scene (DataManager, TimeManager, ...).
// The first copy to wake registers itself, is kept across scene loads and
// gets OnAwake(); every later copy (the one each reload brings) destroys its
// whole object before any of its set-up runs.
//
//     class TimeManager : public Kovalt::Singleton<TimeManager> {
//     public:
//         void OnAwake() override;   // set-up, once per run
//     };
//     TimeManager* tm = TimeManager::Instance();   // null before it wakes
#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace Kovalt {

template <class T>
class Singleton : public eng::Component {
public:
    // The registered instance, or null. Never creates, searches or waits; a
    // destroyed instance reads as null.
    static T* Instance() { return _instance.get(); }

    // Called once, right after registration, on the copy that won.
    virtual void OnAwake() {}

protected:
    // Registration; managers put their set-up in OnAwake.
    void Awake() final {
        T* self = static_cast<T*>(this);
        if (!_instance) {
            _instance = self;
            world().DontDestroyOnLoad(gameObject());
            OnAwake();
        } else if (_instance.get() != self) {
            world().Destroy(gameObject());
        }
    }

private:
    // One slot per concrete T.
    static inline eng::Ref<T> _instance;
};

}  // namespace Kovalt
