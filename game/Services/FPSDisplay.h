#pragma once
// FPSDisplay: the frame-time overlay in the top-left corner, in red:
// "16.7 ms (60 fps) - 96.0 dpi". The frame time (FrameTimer's, start to start
// of the loop's frames) is smoothed (each frame moves
// a tenth of the way to the latest one), so the first frames read high until
// it settles. F3 shows and hides it for the rest of the run; the app's --fps
// shows it from the start. It sits inside the band the screens keep clear at
// the top edge, so it never covers the HUD.
#include <cstddef>

#include "engine/core/Component.h"
#include "engine/render/Canvas2D.h"


class FPSDisplay : public eng::Component {
public:
    static inline bool shown = false;  // for the whole run, across scene loads

    float deltaTime() const { return deltaTime_; }

    // The label's text for a smoothed frame time in seconds and a density.
    static int FormatText(char* out, size_t size, float deltaTime, float dpi);
    // Font size in pixels on a screen `width` pixels wide.
    static int FontSize(int width) { return width * 2 / 50; }
    // The label's box in pixels on a `width` x `height` screen: the full
    // width, a fiftieth of the height, at the top-left corner.
    static eng::Rect LabelRect(int width, int height) { return {0, 0, float(width), float(height * 2 / 100)}; }

    void Awake() override;
    void Update() override;
    void LateUpdate() override;

private:
    float deltaTime_ = 0;
    eng::ImmediateLabel* label_ = nullptr;
};
