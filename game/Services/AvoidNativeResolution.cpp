/*
 * Disables screen sleep in each Awake and applies the scaled resolution in Start until the static
 * count, shared by all instances, reaches totalChange.
 */
#include "game/Services/AvoidNativeResolution.h"

#include "engine/platform/Display.h"

void AvoidNativeResolution::Awake() { eng::Display::Main().SetSleepTimeout(eng::Display::kNeverSleep); }

void AvoidNativeResolution::Start() {
    if (count >= totalChange) return;
    eng::Display& display = eng::Display::Main();
    originWidth_ = display.Width();
    originHeight_ = display.Height();
    // At a scale of 0.75, a 1080 x 1920 screen becomes 810 x 1440.
    currentWidth_ = Scaled(overideScale, originWidth_);
    currentHeight_ = Scaled(overideScale, originHeight_);
    display.SetResolution(currentWidth_, currentHeight_, fullScreen, perfectFps);
    display.SetTargetFrameRate(perfectFps);
    ++count;
}
