#pragma once
// KnifeController: a knife hurts the character it touches, or sticks where
// it hits the scenery and stays there, inert.
#include "game/Controller/Projectile.h"

namespace eng {
class Collider;
class ParticleEmitter;
}

namespace Kovalt::Controller {

class KnifeController : public Projectile {
public:
    static constexpr const char* kAreaKey = "knife_area";

    KnifeController();

    eng::Ref<eng::ParticleEmitter> trail;  // the streak behind the knife
    eng::Ref<eng::GameObject> blade;       // the drawn knife; set into the surface it sticks in

    // Stuck in the scenery and inert.
    bool stopped() const { return stop; }

    void OnDisable() override;
    void OnTriggerEnter(eng::Collider* other) override;

private:
    bool Flying() const override { return !stop; }
    void ShowTrail() override;
    void OffArea();
    bool stop = false;
};

}  // namespace Kovalt::Controller
