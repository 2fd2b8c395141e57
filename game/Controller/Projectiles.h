#pragma once
// The shots of the ranged enemies (Projectile, RocketController,
// KnifeController) and what launching them needs: their templates, the
// reserve built ahead, one step of flight. Both kinds are pooled by type;
// their markers under "rocket_area" / "knife_area".
#include "engine/core/MathUtil.h"
#include "game/Controller/KnifeController.h"
#include "game/Controller/Projectile.h"
#include "game/Controller/RocketController.h"

namespace eng {
class Rigidbody;
struct Template;
class World;
}
namespace Kovalt {
class AssetManager;
}

namespace Kovalt::Controller {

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
