#pragma once
// A small scene that shows what the renderer does: a checkered floor, a hero
// capsule, a few lit boxes and pillars with fog and shadows, a fighter
// of bone-attached primitives with an afterimage ghost, a few billboards and
// the frame-time overlay. The app shows it until the game scenes exist.
namespace eng {

class World;

void BuildSampleScene(World& world);

}  // namespace eng
