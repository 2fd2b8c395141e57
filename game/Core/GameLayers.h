#pragma once
// The game's physics layers and the rules between them. The engine knows
// layers only by number; the game names its own and says which of them meet.
namespace Kovalt {

struct GameLayers {
    static constexpr int kGround = 1;      // floors, bridges, pads: what fighters stand on
    static constexpr int kPlayer = 2;      // the hero's body parts
    static constexpr int kEnemy = 3;       // the enemies' body parts
    static constexpr int kDeath = 4;       // a dead fighter's ragdoll
    static constexpr int kProjectile = 5;  // rockets, knives
    static constexpr int kItem = 6;        // crates and their pick-ups
    static constexpr int kBodyPart = 7;
    static constexpr int kLimb = 8;
    static constexpr int kCharacter = 11;  // the fighters' capsule movers

    // Names the layers (once; later calls do nothing).
    static void Name();
    // Names the layers and applies the dead-body rule: a dead body rests on
    // the scenery ("Default", "Ground") and on other dead bodies; the living,
    // their weapons, projectiles and items pass through it, so a corpse picks
    // up no item and trips no mover. The fighter and prop builders add the
    // rest (and there dead bodies stop meeting each other).
    static void Install();
};

}  // namespace Kovalt
