#pragma once
// RocketController: a rocket explodes at its first contact of any kind; the
// blast hurts the first character found within `radius` (one at most).
#include <cstdint>
#include <vector>

#include "game/Controller/Projectile.h"

namespace eng {
class Collider;
}

namespace Kovalt::Controller {

class RocketController : public Projectile {
public:
    static constexpr const char* kAreaKey = "rocket_area";

    RocketController();

    float radius = 5;                  // blast radius
    uint32_t layers = 0;               // layers the blast searches
    eng::Ref<eng::GameObject> trail;   // flame trail, shown in flight

    void OnDisable() override;
    void OnTriggerEnter(eng::Collider* other) override;

private:
    void ShowTrail() override;
    void TakeDamage();
    static constexpr size_t kHitRoom = 64;
    std::vector<eng::Collider*> hits_;
};

}  // namespace Kovalt::Controller
