#pragma once
// The page's view of a run (window.tarnvale.state() in web/page/tarnvale-page.js):
// the runner reports each frame here; the page reads tv_page_state().
namespace tv {

class LevelReport;

// After every frame: the finished levels so far and the frame count.
void PageAfterFrame(const LevelReport& report, int frame);

}  // namespace tv
