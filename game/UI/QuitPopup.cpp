/*
 * Builds the quit question on the shared popup frame, hidden at first, and binds its answers: Yes
 * asks the application to quit, No closes the popup as the close cross does.
 */
#include "game/UI/QuitPopup.h"

#include "engine/platform/Application.h"
#include "game/UI/Layout.h"

namespace Kovalt::UI {

void QuitPopup::OnClick_Yes() { eng::Application::RequestQuit(); }

QuitPopup* QuitPopup::Build(eng::GameObject* root) {
    using namespace layout;
    namespace ui = eng::ui;
    QuitPopup* p = BuildPopup<QuitPopup>(root, "QuitPopup", "Quit Tarnvale?", {860, 520});
    // The button handlers outlive Build, so they look the popup up through this Ref at each press
    // and do nothing once it is gone.
    eng::Ref<QuitPopup> ref(p);
    GameObject* panel = p->popup->gameObject();
    ui::Label(panel, "Note", "Your progress is saved.", 44, kTop, {0, 180}, {760, 70}, kText, TextAlign::MiddleCenter,
              TextEffect::Shadow);
    Btn(panel, "Yes", kBottom, {-190, -60}, {330, 150}, kRed, [ref] {
        if (QuitPopup* q = ref.get()) q->OnClick_Yes();
    }, nullptr, "YES", 60);
    UIButton* no = Btn(panel, "No", kBottom, {190, -60}, {330, 150}, kGreen, [ref] {
        if (QuitPopup* q = ref.get()) q->OnClick_No();
    }, nullptr, "NO", 60);
    // Escape again, like No, stays in the game; the focus starts on No.
    p->GetComponent<eng::KeyTarget>()->defaults = {eng::Ref<eng::Button>(no)};
    return p;
}

}  // namespace Kovalt::UI
