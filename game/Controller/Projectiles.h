#pragma once
// The shots of the ranged enemies. Both fly at a constant speed from the
// shooter's fire point, turning at most turnSpeed degrees per physics step
// toward their aim point on the ground, while a flat warning marker grows at
// that point.
//
// RocketController: explodes at its first contact of any kind; the blast
// hurts the first character found within `radius` (one at most).
// KnifeController: hurts the character it touches, or sticks where it hits
// the scenery and stays there, inert.
//
// Both are pooled by type; their markers under "rocket_area" / "knife_area".
// DamageDetector::FireRocket / ThrowKnife launch them.
#include <cstdint>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace eng {
class Collider;
class ParticleEmitter;
class Rigidbody;
}

namespace eng {
struct Template;
class World;
}
namespace Kovalt {
class AssetManager;
}

namespace Kovalt::Controller {

class RocketController : public eng::Component {
public:
    static constexpr const char* kAreaKey = "rocket_area";

    float radius = 5;                 // blast radius
    uint32_t layers = 0;              // layers the blast searches
    eng::Ref<eng::Rigidbody> RocketRgb;  // without it the rocket does not fly
    eng::Ref<eng::GameObject> trail;     // flame trail, shown in flight
    float turnSpeed = 1;              // most degrees turned per physics step
    float rocketFlySpeed = 10;        // units per second
    eng::Vec3 targetPosition{0};      // aim point
    int damage = 0;

    // The warning marker this rocket shows (null before its first activation).
    eng::GameObject* areaNotify() const { return areaNotify_.get(); }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(eng::Collider* other) override;

private:
    void TakeDamage();
    eng::Ref<eng::GameObject> rocketLocalTrans;
    eng::Ref<eng::GameObject> areaNotify_;
    std::vector<eng::Collider*> hits_;
};

class KnifeController : public eng::Component {
public:
    static constexpr const char* kAreaKey = "knife_area";

    eng::Ref<eng::Rigidbody> RocketRgb;
    eng::Ref<eng::ParticleEmitter> trail;  // the streak behind the knife
    eng::Ref<eng::GameObject> blade;       // the drawn knife; set into the surface it sticks in
    float turnSpeed = 1;
    float rocketFlySpeed = 10;
    eng::Vec3 targetPosition{0};
    int damage = 0;

    eng::GameObject* areaNotify() const { return areaNotify_.get(); }
    // Stuck in the scenery and inert.
    bool stopped() const { return stop; }

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void FixedUpdate() override;
    void OnTriggerEnter(eng::Collider* other) override;

private:
    void OffArea();
    eng::Ref<eng::GameObject> rocketLocalTrans;
    eng::Ref<eng::GameObject> areaNotify_;
    bool stop = false;
};

// A shot or marker template of the level's asset catalogue (DataManager's),
// or the built-in one when the catalogue has none.
const eng::Template& ShotAsset(eng::Template Kovalt::AssetManager::*field);

// Builds shots of a ranged weapon (4 rockets, 5 knives) and their markers
// ahead and pools them, so that a throw in the thick of a fight takes a ready
// object instead of building one. A knife stuck in the scenery stays there, so
// knives are used up: each thrower that appears brings `perThrower` more, up
// to `most` waiting in the pool. Rockets come back after every blast, so a
// rocketeer brings half as many. Other weapons reserve nothing.
// Returns how many shots it built.
int ReserveShots(eng::World& world, int weaponId, int perThrower, int most);

// One step of a shot's flight: the velocity along the current heading and
// the body turned toward the aim point by at most turnSpeed degrees.
void FlyToward(eng::Rigidbody& body, const eng::Vec3& target, float speed, float turnSpeed);

}  // namespace Kovalt::Controller
