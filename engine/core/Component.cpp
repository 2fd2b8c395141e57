/*
 * Reaches the transform, world and routines through the owning object, so owner_ must be set
 * before these calls, and runs the change between enabled and disabled.
 */
#include "engine/core/Component.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace eng {

Component::~Component() = default;

Transform& Component::transform() const { return owner_->transform(); }
World& Component::world() const { return owner_->world(); }

bool Component::isActiveAndEnabled() const { return enabled_ && owner_->activeInHierarchy(); }

void Component::SetEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    if (!owner_->activeInHierarchy()) return;
    if (e) {
        owner_->world().WakeComponent(this);
    } else if (enableCalled_) {
        enableCalled_ = false;
        owner_->world().LeavePasses(this);
        OnDisable();
    }
}

RoutineId Component::StartRoutine(Routine r) { return owner_->world().StartRoutine(this, std::move(r)); }
void Component::StopRoutine(RoutineId id) { owner_->world().StopRoutine(id); }
void Component::StopAllRoutines() { owner_->world().StopRoutines(this); }

}  // namespace eng
