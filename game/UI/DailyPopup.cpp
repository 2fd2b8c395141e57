/*
 * Draws the reward tiles from the profile and pays out the day's coins. Both buttons end in Claim,
 * which stores the payment and the claimed mark together and then calls LoadDays, so the tiles and
 * buttons follow the profile. The video button gets there only through the ad callback.
 */
#include "game/UI/DailyPopup.h"

#include "engine/core/GameObject.h"
#include "engine/platform/Prefs.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GuiManager.h"
#include "game/Manager/TimeManager.h"
#include "game/Services/AdsController.h"
#include "game/UI/MainScreen.h"

namespace Kovalt::UI {

using Manager::DataManager;
using Manager::GuiManager;
using Manager::TimeManager;

namespace {
void Show(const eng::Ref<eng::GameObject>& go, bool on) {
    // SetActive is called only on a change, and unset references are skipped.
    if (eng::GameObject* g = go.get(); g && g->activeSelf() != on) g->SetActive(on);
}
}  // namespace

void DailyPopup::OnShow() { LoadDays(); }

void DailyPopup::LoadDays() {
    const DataManager* dm = DataManager::Instance();
    if (!dm) return;
    const int d = dm->userData.currentDaily;
    const bool claimed = dm->userData.dailyClaimed;
    for (size_t i = 0; i < days.size(); ++i) {
        const int day = int(i);
        const DailyComponent& c = days[i];
        Show(c.highlight, day == d);
        // With currentDaily 2 and today unclaimed, tiles 0 and 1 show the marker; once today is
        // claimed, tile 2 shows it too.
        Show(c.lastDay, day < d || (day == d && claimed));
        Show(c.nextDay, day > d);
    }
    Show(claimButtons, !claimed);
    Show(claimedNote, claimed);
}

int DailyPopup::TodayReward() const {
    const DataManager* dm = DataManager::Instance();
    int d = dm ? dm->userData.currentDaily : 0;
    if (d < 0) d = 0;
    // Six rewards give a last index of 5, so day 7 pays rewards[5], 2000.
    if (d >= int(rewards.size())) d = int(rewards.size()) - 1;
    return rewards[size_t(d)];
}

void DailyPopup::OnClick_Claim() { Claim(TodayReward()); }

void DailyPopup::OnClick_x3() {
    // The popup may be gone when the video ends, so the callback checks a Ref instead of keeping
    // this.
    eng::Ref<DailyPopup> self(this);
    if (auto* ads = Services::AdsController::Instance())
        ads->ShowRewardedVideo([self] {
            // The day is read now, when the reward arrives.
            if (DailyPopup* p = self.get()) p->Claim(3 * p->TodayReward());
        });
}

void DailyPopup::Claim(int reward) {
    DataManager* dm = DataManager::Instance();
    if (!dm) return;
    {
        eng::Prefs::Transaction claim;  // the coins with the day marked as claimed
        dm->AddCoin(reward);
        dm->ClaimDaily();
        if (auto* tm = TimeManager::Instance(); tm && tm->daily) tm->daily->SetLastClaimed();
        else TimeManager::Daily{}.SetLastClaimed();
    }
    if (auto* g = GuiManager::Instance())
        if (MainScreen* m = g->mainScreen.get()) m->CheckUpgradeState();
    LoadDays();
}

}  // namespace Kovalt::UI
