#pragma once
// AvoidNativeResolution: keeps the screen from dimming and, at most
// `totalChange` times per run of the game (whatever the number of scene
// loads), renders at `overideScale` of the screen's size and sets the frame
// rate target to `perfectFps`.
#include "engine/core/Component.h"

class AvoidNativeResolution : public eng::Component {
public:
    int totalChange = 1;
    float overideScale = 1;
    int perfectFps = 60;
    bool fullScreen = true;

    static inline int count = 0;  // times the resolution was set in this run

    // The resolution for a w x h screen at `scale`: each side multiplied in
    // single precision and cut toward zero.
    static int Scaled(float scale, int size) { return int(scale * float(size)); }

    int currentWidth() const { return currentWidth_; }
    int currentHeight() const { return currentHeight_; }

    void Awake() override;
    void Start() override;

private:
    int originWidth_ = 0, originHeight_ = 0;
    int currentWidth_ = 0, currentHeight_ = 0;
};
