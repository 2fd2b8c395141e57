#pragma once
// Props: the combat props of a level, built in code: breakable crates with
// their items, the rocket and the knife with their warning markers, and the
// floating health bar of a fighter.
//
//     // a crate spot of a section (the crate stands on the floor at localPosition)
//     Kovalt::Content::BuildCrate(world, &section->transform(), {4, 0, 9});
//
// Layers: crates and items sit on "Item", which only the hero's body parts
// meet (so only the hero breaks crates and takes items); the crate's broken
// pieces on "Death" (they rest on the scenery and bother no fighter);
// projectiles on "Projectile", which meets the scenery and the hero's body
// parts, never a capsule, an enemy or another prop.
#include "engine/core/MathUtil.h"
#include "engine/core/World.h"

namespace eng {
class GameObject;
}
namespace Kovalt {
class AssetManager;
}

namespace Kovalt::Content {

// Sets the collision matrix the props rely on (idempotent).
void SetupPropLayers();

// A breakable crate standing at `localPosition` under `parent` (null: the
// scene root): the intact crate with its solid collider and trigger volume,
// the hidden broken pieces and the four hidden items (attack, shield,
// health, coin). Returns the crate's root.
eng::GameObject* BuildCrate(eng::World& world, eng::GameObject* parent, const eng::Vec3& localPosition);

// The shots and their warning markers (built inactive):
//  rocket           a rocket with a flame trail; its blast (radius 5) reaches the hero's body parts
//  knife            a knife with a streak
//  rocketAreaNotify the red disc a rocket's aim point shows (grown to 5 across)
//  knifeAreaNotify  the amber disc of a knife (2.5 across)
// A shot reaches 0.55 units around its centre, so one aimed at 0.51 above
// a floor at height 0 touches the floor at its aim point; a marker draws
// its disc on that floor.
// `blastRadius`: how far from its burst a rocket hurts.
eng::Template RocketTemplate(float blastRadius = 5);
eng::Template KnifeTemplate();
eng::Template RocketAreaTemplate();
eng::Template KnifeAreaTemplate();
// The floating health bar above a character, `height` above its feet: a
// dark panel with the ghost and main fills and a shield strip above them.
// The hero's main fill is green, an enemy's red; a boss's bar is wider.
enum class BarStyle { Hero, Enemy, Boss };
eng::GameObject* AttachHealthBar(eng::World& world, eng::GameObject& character, float height, BarStyle style);

// Puts the four templates into an asset catalogue.
void AddPropTemplates(Kovalt::AssetManager& assets);
// A catalogue holding only those four.
const Kovalt::AssetManager& PropAssets();

}  // namespace Kovalt::Content
