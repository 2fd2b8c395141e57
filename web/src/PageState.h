#pragma once
// The page's view of a run (window.tarnvale.state() in web/page/tarnvale-page.js):
// the runner reports each frame here; the page reads tv_page_state().
namespace eng {
class World;
}

namespace tv {

class LevelReport;

// After every frame: the finished levels so far, the frame count, and where
// the world's picture went in the canvas.
void PageAfterFrame(const LevelReport& report, const eng::World& world, int frame);

}  // namespace tv
