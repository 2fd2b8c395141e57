#pragma once
#include "engine/core/Component.h"

namespace eng {
class Collider;
}

namespace Kovalt::Controller {

class DamageDetector;

// A limb volume of a character: books the foreign limbs inside it.
class TriggerDetector : public eng::Component {
public:
    DamageDetector* damageDetector() const { return damageDetector_; }
    void SetDamageDetector(DamageDetector* d);
    eng::Collider* partCollider() const { return partCollider_; }

    void Awake() override;
    void OnTriggerEnter(eng::Collider* other) override;
    void OnTriggerExit(eng::Collider* other) override;

private:
    void ReserveContacts();
    DamageDetector* damageDetector_ = nullptr;
    eng::Collider* partCollider_ = nullptr;
};

}  // namespace Kovalt::Controller
