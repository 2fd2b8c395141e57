#pragma once
// DailyPopup: the six-day reward cycle. Each day's coins are claimed with a
// button, or tripled after a rewarded video. The day and whether it was
// claimed live in the profile; the day moves on when the game is started on
// another day (TimeManager at start-up).
#include <array>
#include <vector>

#include "engine/core/Object.h"
#include "game/UI/BasePopup.h"

namespace Kovalt::UI {

class DailyPopup : public BasePopup {
public:
    // The faces of one day's tile.
    struct DailyComponent {
        eng::Ref<eng::GameObject> lastDay;    // the claimed marker
        eng::Ref<eng::GameObject> nextDay;    // the face of a day still to come
        eng::Ref<eng::GameObject> highlight;  // the frame of today
    };

    std::vector<DailyComponent> days;  // in day order
    std::array<int, 6> rewards{500, 750, 1000, 1250, 1500, 2000};
    // Shown while today's reward is still to take, and the note shown once it
    // is taken (layout: the claim buttons give way to "come back tomorrow").
    eng::Ref<eng::GameObject> claimButtons;
    eng::Ref<eng::GameObject> claimedNote;

    void OnShow() override;
    void OnClick_Claim();
    void OnClick_x3();

    void LoadDays();
    // Pays `reward`, marks today claimed and stores the claim time.
    void Claim(int reward);

private:
    // Today's reward (the profile's day, clamped to the table).
    int TodayReward() const;
};

}  // namespace Kovalt::UI
