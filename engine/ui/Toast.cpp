/*
 * Keeps messages in a first-in, first-out queue and draws the front one as a card whose opacity
 * follows its age. Show only appends; EndFrame ages the front entry, drops it once its time is up
 * and otherwise draws it. Entries further back do not age, so each gets its full time.
 */
#include "engine/ui/Toast.h"

#include <algorithm>

#include "engine/core/Time.h"
#include "engine/render/Canvas2D.h"

namespace eng {

namespace {
// title() and text() return references, so the empty answer needs a string that outlives the call.
const std::string kNone;
}

void ToastSystem::Show(std::string title, std::string text, float seconds) {
    queue_.push_back({std::move(title), std::move(text), std::max(seconds, kFadeSeconds), 0});
}

const std::string& ToastSystem::title() const { return queue_.empty() ? kNone : queue_.front().title; }
const std::string& ToastSystem::text() const { return queue_.empty() ? kNone : queue_.front().text; }

void ToastSystem::EndFrame(World&) {
    if (queue_.empty()) return;
    Entry& e = queue_.front();
    e.age += Time::UnscaledDeltaTime();
    if (e.age >= e.seconds) {
        queue_.pop_front();
        return;
    }
    // The age has already advanced, so a toast runs out even while there is no canvas to draw on.
    Canvas2D* c = Canvas2D::Main();
    if (!c) return;
    // Fade in and out over kFadeSeconds.
    const float a = std::clamp(std::min(e.age, e.seconds - e.age) / kFadeSeconds, 0.0f, 1.0f);
    constexpr float x = 90, y = 96, w = Canvas2D::kReferenceWidth - 2 * x, h = 190;
    c->DrawRect({x, y + 6, w, h}, Color(0.05f, 0.08f, 0.14f, 0.6f * a));        // drop shadow
    c->DrawRect({x, y, w, h}, Color(0.118f, 0.165f, 0.267f, 0.95f * a));        // navy card
    c->DrawRect({x, y, 16, h}, Color(0.965f, 0.725f, 0.231f, a));              // gold edge
    c->DrawText(e.title, {x + 50, y + 30}, 52, Color(0.965f, 0.725f, 0.231f, a));
    c->DrawText(e.text, {x + 50, y + 108}, 40, Color(0.961f, 0.945f, 0.91f, a));
}

}  // namespace eng
