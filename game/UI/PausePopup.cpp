#include "game/UI/PausePopup.h"

#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "game/Boot.h"
#include "game/UI/Layout.h"

namespace Kovalt::UI {

bool PausePopup::confirming() const {
    eng::GameObject* p = popup_2.get();
    return p && p->activeSelf();
}

void PausePopup::OnShow() {
    if (eng::GameObject* p = popup_2.get()) p->SetActive(false);
    eng::Time::SetTimeScale(0);
}

void PausePopup::OnClose() { eng::Time::SetTimeScale(1); }

void PausePopup::OnClick_MainMenu() {
    eng::GameObject* p = popup_2.get();
    if (!p) return;
    p->SetActive(true);
    eng::Transform& t = p->transform();
    world().tweens().Kill(&t);
    t.SetLocalScale(eng::Vec3(1.4f));
    world().tweens().Scale(t, eng::Vec3(1), timeShow).SetEase(eng::Ease::OutQuad).SetUpdate(true);
}

void PausePopup::OnClick_No() {
    eng::GameObject* p = popup_2.get();
    if (!p) return;
    eng::Ref<eng::GameObject> panel(p);
    eng::Transform& t = p->transform();
    world().tweens().Kill(&t);
    world().tweens().Scale(t, eng::Vec3(0.1f), 0.1f).SetEase(eng::Ease::InQuad).SetUpdate(true).OnComplete([panel] {
        if (eng::GameObject* go = panel.get()) go->SetActive(false);
    });
}

void PausePopup::OnClick_Yes() {
    eng::Time::SetTimeScale(1);
    world().LoadScene(Boot::kGameScene);  // the main menu of the same level; its coins are gone
}

// ---- layout ------------------------------------------------------------------------------

PausePopup* PausePopup::Build(eng::GameObject* root) {
    using namespace layout;
    namespace ui = eng::ui;
    PausePopup* p = BuildPopup<PausePopup>(root, "PausePopup", "PAUSED", kPanelSize);
    eng::Ref<PausePopup> ref(p);
    GameObject* panel = p->popup->gameObject();
    UIButton* resume = Btn(panel, "Resume", kTop, {0, 250}, {600, 170}, kGreen, [ref] {
        if (PausePopup* pp = ref.get()) pp->OnClick_Close();
    }, "play", "RESUME", 64);
    Btn(panel, "MainMenu", kTop, {0, 480}, {480, 130}, kQuiet, [ref] {
        if (PausePopup* pp = ref.get()) pp->OnClick_MainMenu();
    }, "home", "Main menu", 48);

    // The second question, over the first panel: opaque and wider than it
    // (close cross included), so none of the pause buttons shows through.
    GameObject* confirm = ui::Node(p->gameObject(), "Confirm", kCenter, {0, 0}, {1080, 1920});
    Backdrop(confirm, 0.45f);
    Image* box = ui::Panel(confirm, "Panel", kCenter, {0, 0}, {kConfirmSize.x, kConfirmSize.y}, kDark, 32);
    GameObject* b = box->gameObject();
    ui::Label(b, "Question", "Back to the main menu?", 60, kTop, {0, 70}, {760, 90}, kText, TextAlign::MiddleCenter,
              TextEffect::Shadow);
    ui::Label(b, "Warning", "The coins of this level are lost.", 40, kTop, {0, 170}, {760, 70}, kGold,
              TextAlign::MiddleCenter);
    ui::Icon(b, "Home", "home", kCenter, {0, -20}, {170, 170}, eng::ui::Rgb(0x9AA3B5))->raycastTarget = false;
    Btn(b, "Yes", kBottom, {-190, -70}, {330, 150}, kRed, [ref] {
        if (PausePopup* pp = ref.get()) pp->OnClick_Yes();
    }, nullptr, "YES", 60);
    UIButton* no = Btn(b, "No", kBottom, {190, -70}, {330, 150}, kGreen, [ref] {
        if (PausePopup* pp = ref.get()) pp->OnClick_No();
    }, nullptr, "NO", 60);
    p->popup_2 = confirm;
    confirm->SetActive(false);

    // Keys: the focus starts on Resume and Escape resumes. The question has
    // keys of its own, above the popup's: the focus starts on No (the safe
    // answer) and Escape answers No.
    p->GetComponent<eng::KeyTarget>()->defaults = {eng::Ref<eng::Button>(resume)};
    Menu(confirm, no, {no}, true, kPopupKeys + 1);
    return p;
}

}  // namespace Kovalt::UI
