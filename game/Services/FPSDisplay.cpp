#include "game/Services/FPSDisplay.h"

#include <cmath>
#include <cstdio>

#include "engine/core/FrameTimer.h"
#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/platform/Display.h"
#include "engine/platform/Input.h"
#include "engine/render/Canvas2D.h"

namespace {
// Halves go away from zero, as number formats with "0.0" do (printf would
// take 401.25 to the even 401.2).
double RoundTo(double v, double step) { return std::copysign(std::floor(std::fabs(v) / step + 0.5), v) * step; }
}  // namespace

int FPSDisplay::FormatText(char* out, size_t size, float deltaTime, float dpi) {
    const float ms = deltaTime * 1000.0f, fps = 1.0f / deltaTime;
    return std::snprintf(out, size, "%.1f ms (%.0f fps) - %.1f dpi", RoundTo(ms, 0.1), RoundTo(fps, 1),
                         RoundTo(dpi, 0.1));
}

void FPSDisplay::Awake() {
    label_ = gameObject()->GetComponent<eng::ImmediateLabel>();
    if (!label_) label_ = gameObject()->AddComponent<eng::ImmediateLabel>();
    label_->text.reserve(64);
}

void FPSDisplay::Update() {
    if (eng::Input::GetKeyDown(eng::Key::F3)) shown = !shown;
    // The loop's measured frame (start to start); the world's unscaled step
    // where no loop measures (tests, tools).
    const double measured = eng::FrameTimer::Main().lastFrame();
    const float frame = measured > 0 ? float(measured) : eng::Time::UnscaledDeltaTime();
    deltaTime_ += (frame - deltaTime_) * 0.1f;
}

void FPSDisplay::LateUpdate() {
    if (!label_) return;
    if (!shown) {
        label_->text.clear();
        return;
    }
    const eng::Display& d = eng::Display::Main();
    // The game's screen is the letterboxed 9:16 view of the window.
    const eng::Canvas2D* canvas = eng::Canvas2D::Main();
    const bool view = canvas && canvas->view().width > 0 && canvas->view().height > 0;
    int w = view ? int(canvas->view().width) : d.Width();
    int h = view ? int(canvas->view().height) : d.Height();
    if (w <= 0 || h <= 0) {
        w = int(eng::Canvas2D::kReferenceWidth);
        h = int(eng::Canvas2D::kReferenceHeight);
    }
    // Pixels to canvas units: the canvas is 1080 units across the view.
    const float unit = eng::Canvas2D::kReferenceWidth / float(w);
    const eng::Rect box = LabelRect(w, h);
    label_->rect = eng::Rect{box.x * unit, box.y * unit, box.width * unit, box.height * unit};
    label_->fontSize = float(FontSize(w)) * unit;
    label_->color = eng::Color(1, 0, 0, 1);
    label_->alignment = eng::TextAlign::UpperLeft;
    char buf[96];
    FormatText(buf, sizeof buf, deltaTime_, d.Dpi());
    label_->SetText("%s", buf);
}
