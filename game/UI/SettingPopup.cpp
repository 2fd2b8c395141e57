/*
 * Shows two switches whose state is kept by DataManager, and opens two pages outside the game. A
 * press flips the stored setting, then RefeshState reads both settings back, so the ticks follow
 * the store and not the press. Showing the popup runs the same refresh and so picks up changes
 * made elsewhere. Build creates the rows and fills the tick references that the refresh needs.
 */
#include "game/UI/SettingPopup.h"

#include "engine/platform/Url.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/EffectManager.h"
#include "game/UI/Layout.h"

namespace Kovalt::UI {

using Manager::DataManager;

void SettingPopup::OnShow() { RefeshState(); }

// Without a DataManager the ticks stay as they were.
void SettingPopup::RefeshState() {
    DataManager* dm = DataManager::Instance();
    if (!dm) return;
    if (eng::GameObject* t = soundTick.get()) t->SetActive(dm->IsSoundOn());
    if (eng::GameObject* t = musicTick.get()) t->SetActive(dm->IsMusicOn());
}

// Only the stored setting changes here; unlike the music switch, nothing is passed on to
// EffectManager.
void SettingPopup::OnClick_Sound() {
    if (DataManager* dm = DataManager::Instance()) dm->TurnSound();
    RefeshState();
}

void SettingPopup::OnClick_Music() {
    if (DataManager* dm = DataManager::Instance()) dm->TurnMusic();
    RefeshState();
    // The menu music at 0.24, fight and boss music silent: the switch applies there.
    if (auto* em = Manager::EffectManager::Instance()) em->SetBgMusic(0.24f, 0, 0);
}

// The market scheme opens a store page on Android. Build does not fill appIdentifier, so it has to
// be set before this button is pressed.
void SettingPopup::OnClick_Rate() { eng::UrlOpener::Main().Open("market://details?id=" + appIdentifier); }

void SettingPopup::OnClick_Privacy() { eng::UrlOpener::Main().Open(privacyPolicyUrl); }

// ---- layout ------------------------------------------------------------------------------

SettingPopup* SettingPopup::Build(eng::GameObject* root) {
    using namespace layout;
    namespace ui = eng::ui;
    SettingPopup* p = BuildPopup<SettingPopup>(root, "SettingPopup", "SETTINGS", {860, 970});
    eng::Ref<SettingPopup> ref(p);
    GameObject* panel = p->popup->gameObject();
    // A switch row: icon, name, and a box that holds the tick while it is on.
    auto row = [&](const char* name, const char* icon, const char* caption, float y, void (SettingPopup::*click)(),
                   eng::Ref<GameObject>& tick) {
        // The handler outlives Build and therefore copies ref and click. The row lambda itself may
        // capture by reference because it runs only inside Build.
        UIButton* b = Btn(panel, name, kTop, {0, y}, {700, 150}, eng::ui::Rgb(0x2B3A5E), [ref, click] {
            if (SettingPopup* pp = ref.get()) (pp->*click)();
        });
        GameObject* go = b->gameObject();
        ui::Icon(go, "Icon", icon, kLeft, {40, 0}, {90, 90});
        ui::Label(go, "Label", caption, 56, kLeft, {160, 0}, {360, 150}, kText, TextAlign::MiddleLeft,
                  TextEffect::Shadow);
        Image* box = ui::Panel(go, "Box", kRight, {-40, 0}, {104, 104}, ui::Rgb(0x0E1526), 20);
        // The box lies over the row's button and must not catch the press meant for it.
        box->raycastTarget = false;
        Image* t = ui::Icon(box->gameObject(), "Tick", "check", kCenter, {0, 0}, {84, 84}, kGreen);
        tick = t->gameObject();
    };
    // This row has to exist before the search below, which finds it by the name "Sound"; renaming
    // it only here would leave the popup without its default focus.
    row("Sound", "sound", "SOUND", 190, &SettingPopup::OnClick_Sound, p->soundTick);
    // Keys: the focus starts on the first switch.
    if (eng::Transform* sound = panel->transform().FindDeep("Sound"))
        p->GetComponent<eng::KeyTarget>()->defaults = {sound->gameObject()->GetComponent<eng::Button>()};
    row("Music", "music", "MUSIC", 370, &SettingPopup::OnClick_Music, p->musicTick);
    Btn(panel, "Rate", kTop, {0, 590}, {600, 150}, kGold, [ref] {
        if (SettingPopup* pp = ref.get()) pp->OnClick_Rate();
    }, "star", "RATE US", 56);
    Btn(panel, "Privacy", kTop, {0, 790}, {520, 120}, kQuiet, [ref] {
        if (SettingPopup* pp = ref.get()) pp->OnClick_Privacy();
    }, nullptr, "Privacy policy", 44);
    return p;
}

}  // namespace Kovalt::UI
