#pragma once
// SkinScreen: the hero selection screen. The player browses the heroes one
// at a time, each standing on stage, sees the name and the stat bonuses,
// buys a hero with coins or unlocks it with rewarded videos, and selects it
// for play. Back returns to the main menu with the selected hero on stage.
//
// While it shows, GameplayManager::OnSkinMenu is set: the camera turns to
// its hero view and landing sounds stay quiet.
#include <memory>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "engine/ui/RectTransform.h"

namespace eng {
class Animator;
class AnimatorController;
}

namespace Kovalt::UI {

class SkinScreen : public eng::Component {
public:
    // One page dot per hero, in id order; child 0 of a dot is its highlight.
    std::vector<eng::Ref<eng::GameObject>> characterPoints;
    float pointSpacing = 64;  // canvas units between the shown dots, centred in their row
    eng::Ref<eng::Animator> animator;  // plays "Right_to" and "Left_to" on the panel
    eng::Ref<eng::Button> preBtn, nextBtn;
    eng::Ref<eng::Button> buyBtn, videoBtn, selectBtn;
    eng::Ref<eng::Text> buyText;    // "{0}<sprite=0>": the price
    eng::Ref<eng::Text> videoText;  // "{0}-{1}<sprite=0>": videos watched - videos needed
    eng::Ref<eng::Text> selectText; // "SELECT" / "SELECTED"
    eng::Ref<eng::Text> nameText;   // the name followed by ":"
    eng::Ref<eng::Text> attackText, healthText;  // "+{0}%"

    void OnEnable() override;
    void OnDisable() override;

    void OnClick_Next();
    void OnClick_Pre();
    void OnClick_Select();
    void OnClick_Buy();
    void OnClick_VideoAds();
    void OnClick_Back();

    // The id of the hero shown.
    int characterIndex() const { return characterIndex_; }
    // Heroes the stage can show: the hero templates of the asset catalogue
    // (the hero catalogue's size when the scene has no templates).
    static int HeroCount();

    // The swipe animations of the panel (content/ui/skin_panel.json); null,
    // with the fault logged once, when the content does not load.
    static std::shared_ptr<const eng::AnimatorController> PanelController();

private:
    void CheckButtonState();
    void CheckCharacterPoints();
    void LoadCharacterData();
    void Move(int step, const char* animation);
    void ShowDot(int index, bool on);

    int characterIndex_ = 0;
};

// Moves a UI element by its Transform's local position (canvas units, y
// down the screen) on top of where its rectangle is pinned, so animation
// clips that move bones can slide panels.
class SlideByTransform : public eng::Component {
public:
    void Awake() override;
    void LateUpdate() override;

private:
    eng::Ref<eng::RectTransform> rect_;
    eng::Vec2 pinned_{0};
};

}  // namespace Kovalt::UI
