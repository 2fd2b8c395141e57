/*
 * Browses the heroes through one index, characterIndex_, from which the dots, arrows, labels and
 * buttons are all worked out. Opening the screen sets the index to the current hero and lays
 * everything out; a step moves the index, the highlight and the hero on stage together, then
 * refreshes the rest. Selecting, buying and paying with videos change DataManager first and then
 * call LoadCharacterData, which reads the result back, so a change to the data shows only after
 * that call. SlideByTransform stands apart: it turns an animated local position into an offset of
 * a rectangle.
 */
#include "game/UI/SkinScreen.h"

#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorController.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Prefs.h"
#include "engine/core/Log.h"
#include "engine/platform/Paths.h"
#include "engine/ui/RectTransform.h"
#include "game/Controller/MapManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/GuiManager.h"
#include "game/Services/AdsController.h"
#include "game/UI/Popups.h"

namespace Kovalt::UI {

using Manager::DataManager;
using Manager::GameplayManager;
using Manager::GuiManager;

namespace {

// Calls SetActive only when the object's own flag differs, so a refresh that changes nothing
// leaves the button alone. A null button is skipped.
void Show(const eng::Ref<eng::Button>& b, bool on) {
    if (eng::Button* x = b.get(); x && x->gameObject()->activeSelf() != on) x->gameObject()->SetActive(on);
}

void PutHeroOnStage(int id) {
    if (auto* map = Controller::MapManager::Instance()) map->SpawnPlayer(id);
}

}  // namespace

// The templates take precedence over the records: with 5 templates and 7 heroesData entries the
// last index that can be reached is 4. Without a DataManager the count is 0, and Move then refuses
// every step.
int SkinScreen::HeroCount() {
    const DataManager* dm = DataManager::Instance();
    if (!dm) return 0;
    if (dm->assetManager && !dm->assetManager->playerCharacters.empty())
        return int(dm->assetManager->playerCharacters.size());
    return int(dm->heroesData.size());
}

std::shared_ptr<const eng::AnimatorController> SkinScreen::PanelController() {
    // The initialiser runs once, so a failed load stays null and is not tried again. The clips are
    // loaded first because LoadFile is handed the library.
    static const std::shared_ptr<const eng::AnimatorController> controller = [] {
        static eng::ClipLibrary clips;
        std::vector<std::string> errors;
        const std::string dir = eng::ContentDir() + "/ui";
        clips.LoadDirectory(dir + "/clips", errors);
        for (const std::string& e : errors) eng::Log::Error("%s", e.c_str());
        std::string err;
        auto c = eng::AnimatorController::LoadFile(dir + "/skin_panel.json", clips, err);
        if (!c) eng::Log::Error("%s", err.c_str());
        return c;
    }();
    return controller;
}

void SkinScreen::OnEnable() {
    if (auto* gm = GameplayManager::Instance()) gm->OnSkinMenu = true;
    const DataManager* dm = DataManager::Instance();
    // The index must be set before the three refreshes, which all read it. No hero is put on stage
    // here; Move and OnClick_Back do that.
    characterIndex_ = dm ? dm->userData.currentCharacterId : 0;
    CheckButtonState();
    CheckCharacterPoints();
    LoadCharacterData();
}

void SkinScreen::OnDisable() {
    if (auto* gm = GameplayManager::Instance()) gm->OnSkinMenu = false;
}

void SkinScreen::CheckButtonState() {
    if (eng::Button* b = preBtn.get()) b->interactable = characterIndex_ > 0;
    // With 5 heroes, index 3 gives 4 < 5 and the arrow works; index 4 gives 5 < 5 and it does not.
    if (eng::Button* b = nextBtn.get()) b->interactable = characterIndex_ + 1 < HeroCount();
}

void SkinScreen::ShowDot(int index, bool on) {
    // An index without a dot, a null dot or a dot without a child is ignored, so there may be
    // fewer dots than heroes.
    if (index < 0 || size_t(index) >= characterPoints.size()) return;
    eng::GameObject* dot = characterPoints[size_t(index)].get();
    if (!dot || dot->transform().childCount() == 0) return;
    dot->transform().GetChild(0)->gameObject()->SetActive(on);
}

void SkinScreen::CheckCharacterPoints() {
    const int n = HeroCount();
    for (size_t i = 0; i < characterPoints.size(); ++i) {
        eng::GameObject* dot = characterPoints[i].get();
        if (!dot) continue;
        dot->SetActive(int(i) < n);
        // Centres the n shown dots on 0. With a spacing of 64, 5 heroes run from (0 - 2) * 64 =
        // -128 to 128, and 4 heroes sit at -96, -32, 32 and 96.
        if (auto* rt = dot->GetComponent<eng::RectTransform>())
            rt->anchoredPosition.x = (float(i) - float(n - 1) * 0.5f) * pointSpacing;
    }
    // Every highlight is cleared first, because the lit one may be left from an earlier visit.
    // Move relies on this when it switches just the old and the new dot.
    for (size_t i = 0; i < characterPoints.size(); ++i) ShowDot(int(i), false);
    ShowDot(characterIndex_, true);
}

void SkinScreen::LoadCharacterData() {
    DataManager* dm = DataManager::Instance();
    if (!dm) return;
    const DataManager::HeroData& h = dm->GetHeroDataWithId(characterIndex_);
    if (eng::Text* t = nameText.get()) t->SetText("%s:", h.name.c_str());
    if (eng::Text* t = attackText.get()) t->SetText("+%d%%", h.attack);
    if (eng::Text* t = healthText.get()) t->SetText("+%d%%", h.health);

    // An unlocked hero needs no price, so this branch returns before the buttons for paying. The
    // hero in use keeps a visible select button that cannot be pressed.
    if (dm->IsUnlockedHero(characterIndex_)) {
        Show(buyBtn, false);
        Show(videoBtn, false);
        Show(selectBtn, true);
        const bool selected = characterIndex_ == dm->userData.currentCharacterId;
        if (eng::Button* b = selectBtn.get()) b->interactable = !selected;
        if (eng::Text* t = selectText.get()) t->SetText("%s", selected ? "SELECTED" : "SELECT");
        return;
    }
    Show(selectBtn, false);
    if (h.video <= 0) {
        Show(videoBtn, false);
    } else {
        Show(videoBtn, true);
        if (eng::Text* t = videoText.get()) t->SetText("%d-%d<sprite=0>", dm->userData.video, h.video);
    }
    // A hero unlocked by videos alone has no coin price: a buy button for 0
    // coins would hand it out for nothing.
    const bool forCoins = h.price > 0 || h.video <= 0;
    // A price of 500 with 3 videos shows both buttons, 0 with 3 the video button alone, and 0 with
    // 0 the buy button, so a locked hero is never left without a way to get it.
    Show(buyBtn, forCoins);
    if (eng::Text* t = buyText.get(); t && forCoins) t->SetText("%d<sprite=0>", h.price);
}

void SkinScreen::Move(int step, const char* animation) {
    const int to = characterIndex_ + step;
    if (to < 0 || to >= HeroCount()) return;  // the arrow is not interactable there
    // The old dot goes dark while the index still names it. The calls after the assignment all
    // work from the new index.
    ShowDot(characterIndex_, false);
    characterIndex_ = to;
    ShowDot(characterIndex_, true);
    PutHeroOnStage(characterIndex_);
    CheckButtonState();
    LoadCharacterData();
    if (eng::Animator* a = animator.get()) a->Play(animation);
}

void SkinScreen::OnClick_Next() { Move(+1, "Right_to"); }
void SkinScreen::OnClick_Pre() { Move(-1, "Left_to"); }

void SkinScreen::OnClick_Select() {
    if (auto* dm = DataManager::Instance()) dm->SelectHero(characterIndex_);
    LoadCharacterData();
}

void SkinScreen::OnClick_Buy() {
    DataManager* dm = DataManager::Instance();
    if (!dm) return;
    const int price = dm->GetHeroDataWithId(characterIndex_).price;
    // Checked before anything is spent: 500 coins cover a price of 500, while 499 lead to the shop
    // and leave the data untouched.
    if (dm->userData.coin < price) {
        if (auto* g = GuiManager::Instance()) {
            GuiManager::Open(g->shopPopup.get());
            if (ShopPopup* shop = g->shopPopup.get()) shop->ShowNotEnoughCoins();
        }
        return;
    }
    {
        // The inner braces end the transaction before the reload, with both changes inside it.
        eng::Prefs::Transaction purchase;  // the coins with the hero
        dm->AddCoin(-price);
        dm->UnlockHero(characterIndex_);
    }
    LoadCharacterData();
}

void SkinScreen::OnClick_VideoAds() {
    DataManager* dm = DataManager::Instance();
    if (!dm) return;
    const int needed = dm->GetHeroDataWithId(characterIndex_).video;
    // One press either shows a video or spends them. With 2 of 3 watched, the press plays a video
    // whose reward makes it 3; the next press unlocks the hero.
    if (dm->userData.video < needed) {
        dm->PushGetCharacterFreeAction(characterIndex_);
        // The screen may be gone when the reward arrives. The callback therefore holds a Ref and
        // looks up DataManager afresh, and the video is counted and saved even without the screen.
        eng::Ref<SkinScreen> self(this);
        if (auto* ads = Services::AdsController::Instance())
            ads->ShowRewardedVideo([self] {
                DataManager* d = DataManager::Instance();
                if (!d) return;
                d->userData.video += 1;
                d->SaveUserData();
                if (SkinScreen* s = self.get()) s->LoadCharacterData();
            });
        return;
    }
    // The counter is shared by all heroes and keeps what is left over: 4 watched with 3 needed
    // leave 1. The subtraction must come before UnlockHero, or its save would miss it.
    dm->userData.video -= needed;
    dm->UnlockHero(characterIndex_);  // one save: the videos spent with the hero
    LoadCharacterData();
}

void SkinScreen::OnClick_Back() {
    if (auto* g = GuiManager::Instance()) g->ShowMainScreen();
    // The hero last browsed may be locked or not selected, so the stage goes back to the current
    // one.
    if (auto* dm = DataManager::Instance()) PutHeroOnStage(dm->userData.currentCharacterId);
}

// ---- SlideByTransform ------------------------------------------------------------------

void SlideByTransform::Awake() {
    rect_ = GetComponent<eng::RectTransform>();
    if (eng::RectTransform* rt = rect_.get()) pinned_ = rt->anchoredPosition;
}

void SlideByTransform::LateUpdate() {
    if (eng::RectTransform* rt = rect_.get()) {
        const eng::Vec3 p = transform().localPosition();
        // Added to the position stored in Awake, not to the present one, so offsets do not pile
        // up: pinned x 100 and local x 30 give 130 in every frame. Anything else written to
        // anchoredPosition is overwritten here.
        rt->anchoredPosition = pinned_ + eng::Vec2(p.x, p.y);
    }
}

}  // namespace Kovalt::UI
