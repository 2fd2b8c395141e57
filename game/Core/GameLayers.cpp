/*
 * Gives the physics layers their names and sets which of them a dead body ignores, with Install as
 * the entry point that does both.
 */
#include "game/Core/GameLayers.h"

#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"

namespace Kovalt {

void GameLayers::Name() {
    static bool named = false;
    if (named) return;
    named = true;
    eng::Layers::SetName(kGround, "Ground");
    eng::Layers::SetName(kPlayer, "Player");
    eng::Layers::SetName(kEnemy, "Enemy");
    eng::Layers::SetName(kDeath, "Death");
    eng::Layers::SetName(kProjectile, "Projectile");
    eng::Layers::SetName(kItem, "Item");
    eng::Layers::SetName(kBodyPart, "BodyPart");
    eng::Layers::SetName(kLimb, "Limb");
    eng::Layers::SetName(kCharacter, "Character");
}

void GameLayers::Install() {
    Name();
    // The flag is written for all layers, true or false, so earlier settings of the kDeath pairs
    // are overwritten: kPlayer gets true, kGround false.
    for (int l = 0; l < eng::Layers::kCount; ++l)
        eng::Physics::IgnoreLayerCollision(kDeath, l, l != eng::Layers::kDefault && l != kGround && l != kDeath);
}

}  // namespace Kovalt
