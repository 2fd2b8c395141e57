#pragma once
// Display: the device's screen and the application's frame settings.
//
//   Width(), Height()      the screen in pixels (on desktop: the window's drawable)
//   Dpi()                  its density
//   SetSleepTimeout(t)     kNeverSleep keeps the screen from dimming; kSystemSetting gives it back
//   SetResolution(w, h, fullScreen, refresh)
//                          render at w x h: below the screen's size the 3D
//                          scene is drawn into a smaller target and scaled up,
//                          the 2D layer stays at full size (RenderScale())
//   SetTargetFrameRate(n)  the frame rate the loop holds
//
// WindowDisplay serves a desktop window; FixedDisplay is a screen of a given
// size for headless runs and tests, which remembers what it was told.
#include <string>

namespace eng {

class Window;

class Display {
public:
    static constexpr int kNeverSleep = -1;
    static constexpr int kSystemSetting = -2;

    virtual ~Display() = default;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual float Dpi() const = 0;

    virtual void SetSleepTimeout(int timeout) { sleepTimeout_ = timeout; }
    int SleepTimeout() const { return sleepTimeout_; }

    // The resolution last set (0 x 0 until then). The render scale follows
    // from it: the smaller of the two ratios to the screen, in (0, 1].
    virtual void SetResolution(int width, int height, bool fullScreen, int preferredRefreshRate);
    int ResolutionWidth() const { return resWidth_; }
    int ResolutionHeight() const { return resHeight_; }
    bool FullScreen() const { return fullScreen_; }
    int PreferredRefreshRate() const { return refreshRate_; }
    float RenderScale() const { return renderScale_; }

    void SetTargetFrameRate(int fps) { targetFrameRate_ = fps; }
    // Frames per second the loop holds; 0 or less: as fast as it can.
    int TargetFrameRate() const { return targetFrameRate_; }

    // The display of the running game (a 1080 x 1920 FixedDisplay until the
    // app installs its own).
    static Display& Main();
    static void SetMain(Display* display);  // not owned; null restores the default

protected:
    int sleepTimeout_ = kSystemSetting;
    int resWidth_ = 0, resHeight_ = 0;
    bool fullScreen_ = false;
    int refreshRate_ = 0;
    float renderScale_ = 1;
    int targetFrameRate_ = 60;
};

class FixedDisplay final : public Display {
public:
    FixedDisplay(int width = 1080, int height = 1920, float dpi = 96) : width_(width), height_(height), dpi_(dpi) {}
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    float Dpi() const override { return dpi_; }

private:
    int width_, height_;
    float dpi_;
};

// The desktop window as the screen. Keeping the screen awake is SDL's screen
// saver switch. The window stays a window whatever fullScreen says: on a
// desktop the player chooses that (the flag is kept for those who ask).
class WindowDisplay final : public Display {
public:
    explicit WindowDisplay(const Window& window) : window_(window) {}
    int Width() const override;
    int Height() const override;
    float Dpi() const override;
    void SetSleepTimeout(int timeout) override;

private:
    const Window& window_;
};

}  // namespace eng
