#pragma once
// Toast: a short message card over everything else, near the top of the
// screen (a reminder that came due, a notice). It stays for a few seconds of
// real time, then fades; a new one waits behind the one on show. An engine
// System, so it lives across scene loads; it draws into the 2D layer in
// EndFrame.
//
//     world.AddSystem(std::make_unique<eng::ToastSystem>())->Show("Title", "Line of text");
#include <deque>
#include <string>

#include "engine/core/World.h"

namespace eng {

class ToastSystem : public System {
public:
    static constexpr float kShowSeconds = 5;
    static constexpr float kFadeSeconds = 0.4f;

    void Show(std::string title, std::string text, float seconds = kShowSeconds);
    bool Showing() const { return !queue_.empty(); }
    const std::string& title() const;  // of the toast on show ("" when none)
    const std::string& text() const;

    void EndFrame(World& world) override;

private:
    struct Entry {
        std::string title, text;
        float seconds = kShowSeconds, age = 0;
    };
    std::deque<Entry> queue_;
};

}  // namespace eng
