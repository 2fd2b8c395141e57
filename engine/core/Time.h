#pragma once
// Time: the frame's clocks, set by the World each frame.
namespace eng {

class Time {
public:
    // Scaled frame time; inside FixedUpdate and physics callbacks it is the fixed step.
    static float DeltaTime() { return inFixed_ ? fixedDelta_ : delta_; }
    static float UnscaledDeltaTime() { return unscaledDelta_; }
    static float FixedDeltaTime() { return fixedDelta_; }
    static float TimeScale() { return scale_; }
    static void SetTimeScale(float s) { scale_ = s < 0 ? 0 : s; }
    static double Now() { return time_; }
    static double UnscaledNow() { return unscaledTime_; }
    static long FrameCount() { return frames_; }
    static bool InFixedStep() { return inFixed_; }
    // Back to the start-of-run state (new worlds and tests).
    static void Reset() {
        delta_ = unscaledDelta_ = 0;
        scale_ = 1;
        time_ = unscaledTime_ = 0;
        frames_ = 0;
        inFixed_ = false;
    }

private:
    static inline float delta_ = 0;
    static inline float unscaledDelta_ = 0;
    static inline float fixedDelta_ = 0.02f;
    static inline float scale_ = 1;
    static inline double time_ = 0;
    static inline double unscaledTime_ = 0;
    static inline long frames_ = 0;
    static inline bool inFixed_ = false;
    friend class World;
};

}  // namespace eng
