#include "game/UI/GameUI.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/ui/Builder.h"
#include "engine/ui/SpriteAtlas.h"
#include "game/Controller/PlayerInput.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/EndgameScreen.h"
#include "game/UI/IngameScreen.h"
#include "game/UI/Layout.h"
#include "game/UI/MainScreen.h"
#include "game/UI/Popups.h"
#include "game/UI/UIButton.h"
#include "game/UI/Widgets.h"

namespace Kovalt::UI {

using eng::Color;
using eng::GameObject;
using eng::Image;
using eng::Text;
using eng::TextAlign;
using eng::TextEffect;
using eng::Vec2;
namespace ui = eng::ui;
using namespace layout;

namespace {

// ---- main menu -----------------------------------------------------------------------------

void BuildUpgrade(GameObject* parent, const char* name, const char* title, const char* icon, float x,
                  MainScreen::Upgrade& u, void (MainScreen::*handler)(), MainScreen* screen) {
    UIButton* b = ui::MakeButton<UIButton>(parent, name, kBottom, {x, -250}, {310, 330}, kNavy, 32);
    b->onClick.Add([screen, handler] { (screen->*handler)(); });
    GameObject* go = b->gameObject();
    ui::Icon(go, "Icon", icon, kTop, {0, 22}, {110, 110});
    ui::Label(go, "Title", title, 36, kTop, {0, 140}, {300, 46}, kGold);
    u.levelText = ui::Label(go, "Level", "LEVEL 1", 44, kTop, {0, 190}, {300, 54}, kText);
    u.priceText = ui::Label(go, "Price", "600<sprite=0>", 44, kBottom, {0, -22}, {300, 60}, kText);
    // The video offer: a green badge with the video icon and FREE.
    Image* badge = ui::Panel(go, "VideoUpgrade", kBottom, {0, -16}, {250, 70}, kGreen, 24);
    badge->raycastTarget = false;
    ui::Icon(badge->gameObject(), "Icon", "video", kLeft, {16, 0}, {64, 48});
    ui::Label(badge->gameObject(), "Label", "FREE", 40, kRight, {-18, 0}, {150, 60}, kText);
    u.videoUpgrade = badge->gameObject();
    u.dot = Dot(go);
    u.adsButton = go->AddComponent<AdsButton>();
}

MainScreen* BuildMainScreen(GameObject* root) {
    GameObject* go = ui::FillNode(root, "MainScreen");
    auto* s = go->AddComponent<MainScreen>();

    Btn(go, "Setting", kTopLeft, {60, 60}, {130, 130}, kNavy, [s] { s->OnClick_Setting(); }, "gear");
    // Escape leaves the game; Enter starts the level like the first touch.
    eng::KeyTarget* keys = Keys(go, nullptr, nullptr);
    keys->onBack = [] { eng::Application::RequestQuit(); };
    keys->onSubmit = [] {
        if (auto* gm = Manager::GameplayManager::Instance()) gm->OnStartGame();
    };
    // The coin balance, top right.
    Image* wallet = ui::Panel(go, "Wallet", kTopRight, {-60, 70}, {330, 110}, kNavy, 30);
    wallet->raycastTarget = false;
    ui::Icon(wallet->gameObject(), "Coin", "coin", kLeft, {14, 0}, {84, 84});
    Text* gold = ui::Label(wallet->gameObject(), "Balance", "0", 56, kRight, {-24, 0}, {210, 90}, kGold,
                           TextAlign::MiddleRight);
    gold->gameObject()->AddComponent<Balance>();

    s->levelText = ui::Label(go, "Level", "LEVEL 1", 96, kTop, {0, 230}, {900, 120}, kText, TextAlign::MiddleCenter,
                             TextEffect::Outline);
    // The level bar: first level, five tabs, last level, boss icon.
    GameObject* bar = ui::Node(go, "LevelBar", kTop, {0, 380}, {880, 110});
    Image* track = ui::Panel(bar, "Track", kCenter, {-40, 0}, {520, 44}, ui::Rgb(0x0E1526, 0.85f), 22);
    track->raycastTarget = false;
    for (int i = 0; i < 5; ++i) {
        Image* tab = ui::Panel(track->gameObject(), "Tab" + std::to_string(i + 1), kLeft, {8 + i * 102.f, 0},
                               {96, 30}, kGreen, 15);
        tab->raycastTarget = false;
        s->levelTabs[size_t(i)] = tab;
    }
    Image* pre = ui::Icon(bar, "PreLevel", "disc", kCenter, {-360, 0}, {100, 100}, kGold);
    s->preLevelText = ui::Label(pre->gameObject(), "Number", "1", 44, kCenter, {0, 0}, {100, 100}, kDark,
                                TextAlign::MiddleCenter, TextEffect::None);
    Image* next = ui::Icon(bar, "NextLevel", "disc", kCenter, {280, 0}, {100, 100}, kGold);
    s->nextLevelText = ui::Label(next->gameObject(), "Number", "5", 44, kCenter, {0, 0}, {100, 100}, kDark,
                                 TextAlign::MiddleCenter, TextEffect::None);
    Image* bossBack = ui::Icon(bar, "Boss", "disc", kCenter, {400, 0}, {110, 110}, kRed);
    s->bossIcon = ui::Icon(bossBack->gameObject(), "BossIcon", "boss", kCenter, {0, 0}, {74, 74});

    // The joystick is live on the menu: a hint above the upgrades.
    Text* hint = ui::Label(go, "TouchToFight", "TOUCH TO FIGHT", 56, kBottom, {0, -610}, {900, 80}, kText,
                           TextAlign::MiddleCenter, TextEffect::Outline);
    hint->gameObject()->AddComponent<ScaleOnEnable>();

    BuildUpgrade(go, "UpgradeAttack", "ATTACK", "sword", -350, s->attack, &MainScreen::OnClick_UpgradeAttack, s);
    BuildUpgrade(go, "UpgradeHealth", "HEALTH", "heart", 0, s->health, &MainScreen::OnClick_UpgradeHealth, s);
    BuildUpgrade(go, "UpgradeCoin", "COINS", "coin", 350, s->coin, &MainScreen::OnClick_UpgradeCoin, s);

    Btn(go, "Skin", kBottom, {-350, -80}, {310, 130}, kSky, [s] { s->OnClick_Skin(); }, "hero", "HEROES", 40);
    UIButton* shop = Btn(go, "Shop", kBottom, {0, -80}, {310, 130}, kGold, [s] { s->OnClick_Shop(); }, "gift", "SHOP",
                         40, kDark);
    s->shopDot = Dot(shop->gameObject());
    UIButton* daily = Btn(go, "Daily", kBottom, {350, -80}, {310, 130}, kGreen, [s] { s->OnClick_Daily(); },
                          "calendar", "DAILY", 40);
    s->dailyDot = Dot(daily->gameObject());
    return s;
}

// ---- HUD -------------------------------------------------------------------------------------

IngameScreen* BuildHud(GameObject* root) {
    GameObject* go = ui::FillNode(root, "IngameScreen");
    auto* s = go->AddComponent<IngameScreen>();
    UIButton* pause = Btn(go, "Pause", kTopLeft, {60, 60}, {130, 130}, kNavy, [s] { s->OnClick_Pause(); }, "pause");
    // Escape pauses, and so does leaving the window; Enter and South stay the hero's.
    Keys(go, pause, nullptr)->backOnPause = true;
    s->stageText = ui::Label(go, "Stage", "LEVEL 1", 72, kTop, {0, 60}, {600, 90}, kText, TextAlign::MiddleCenter,
                             TextEffect::Outline);
    // Nine section markers: a dark disc (child 0) with the reached disc (child 1).
    GameObject* row = ui::Node(go, "Stages", kTop, {0, 170}, {9 * 72.f, 60});
    row->AddComponent<eng::HorizontalLayout>()->spacing = 16;
    for (int i = 0; i < 9; ++i) {
        GameObject* m = ui::Node(row, "Stage" + std::to_string(i + 1), kCenter, {0, 0}, {56, 56});
        ui::Icon(m, "Slot", "disc", kCenter, {0, 0}, {56, 56}, ui::Rgb(0x0E1526, 0.8f));
        ui::Icon(m, "Reached", "disc", kCenter, {0, 0}, {40, 40}, kGold);
        s->stages.emplace_back(m);
    }
    // Coins of this level, top right.
    GameObject* coins = ui::Node(go, "Coins", kTopRight, {-60, 70}, {330, 110});
    ui::Icon(coins, "Coin", "coin", kRight, {0, 0}, {90, 90});
    s->coinText = ui::Label(coins, "CoinText", "+0", 64, kLeft, {0, 0}, {230, 100}, kGold, TextAlign::MiddleRight,
                            TextEffect::Outline);
    // The combo and its cheer, below the markers.
    GameObject* combo = ui::Node(go, "Combo", kTop, {0, 260}, {600, 130});
    s->combo = combo;
    s->comboText = ui::Label(combo, "ComboText", "x1", 110, kCenter, {0, 0}, {600, 130}, kGold,
                             TextAlign::MiddleCenter, TextEffect::Outline);
    s->toastText = ui::Label(go, "Toast", "", 80, kTop, {0, 400}, {900, 100}, kText, TextAlign::MiddleCenter,
                             TextEffect::Outline);
    // The buff bars slide in from the right edge.
    auto buffBar = [&](const char* name, const char* icon, Color fill, float y, eng::Ref<eng::RectTransform>& bar,
                       eng::Ref<Image>& fillBar) {
        Image* back = ui::Panel(go, name, kRight, {134, y}, {220, 84}, kNavy, 24);
        back->raycastTarget = false;
        back->GetComponent<eng::RectTransform>()->pivot = kCenter;  // at 134 wholly off screen, at -134 wholly on
        ui::Icon(back->gameObject(), "Icon", icon, kLeft, {10, 0}, {64, 64}, fill);
        Image* track = ui::Rect(back->gameObject(), "Track", kLeft, {84, 0}, {120, 24}, ui::Rgb(0x0E1526));
        track->raycastTarget = false;
        Image* f = ui::Rect(track->gameObject(), "Fill", kLeft, {0, 0}, {120, 24}, fill);
        f->raycastTarget = false;
        f->type = eng::ImageType::Filled;
        f->fillMethod = eng::ImageFill::Horizontal;
        bar = back->gameObject()->GetComponent<eng::RectTransform>();
        fillBar = f;
    };
    buffBar("AttackBar", "sword", kRed, -380, s->attackBar, s->attackFillBar);
    buffBar("CoinBar", "coin", kGold, -280, s->coinBar, s->coinFillBar);
    return s;
}

// ---- end of level --------------------------------------------------------------------------

GameObject* EndPanel(GameObject* parent, const char* name, float height) {
    GameObject* go = ui::FillNode(parent, name);
    Backdrop(go, 0.55f);
    Image* panel = ui::Panel(go, "Panel", kCenter, {0, 40}, {920, height}, kNavy, 32);
    return panel->gameObject();
}

EndgameScreen* BuildEndgame(GameObject* root) {
    GameObject* go = ui::FillNode(root, "EndgameScreen");
    auto* e = go->AddComponent<EndgameScreen>();

    {  // win
        GameObject* p = EndPanel(go, "WinScreen", 1000);
        auto* w = p->transform().parent()->gameObject()->AddComponent<WinScreen>();
        e->winScreen = w;
        Image* glow = ui::Icon(p, "Glow", "glow", kTop, {0, -120}, {700, 700}, Color(1, 0.85f, 0.4f, 0.55f));
        glow->gameObject()->AddComponent<ScaleOnEnable>();
        ui::Icon(p, "Star", "star", kTop, {0, -60}, {200, 200}, kGold);
        w->levelText = ui::Label(p, "Level", "LEVEL 1", 96, kTop, {0, 170}, {860, 120}, kText,
                                 TextAlign::MiddleCenter, TextEffect::Outline);
        ui::Label(p, "Victory", "VICTORY!", 72, kTop, {0, 290}, {860, 100}, kGold, TextAlign::MiddleCenter,
                  TextEffect::Outline);
        w->totalCoinText = ui::Label(p, "Coins", "+0<sprite=0>", 80, kTop, {0, 420}, {860, 110}, kText,
                                     TextAlign::MiddleCenter, TextEffect::Outline);
        UIButton* x3 = Btn(p, "Video", kBottom, {0, -230}, {640, 170}, kGreen, [w] { w->OnClick_Video(); }, "video",
                           "GET x3", 64);
        x3->gameObject()->AddComponent<AdsButton>();
        UIButton* no = Btn(p, "NoThanks", kBottom, {0, -70}, {420, 110}, ui::Rgb(0x3A4663),
                           [w] { w->OnClick_NoThanks(); }, nullptr, "No, thanks", 44);
        Keys(w->gameObject(), nullptr, no);
    }
    {  // revive
        GameObject* p = EndPanel(go, "ReviveScreen", 1000);
        auto* r = p->transform().parent()->gameObject()->AddComponent<ReviveScreen>();
        e->reviveScreen = r;
        r->leveltext = ui::Label(p, "Level", "LEVEL 1", 96, kTop, {0, 60}, {860, 120}, kText,
                                 TextAlign::MiddleCenter, TextEffect::Outline);
        ui::Label(p, "Title", "REVIVE?", 72, kTop, {0, 180}, {860, 100}, kGold, TextAlign::MiddleCenter,
                  TextEffect::Outline);
        ui::Icon(p, "Ring", "ring", kTop, {0, 290}, {300, 300}, kGold);
        r->countDownText = ui::Label(p, "CountDown", "5", 180, kTop, {0, 290}, {300, 300}, kText,
                                     TextAlign::MiddleCenter, TextEffect::Outline);
        UIButton* v = Btn(p, "Revive", kBottom, {0, -150}, {640, 170}, kGreen, [r] { r->OnClick_Revive(); }, "video",
                          "REVIVE", 64);
        v->gameObject()->AddComponent<AdsButton>();
        r->videoBtn = v;
        r->continueBtn = Btn(p, "ReviveContinue", kBottom, {0, -150}, {480, 130}, ui::Rgb(0x3A4663),
                             [r] { r->OnClick_Continue(); }, nullptr, "Continue", 52);
        Keys(r->gameObject(), nullptr, r->continueBtn.get());
    }
    {  // lose
        GameObject* p = EndPanel(go, "LoseScreen", 860);
        auto* l = p->transform().parent()->gameObject()->AddComponent<LoseScreen>();
        e->loseScreen = l;
        ui::Icon(p, "Icon", "boss", kTop, {0, 60}, {170, 170}, ui::Rgb(0x9AA3B5));
        l->levelText = ui::Label(p, "Level", "LEVEL 1", 96, kTop, {0, 250}, {860, 120}, kText,
                                 TextAlign::MiddleCenter, TextEffect::Outline);
        ui::Label(p, "Defeat", "DEFEATED", 64, kTop, {0, 370}, {860, 90}, ui::Rgb(0xC9CED8), TextAlign::MiddleCenter,
                  TextEffect::Shadow);
        l->totalCoinText = ui::Label(p, "Coins", "+0<sprite=0>", 80, kTop, {0, 480}, {860, 110}, kText,
                                     TextAlign::MiddleCenter, TextEffect::Outline);
        UIButton* next = Btn(p, "LoseContinue", kBottom, {0, -80}, {520, 150}, kGold,
                             [l] { l->OnClick_Continue(); }, nullptr, "Continue", 56, kDark);
        Keys(l->gameObject(), nullptr, next);
    }
    return e;
}

// ---- popups and the hero screen --------------------------------------------------------------

SkinScreen* BuildSkinScreen(GameObject* root) {
    GameObject* go = ui::FillNode(root, "SkinScreen");
    auto* s = go->AddComponent<SkinScreen>();
    ui::Label(go, "Title", "HEROES", 96, kTop, {0, 180}, {900, 120}, kText, TextAlign::MiddleCenter,
              TextEffect::Outline);
    UIButton* back = Btn(go, "Back", kTopLeft, {60, 60}, {130, 130}, kNavy, [] {
        if (auto* g = Manager::GuiManager::Instance()) g->ShowMainScreen();
    }, "arrow_left");
    Keys(go, back, nullptr);
    go->SetActive(false);
    return s;
}

Manager::GuiManager* Build(eng::World& world, Controller::PlayerInput* playerInput);

}  // namespace

Manager::GuiManager* BuildGameUI(eng::World& world, Controller::PlayerInput* playerInput) {
    Manager::GuiManager* result = nullptr;
    // Awake and activation handlers wait until the whole tree is built and the
    // hidden screens are hidden.
    world.Batch([&] { result = Build(world, playerInput); });
    return result;
}

}  // namespace Kovalt::UI

namespace Kovalt::UI {
namespace {

Manager::GuiManager* Build(eng::World& world, Controller::PlayerInput* playerInput) {
    GameObject* guiObj = world.CreateObject("GuiManager");
    auto* gui = guiObj->AddComponent<Manager::GuiManager>();
    GameObject* root = ui::CanvasRoot(world, "GameCanvas", 0, &guiObj->transform());

    // Draw order, bottom to top: HUD, main menu, joystick, hero screen, end
    // screens, popups.
    gui->ingameScreen = BuildHud(root);
    gui->mainScreen = BuildMainScreen(root);

    GameObject* stickObj = ui::FillNode(root, "Joystick");
    auto* stick = stickObj->AddComponent<Controller::TouchJoystick>();
    stickObj->AddComponent<eng::JoystickView>();
    gui->joystick = stick;
    if (playerInput) {
        // The scene's own joystick (if it made one) gives way to this one.
        if (auto* old = playerInput->gameObject()->GetComponent<Controller::TouchJoystick>()) old->SetEnabled(false);
        const bool on = playerInput->enabled();
        playerInput->SetEnabled(false);
        playerInput->dynamicJoystick = stick;
        playerInput->SetEnabled(on);
    }

    gui->skinScreen = BuildSkinScreen(root);
    gui->endgameScreen = BuildEndgame(root);
    gui->dailyPopup = BuildPopup<DailyPopup>(root, "DailyPopup", "DAILY REWARD");
    gui->shopPopup = BuildPopup<ShopPopup>(root, "ShopPopup", "SHOP");
    gui->settingPopup = SettingPopup::Build(root);
    gui->pausePopup = PausePopup::Build(root);

    // Start state before GuiManager's start shows the main menu: everything
    // but the menu hidden (their activation handlers run when they are shown).
    gui->ingameScreen->gameObject()->SetActive(false);
    gui->endgameScreen->gameObject()->SetActive(false);
    for (auto* c : {static_cast<eng::Component*>(gui->endgameScreen->winScreen.get()),
                    static_cast<eng::Component*>(gui->endgameScreen->reviveScreen.get()),
                    static_cast<eng::Component*>(gui->endgameScreen->loseScreen.get())})
        c->gameObject()->SetActive(false);
    return gui;
}

}  // namespace
}  // namespace Kovalt::UI
