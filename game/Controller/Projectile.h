#pragma once
// Projectile: a ranged enemy's shot with a warning marker. It flies at a
// constant speed from the shooter's fire point, turning at most turnSpeed
// degrees per physics step toward its aim point on the ground, while a flat
// marker grows at that point. Shots are pooled by type and their markers under
// the shot's area key; DamageDetector::FireRocket / ThrowKnife launch them.
// RocketController and KnifeController say what a contact does.
#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"

namespace eng {
class Rigidbody;
}
namespace Kovalt {
class AssetManager;
}

namespace Kovalt::Controller {

class DamageDetector;

class Projectile : public eng::Component {
public:
    eng::Ref<eng::Rigidbody> RocketRgb;  // without it the shot does not fly
    float turnSpeed = 1;                 // most degrees turned per physics step
    float rocketFlySpeed = 10;           // units per second
    eng::Vec3 targetPosition{0};         // aim point
    int damage = 0;

    // The warning marker this shot shows (null before its first activation
    // and once it has let go of it).
    eng::GameObject* areaNotify() const { return areaNotify_.get(); }

    void Start() override;
    void OnEnable() override;
    void FixedUpdate() override;

protected:
    // `areaKey` names the markers' pool; `marker` is their template in the
    // asset catalogue; `markerSize` the marker's grown width.
    Projectile(const char* areaKey, eng::Template AssetManager::*marker, float markerSize)
        : areaKey_(areaKey), marker_(marker), markerSize_(markerSize) {}

    // Still flying (a stuck knife is not).
    virtual bool Flying() const { return true; }
    // Shows the trail while the shot flies.
    virtual void ShowTrail() = 0;

    // The shot lets go of its marker: the marker shrinks to nothing over
    // `seconds` (at once when 0) and then goes back to the pool, unless it was
    // hidden meanwhile. A marker never shown goes back at once. Letting go at
    // once means a shot reused within the shrink takes a marker of its own.
    void ReturnMarker(float seconds);
    // Hurts `victim`, pushed away from the shot and up by a random 0.5 to 1.
    void Hurt(DamageDetector& victim);

private:
    const char* areaKey_;
    eng::Template AssetManager::*marker_;
    float markerSize_;
    eng::Ref<eng::GameObject> rocketLocalTrans;
    eng::Ref<eng::GameObject> areaNotify_;
};

}  // namespace Kovalt::Controller
