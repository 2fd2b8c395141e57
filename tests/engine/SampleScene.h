#pragma once
// A small scene that shows what the renderer does: a checkered floor, a hero
// capsule, a few lit boxes and pillars with fog and shadows, a fighter
// of bone-attached primitives with an afterimage ghost, a few billboards and
// the frame-time overlay. The render smoke test draws it, so every kind of
// piece the renderer knows goes through the real GL path in one frame.
namespace eng {

class World;

void BuildSampleScene(World& world);

}  // namespace eng
