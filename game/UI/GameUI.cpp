/*
 * Builds the game's whole canvas in code: HUD, main menu, joystick, hero screen, end screens and
 * popups. Each builder makes a subtree, adds the component that drives it, fills that component's
 * references and binds button presses to its methods. The component goes back to Build, which
 * stores it in the GuiManager and hides what must not show at the start. BuildGameUI is the way in
 * and runs all of this as one batch. Later siblings are drawn over earlier ones, and offsets count
 * from the named anchor with y growing downwards, so items on kBottom have negative y.
 */
#include "game/UI/GameUI.h"

#include <algorithm>
#include <memory>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/anim/Animator.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/ui/Builder.h"
#include "engine/ui/JoystickView.h"
#include "engine/ui/SpriteAtlas.h"
#include "game/Controller/PlayerInput.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/EndgameScreen.h"
#include "game/UI/GestureHints.h"
#include "game/UI/IngameScreen.h"
#include "game/UI/Layout.h"
#include "game/UI/MainScreen.h"
#include "game/UI/Popups.h"
#include "game/UI/QuitPopup.h"
#include "game/UI/ThreatArrows.h"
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

// The coin balance, top right.
void Wallet(GameObject* parent) {
    // The main menu and the hero screen each get a wallet of their own, with its own Balance on
    // the label.
    Image* wallet = ui::Panel(parent, "Wallet", kTopRight, {-60, 70}, {330, 110}, kNavy, 30);
    // A decorative graphic must not take presses here, or a touch on it would not reach the
    // joystick, which is live on the menu.
    wallet->raycastTarget = false;
    // The coin turns about its upright axis, in game time.
    ui::Icon(wallet->gameObject(), "Coin", "coin", kLeft, {14, 0}, {84, 84})->gameObject()->AddComponent<Rotate>();
    Text* gold = ui::Label(wallet->gameObject(), "Balance", "0", 56, kRight, {-24, 0}, {210, 90}, kGold,
                           TextAlign::MiddleRight);
    gold->gameObject()->AddComponent<Balance>();
}

// ---- main menu -----------------------------------------------------------------------------

void BuildUpgrade(GameObject* parent, const char* name, const char* title, const char* icon, float x,
                  MainScreen::Upgrade& u, void (MainScreen::*handler)(), MainScreen* screen) {
    // Cards 310 wide at x -350, 0 and 350 leave a gap of 40 between neighbours.
    UIButton* b = ui::MakeButton<UIButton>(parent, name, kBottom, {x, -250}, {310, 330}, kNavy, 32);
    // The handler is a pointer to a member, so one builder serves all three upgrades. The lambda
    // keeps a plain pointer to the screen, which must live as long as the button; it sits on the
    // object the cards are built under.
    b->onClick.Add([screen, handler] { (screen->*handler)(); });
    GameObject* go = b->gameObject();
    ui::Icon(go, "Icon", icon, kTop, {0, 22}, {110, 110});
    ui::Label(go, "Title", title, 36, kTop, {0, 140}, {300, 46}, kGold);
    u.levelText = ui::Label(go, "Level", "LEVEL 1", 44, kTop, {0, 190}, {300, 54}, kText);
    u.priceText = ui::Label(go, "Price", "600<sprite=0>", 44, kBottom, {0, -22}, {300, 60}, kText);
    // The video offer: a green badge with the video icon and FREE.
    Image* badge = ui::Panel(go, "VideoUpgrade", kBottom, {0, -16}, {250, 70}, kGreen, 24);
    // The badge comes after the price and overlaps it at the foot of the card, so while it is
    // active it is drawn over the price.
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
    Wallet(go);

    s->levelText = ui::Label(go, "Level", "LEVEL 1", 96, kTop, {0, 230}, {900, 120}, kText, TextAlign::MiddleCenter,
                             TextEffect::Outline);
    // The level bar: first level, five tabs, last level, boss icon.
    GameObject* bar = ui::Node(go, "LevelBar", kTop, {0, 380}, {880, 110});
    Image* track = ui::Panel(bar, "Track", kCenter, {-40, 0}, {520, 44}, ui::Rgb(0x0E1526, 0.85f), 22);
    track->raycastTarget = false;
    // Five tabs of 96 at steps of 102 leave gaps of 6. The last starts at 8 + 4 * 102 = 416 and
    // ends at 512, 8 short of the track's 520, which matches the margin on the left.
    for (int i = 0; i < 5; ++i) {
        Image* tab = ui::Panel(track->gameObject(), "Tab" + std::to_string(i + 1), kLeft, {8 + i * 102.f, 0},
                               {96, 30}, kGreen, 15);
        tab->raycastTarget = false;
        s->levelTabs[size_t(i)] = tab;
    }
    // Measured from the bar's centre the track spans -300 to 220, so the 100-wide discs at -360
    // and 280 each stand 10 clear of its ends.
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
    // For keys and controllers the hint is the Start button: Enter on it
    // starts the level like the first touch. It has no graphic that takes
    // presses, so a touch there still reaches the joystick.
    auto* start = hint->gameObject()->AddComponent<UIButton>();
    // The manager is looked up on each press rather than at build time, so the menu can be built
    // before it exists.
    start->onClick.Add([] {
        if (auto* gm = Manager::GameplayManager::Instance()) gm->OnStartGame();
    });
    // The arrows move the focus over the menu; Escape asks before quitting
    // (the question is built with the popups, see Build).
    Menu(go, nullptr, {start}, false);

    // Each call fills a different Upgrade member, so the cards share a layout while their texts,
    // dots and ad buttons stay separate.
    BuildUpgrade(go, "UpgradeAttack", "ATTACK", "sword", -350, s->attack, &MainScreen::OnClick_UpgradeAttack, s);
    BuildUpgrade(go, "UpgradeHealth", "HEALTH", "heart", 0, s->health, &MainScreen::OnClick_UpgradeHealth, s);
    BuildUpgrade(go, "UpgradeCoin", "COINS", "coin", 350, s->coin, &MainScreen::OnClick_UpgradeCoin, s);

    Btn(go, "Skin", kBottom, {-350, -80}, {310, 130}, kSky, [s] { s->OnClick_Skin(); }, "hero", "HEROES", 40);
    // The button is kept in a variable because the dot has to be made under it, so that it moves
    // and hides with the button.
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
    // Under everything else of the HUD: the arrows to the threats off screen.
    ui::FillNode(go, "ThreatArrows")->AddComponent<ThreatArrows>();
    UIButton* pause = Btn(go, "Pause", kTopLeft, {60, 60}, {130, 130}, kNavy, [s] { s->OnClick_Pause(); }, "pause");
    // Escape pauses, and so does leaving the window; Enter and South stay the hero's.
    Keys(go, pause, nullptr)->backOnPause = true;
    s->stageText = ui::Label(go, "Stage", "LEVEL 1", 72, kTop, {0, 60}, {600, 90}, kText, TextAlign::MiddleCenter,
                             TextEffect::Outline);
    // Nine section markers: a dark disc (child 0) with the reached disc (child 1).
    GameObject* row = ui::Node(go, "Stages", kTop, {0, 170}, {9 * 72.f, 60});
    // A marker of 56 plus the spacing of 16 makes a step of 72. Nine markers need 9 * 56 + 8 * 16
    // = 632, which fits the row's 648.
    row->AddComponent<eng::HorizontalLayout>()->spacing = 16;
    for (int i = 0; i < 9; ++i) {
        // Only the marker node goes into stages, not its discs, so the order of the two Icon calls
        // fixes which child is which.
        GameObject* m = ui::Node(row, "Stage" + std::to_string(i + 1), kCenter, {0, 0}, {56, 56});
        ui::Icon(m, "Slot", "disc", kCenter, {0, 0}, {56, 56}, ui::Rgb(0x0E1526, 0.8f));
        ui::Icon(m, "Reached", "disc", kCenter, {0, 0}, {40, 40}, kGold);
        s->stages.emplace_back(m);
    }
    // Coins of this level, top right.
    GameObject* coins = ui::Node(go, "Coins", kTopRight, {-60, 70}, {330, 110});
    // In the 330-wide node the text box ends at 230 and the coin starts at 240. Right alignment
    // keeps the number against the coin as it gains digits.
    ui::Icon(coins, "Coin", "coin", kRight, {0, 0}, {90, 90});
    s->coinText = ui::Label(coins, "CoinText", "+0", 64, kLeft, {0, 0}, {230, 100}, kGold, TextAlign::MiddleRight,
                            TextEffect::Outline);
    // The combo and its cheer, below the markers.
    GameObject* combo = ui::Node(go, "Combo", kTop, {0, 260}, {600, 130});
    // The reference is to the whole node, so hiding it hides the text too. The toast hangs on the
    // HUD itself and does not depend on it.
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
        // Half of the width is 110: at 134 the left edge lies 24 beyond the screen's edge, and at
        // -134 the right edge lies 24 inside it.
        back->GetComponent<eng::RectTransform>()->pivot = kCenter;  // at 134 wholly off screen, at -134 wholly on
        ui::Icon(back->gameObject(), "Icon", icon, kLeft, {10, 0}, {64, 64}, fill);
        Image* track = ui::Rect(back->gameObject(), "Track", kLeft, {84, 0}, {120, 24}, ui::Rgb(0x0E1526));
        track->raycastTarget = false;
        Image* f = ui::Rect(track->gameObject(), "Fill", kLeft, {0, 0}, {120, 24}, fill);
        f->raycastTarget = false;
        // In this mode the bar is shortened through the image's fill amount, while its rect stays
        // 120 wide.
        f->type = eng::ImageType::Filled;
        f->fillMethod = eng::ImageFill::Horizontal;
        bar = back->gameObject()->GetComponent<eng::RectTransform>();
        fillBar = f;
    };
    // Bars 84 high with centres 100 apart leave 16 between them, in the upper half of the screen.
    buffBar("AttackBar", "sword", kRed, -380, s->attackBar, s->attackFillBar);
    buffBar("CoinBar", "coin", kGold, -280, s->coinBar, s->coinFillBar);
    return s;
}

// The three gestures, taught over the joystick area in play until each has
// been done once.
void BuildGestureHints(GameObject* hud, Controller::PlayerInput* playerInput) {
    GameObject* go = ui::FillNode(hud, "GestureHints");
    auto* hints = go->AddComponent<GestureHints>();
    // The input is stored as it comes and may be null, since Build also accepts none.
    hints->input = playerInput;
    struct Hint {
        const char* name;
        const char* text;
        const char* icon;
        float y;
    };
    // The row order becomes the index in hints->hints: 0 for dragging, 1 for tapping, 2 for
    // flicking. Panels 100 high at steps of 120 leave 20 between them.
    const Hint all[3] = {{"DragHint", "drag to move", "ring", -620},
                         {"TapHint", "tap to attack", "sword", -500},
                         {"FlickHint", "flick to dodge", "arrow_right", -380}};
    for (int i = 0; i < 3; ++i) {
        // See-through enough that an enemy walking up behind a hint still shows.
        Image* panel = ui::Panel(go, all[i].name, kBottom, {0, all[i].y}, {600, 100}, ui::Rgb(0x1E2A44, 0.6f), 30);
        // Panel, icon and label all let touches through, because the hints lie over the area where
        // the gestures are made and would otherwise block them.
        panel->raycastTarget = false;
        ui::Icon(panel->gameObject(), "Icon", all[i].icon, kLeft, {24, 0}, {68, 68}, kGold)->raycastTarget = false;
        ui::Label(panel->gameObject(), "Label", all[i].text, 48, kLeft, {110, 0}, {470, 90}, kText,
                  TextAlign::MiddleLeft)
            ->raycastTarget = false;
        panel->gameObject()->AddComponent<ScaleOnEnable>();
        hints->hints[size_t(i)] = panel->gameObject();
    }
}

// ---- end of level --------------------------------------------------------------------------

GameObject* EndPanel(GameObject* parent, const char* name, float height) {
    // Returns the inner panel, where the contents go, not the full-size node around it. Callers
    // step up with parent() to put the screen component on that outer node, so switching the
    // screen off takes the backdrop and the panel with it.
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
        // Added before the star and the texts, so it is drawn behind them.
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
        // The null stands where the hero screen passes its back button: this screen has none, and
        // its two buttons are the ways out.
        Menu(w->gameObject(), nullptr, {x3})->mainButton = no;
    }
    {  // revive
        GameObject* p = EndPanel(go, "ReviveScreen", 1000);
        auto* r = p->transform().parent()->gameObject()->AddComponent<ReviveScreen>();
        e->reviveScreen = r;
        r->leveltext = ui::Label(p, "Level", "LEVEL 1", 96, kTop, {0, 60}, {860, 120}, kText,
                                 TextAlign::MiddleCenter, TextEffect::Outline);
        r->titleText = ui::Label(p, "Title", ReviveScreen::kAsking, 72, kTop, {0, 180}, {860, 100}, kGold,
                                 TextAlign::MiddleCenter, TextEffect::Outline);
        r->expiredText = ui::Label(p, "Expired", ReviveScreen::kExpiredLine, 48, kTop, {0, 380}, {860, 100}, kText,
                                   TextAlign::MiddleCenter, TextEffect::Shadow);
        // The line lies inside the countdown's box, 380 to 480 against 290 to 590, so the two must
        // not show together; the countdown routine swaps them.
        r->expiredText->gameObject()->SetActive(false);
        r->countDownText = ui::Label(p, "CountDown", "5", 180, kTop, {0, 290}, {300, 300}, kText,
                                     TextAlign::MiddleCenter, TextEffect::Outline);
        // The ring goes with the digit: once the offer has run out neither is left.
        ui::Icon(r->countDownText->gameObject(), "Ring", "ring", kCenter, {0, 0}, {300, 300}, kGold);
        UIButton* v = Btn(p, "Revive", kBottom, {0, -150}, {640, 170}, kGreen, [r] { r->OnClick_Revive(); }, "video",
                          "REVIVE", 64);
        v->gameObject()->AddComponent<AdsButton>();
        r->videoBtn = v;
        // Both buttons sit at the same spot, and the countdown routine shows one at a time: the
        // video while the offer runs, Continue afterwards. That is why the focus list below names
        // both.
        r->continueBtn = Btn(p, "ReviveContinue", kBottom, {0, -150}, {480, 130}, ui::Rgb(0x3A4663),
                             [r] { r->OnClick_Continue(); }, nullptr, "Continue", 52);
        Menu(r->gameObject(), nullptr, {v, r->continueBtn.get()})->mainButton = r->continueBtn;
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
        // One button serves as both the default and the main button, as the screen offers no other
        // choice.
        Menu(l->gameObject(), nullptr, {next})->mainButton = next;
    }
    return e;
}

// ---- popups and the hero screen --------------------------------------------------------------

// The label a Btn made, to write into.
Text* Caption(eng::Button* b) {
    // The search goes by the child's name, so it must match the name Btn gives its text. The
    // result is null when no child of that name is found.
    eng::Transform* t = b->transform().FindDeep("Label");
    return t ? t->gameObject()->GetComponent<Text>() : nullptr;
}

// Rich text whose "<sprite=0>" is the video icon (the default atlas has the coin there).
const eng::SpriteAtlas* VideoSprites() {
    // Being static, the atlas is made on the first call and stays at one address for the labels
    // that use it. A missing default atlas gives null, and that result is kept as well.
    static const std::unique_ptr<eng::SpriteAtlas> atlas = [] {
        const eng::SpriteAtlas* d = eng::SpriteAtlas::Default();
        return d ? d->WithInline({"video"}) : nullptr;
    }();
    return atlas.get();
}

SkinScreen* BuildSkinScreen(GameObject* root) {
    GameObject* go = ui::FillNode(root, "SkinScreen");
    auto* s = go->AddComponent<SkinScreen>();
    ui::Label(go, "Title", "HEROES", 96, kTop, {0, 200}, {900, 120}, kText, TextAlign::MiddleCenter,
              TextEffect::Outline);
    UIButton* back = Btn(go, "Back", kTopLeft, {60, 60}, {130, 130}, kNavy, [s] { s->OnClick_Back(); }, "arrow_left");
    // The list of defaults is empty for now, because the buttons that belong in it are made
    // further down and appended there.
    eng::KeyTarget* keys = Menu(go, back, {});
    Wallet(go);

    // The arrows either side of the hero on stage.
    s->preBtn = Btn(go, "Pre", kLeft, {40, -60}, {150, 150}, kNavy, [s] { s->OnClick_Pre(); }, "arrow_left");
    s->nextBtn = Btn(go, "Next", kRight, {-40, -60}, {150, 150}, kNavy, [s] { s->OnClick_Next(); }, "arrow_right");

    // The page dots, centred under the hero; the screen shows one per hero and
    // child 0 is the highlight of the hero shown.
    const int dotCount = std::max(SkinScreen::HeroCount(), 8);
    GameObject* dots = ui::Node(go, "Dots", kBottom, {0, -700}, {s->pointSpacing * float(dotCount), 50});
    for (int i = 0; i < dotCount; ++i) {
        // Each dot is created at the centre of the row; its place along the row is not set here.
        Image* d = ui::Icon(dots, "Dot" + std::to_string(i + 1), "disc", kCenter, {0, 0}, {50, 50},
                            ui::Rgb(0x0E1526, 0.8f));
        d->raycastTarget = false;
        Image* on = ui::Icon(d->gameObject(), "On", "disc", kCenter, {0, 0}, {34, 34}, kGold);
        on->raycastTarget = false;
        s->characterPoints.emplace_back(d->gameObject());
    }

    // The panel of the hero shown: it slides in from the side the player swiped to.
    Image* info = ui::Panel(go, "Info", kBottom, {0, -60}, {960, 600}, kNavy, 36);
    info->raycastTarget = false;
    info->gameObject()->AddComponent<SlideByTransform>();
    GameObject* p = info->gameObject();
    s->nameText = ui::Label(p, "Name", "Rook:", 80, kTop, {0, 30}, {900, 100}, kText, TextAlign::MiddleCenter,
                            TextEffect::Shadow);
    // The 760-wide row holds two halves: an icon at 0 with text from 110 to 370, then an icon at
    // 400 with text from 510 to 760.
    GameObject* bonus = ui::Node(p, "Bonuses", kTop, {0, 150}, {760, 110});
    ui::Icon(bonus, "AttackIcon", "sword", kLeft, {0, 0}, {96, 96}, kRed);
    s->attackText = ui::Label(bonus, "Attack", "+0%", 72, kLeft, {110, 0}, {260, 100}, kText, TextAlign::MiddleLeft);
    ui::Icon(bonus, "HealthIcon", "heart", kLeft, {400, 0}, {96, 96}, kRed);
    s->healthText = ui::Label(bonus, "Health", "+0%", 72, kLeft, {510, 0}, {250, 100}, kText, TextAlign::MiddleLeft);
    // One label carries both words, and the spaces inside the string set them apart, so a change
    // of font size or wording shifts them against the icons.
    ui::Label(p, "BonusNote", "ATTACK            HEALTH", 32, kTop, {0, 262}, {760, 40}, ui::Rgb(0x9AA3B5),
              TextAlign::MiddleCenter, TextEffect::None);

    // Buy, video and select share the spot under the bonuses: a hero shows one of them.
    UIButton* buy = Btn(p, "Buy", kBottom, {0, -60}, {600, 170}, kGold, [s] { s->OnClick_Buy(); }, nullptr,
                        "0<sprite=0>", 72);
    s->buyBtn = buy;
    s->buyText = Caption(buy);
    UIButton* video = Btn(p, "VideoAds", kBottom, {0, -60}, {600, 170}, kGreen, [s] { s->OnClick_VideoAds(); },
                          nullptr, "0-0<sprite=0>", 72);
    video->gameObject()->AddComponent<AdsButton>();
    s->videoBtn = video;
    s->videoText = Caption(video);
    // Without this the video price would show the default atlas's coin, as the buy price does.
    if (Text* t = s->videoText.get()) t->spriteAsset = VideoSprites();
    // This text is named Note rather than Label, so the search by name in Caption cannot mistake
    // it for the button's own text.
    ui::Label(video->gameObject(), "Note", "WATCH TO UNLOCK", 32, kTop, {0, -44}, {600, 40}, kText,
              TextAlign::MiddleCenter, TextEffect::Shadow);
    UIButton* select = Btn(p, "Select", kBottom, {0, -60}, {600, 170}, kGreen, [s] { s->OnClick_Select(); },
                           nullptr, "SELECT", 72);
    s->selectBtn = select;
    s->selectText = Caption(select);
    // Keys: the focus starts on what the shown hero offers; Left and Right page the heroes.
    for (eng::Button* b : {static_cast<eng::Button*>(buy), static_cast<eng::Button*>(video),
                           static_cast<eng::Button*>(select)})
        keys->defaults.emplace_back(b);
    // A negative step means the previous hero. Paging presses the arrow on screen, so keys keep to
    // the same limits as touch: with the arrow hidden or disabled nothing happens.
    keys->onPage = [s](int step) {
        eng::Button* arrow = step < 0 ? s->preBtn.get() : s->nextBtn.get();
        if (arrow && arrow->isActiveAndEnabled()) arrow->Press();
    };

    auto* anim = go->AddComponent<eng::Animator>(SkinScreen::PanelController());
    s->animator = anim;
    // This screen is hidden here, so Build does not name it among those it hides at the end.
    go->SetActive(false);
    return s;
}

DailyPopup* BuildDailyPopup(GameObject* root) {
    auto* d = BuildPopup<DailyPopup>(root, "DailyPopup", "DAILY REWARD");
    // Relies on BuildPopup having set the popup reference; without it popupTransform returns null.
    GameObject* panel = d->popupTransform()->gameObject();
    const Color tileColor = ui::Rgb(0x2B3A5E);
    for (int i = 0; i < 6; ++i) {
        // Index 4 falls in column 1 of row 1: x = 0 and y = 180 + 380 = 560. Tiles of 270 by 350
        // at steps of 280 and 380 leave gaps of 10 and 30.
        const float x = float(i % 3 - 1) * 280;
        const float y = 180 + float(i / 3) * 380;
        GameObject* day = ui::Node(panel, "Day" + std::to_string(i + 1), kTop, {x, y}, {270, 350});
        DailyPopup::DailyComponent c;
        // The gold panel lies under a tile 20 smaller each way, so what stays visible of it is a
        // frame 10 wide.
        Image* hl = ui::Panel(day, "Highlight", kCenter, {0, 0}, {270, 350}, kGold, 34);
        hl->raycastTarget = false;
        c.highlight = hl->gameObject();
        Image* tile = ui::Panel(day, "Tile", kCenter, {0, 0}, {250, 330}, tileColor, 28);
        tile->raycastTarget = false;
        ui::Label(tile->gameObject(), "Title", "DAY " + std::to_string(i + 1), 40, kTop, {0, 16}, {240, 50}, kText);
        ui::Icon(tile->gameObject(), "Coin", "coin", kCenter, {0, -5}, {120, 120});
        ui::Label(tile->gameObject(), "Amount", std::to_string(d->rewards[size_t(i)]), 48, kBottom, {0, -16},
                  {240, 60}, kGold, TextAlign::MiddleCenter, TextEffect::Shadow);
        // This cover and LastDay are added after the tile and so dim it. LoadDays never turns on
        // both for one day: one needs a later day, the other an earlier or claimed one.
        Image* next = ui::Panel(day, "NextDay", kCenter, {0, 0}, {250, 330}, Color(0.02f, 0.03f, 0.08f, 0.55f), 28);
        next->raycastTarget = false;
        c.nextDay = next->gameObject();
        Image* last = ui::Panel(day, "LastDay", kCenter, {0, 0}, {250, 330}, Color(0.02f, 0.03f, 0.08f, 0.45f), 28);
        last->raycastTarget = false;
        Image* check = ui::Icon(last->gameObject(), "Check", "check", kCenter, {0, -5}, {150, 150}, kGreen);
        check->raycastTarget = false;
        c.lastDay = last->gameObject();
        // The order of pushing matters, because LoadDays compares the index in days with the
        // profile's day.
        d->days.push_back(c);
    }
    GameObject* buttons = ui::Node(panel, "ClaimButtons", kBottom, {0, -50}, {860, 160});
    UIButton* claim =
        Btn(buttons, "Claim", kLeft, {0, 0}, {400, 150}, kGold, [d] { d->OnClick_Claim(); }, nullptr, "CLAIM", 64);
    // The popup must already carry a KeyTarget from BuildPopup, as the result is used without a
    // check.
    d->GetComponent<eng::KeyTarget>()->defaults = {eng::Ref<eng::Button>(claim)};  // Enter claims
    UIButton* x3 = Btn(buttons, "x3", kRight, {0, 0}, {400, 150}, kGreen, [d] { d->OnClick_x3(); }, "video", "x3",
                       64);
    x3->gameObject()->AddComponent<AdsButton>();
    d->claimButtons = buttons;
    Text* note = ui::Label(panel, "ComeBack", "COME BACK TOMORROW", 48, kBottom, {0, -80}, {860, 100}, kText,
                           TextAlign::MiddleCenter, TextEffect::Shadow);
    // The note lies where the claim buttons are, so LoadDays shows one or the other, depending on
    // whether today is claimed.
    d->claimedNote = note->gameObject();
    return d;
}

ShopPopup* BuildShopPopup(GameObject* root) {
    auto* s = BuildPopup<ShopPopup>(root, "ShopPopup", "SHOP");
    GameObject* panel = s->popupTransform()->gameObject();
    // The ready face: the gift glowing in its rays, and a word that it waits.
    GameObject* ready = ui::FillNode(panel, "GetNowGift");
    Image* rays = ui::Icon(ready, "Rays", "rays", kTop, {0, 155}, {400, 400}, Color(1, 0.85f, 0.4f, 0.6f));
    rays->raycastTarget = false;
    rays->gameObject()->AddComponent<Rotate>();
    ui::Label(ready, "Ready", "READY!", 64, kTop, {0, 735}, {560, 110}, kGreen, TextAlign::MiddleCenter,
              TextEffect::Shadow);
    s->getnowGift = ready;
    // Hung on the panel rather than on the ready node, so the gift stays when the ready face is
    // hidden. Its centre, 222 + 135 = 357, is within 2 of the centre of the rays, 155 + 200 = 355.
    Image* gift = ui::Icon(panel, "Gift", "gift", kTop, {0, 222}, {270, 270}, kGold);
    gift->raycastTarget = false;
    ui::Label(panel, "FreeCoins", "FREE COINS", 48, kTop, {0, 520}, {800, 60}, kText);
    s->freeCoinText = ui::Label(panel, "Amount", "+500<sprite=0>", 96, kTop, {0, 585}, {800, 120}, kGold,
                                TextAlign::MiddleCenter, TextEffect::Outline);
    // The countdown panel takes the place of "READY!" while the gift is locked.
    Image* box = ui::Panel(panel, "Countdown", kTop, {0, 725}, {560, 130}, ui::Rgb(0x0E1526, 0.9f), 26);
    box->raycastTarget = false;
    // Only the text is handed to the popup; the box around it can be reached as the text's parent.
    s->countdownText = ui::Label(box->gameObject(), "Text", "Remaining\n00:00", 48, kCenter, {0, 0}, {540, 120},
                                 kText, TextAlign::MiddleCenter, TextEffect::None);
    box->gameObject()->SetActive(false);  // the gift starts ready; the countdown shows it otherwise
    UIButton* b = Btn(panel, "GetNow", kBottom, {0, -60}, {620, 160}, kGreen, [s] { s->OnClick_GetNow(); }, "video",
                      "GET NOW", 64);
    s->giftBtn = b;
    s->GetComponent<eng::KeyTarget>()->defaults = {eng::Ref<eng::Button>(b)};  // Enter takes the gift
    s->adsButton = b->gameObject()->AddComponent<AdsButton>();
    s->dot = Dot(b->gameObject());
    // Said as the shop opens after a purchase the coins did not cover.
    Image* shortOf = ui::Panel(panel, "NotEnoughCoins", kTop, {0, 152}, {560, 64}, kRed, 32);
    shortOf->raycastTarget = false;
    ui::Label(shortOf->gameObject(), "Text", "Not enough coins", 40, kCenter, {0, 0}, {540, 64}, kText,
              TextAlign::MiddleCenter, TextEffect::Shadow);
    s->notEnoughCoins = shortOf->gameObject();
    shortOf->gameObject()->SetActive(false);
    return s;
}

// Declared ahead because BuildGameUI calls it before its definition. The definition stands in a
// second unnamed namespace, which within one source file is the same namespace as this one.
Manager::GuiManager* Build(eng::World& world, Controller::PlayerInput* playerInput);

}  // namespace

Manager::GuiManager* BuildGameUI(eng::World& world, Controller::PlayerInput* playerInput) {
    // The lambda writes this through a reference, so Batch has to run it before returning for the
    // result to be set.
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
    {
        // The knob is a hollow ring with dark edges: a filled pale disc
        // resting on the hero (a finger at the screen's centre) read as a
        // washed-out copy of him.
        auto* view = stickObj->AddComponent<eng::JoystickView>();
        view->handleSprite = "ring";
        view->handleColor = Color(1, 1, 1, 0.9f);
        view->handleEdgeColor = Color(0.05f, 0.08f, 0.15f, 0.55f);
    }
    gui->joystick = stick;
    // Without a player input the interface is still built; only the hookup to the joystick is left
    // out.
    if (playerInput) {
        // The scene's own joystick (if it made one) gives way to this one.
        if (auto* old = playerInput->gameObject()->GetComponent<Controller::TouchJoystick>()) old->SetEnabled(false);
        const bool on = playerInput->enabled();
        // The input is switched off while its joystick is replaced, so its disabling still meets
        // the old one and its enabling the new one. The earlier state is then restored, so an
        // input that was off stays off.
        playerInput->SetEnabled(false);
        playerInput->dynamicJoystick = stick;
        playerInput->SetEnabled(on);
    }

    // Needs the HUD to exist already. Added last under it, the hints are drawn over the rest of
    // the HUD.
    BuildGestureHints(gui->ingameScreen->gameObject(), playerInput);

    gui->skinScreen = BuildSkinScreen(root);
    gui->endgameScreen = BuildEndgame(root);
    gui->dailyPopup = BuildDailyPopup(root);
    gui->shopPopup = BuildShopPopup(root);
    gui->settingPopup = SettingPopup::Build(root);
    gui->pausePopup = PausePopup::Build(root);
    // Escape on the main menu asks before the game ends.
    QuitPopup* quit = QuitPopup::Build(root);
    // The menu and the quit popup are separate subtrees, so the handler holds a Ref and does
    // nothing once the popup is gone.
    eng::Ref<QuitPopup> quitRef(quit);
    gui->mainScreen->GetComponent<eng::KeyTarget>()->onBack = [quitRef] {
        if (QuitPopup* q = quitRef.get()) q->gameObject()->SetActive(true);
    };

    // Start state before GuiManager's start shows the main menu: everything
    // but the menu hidden (their activation handlers run when they are shown).
    gui->ingameScreen->gameObject()->SetActive(false);
    gui->endgameScreen->gameObject()->SetActive(false);
    // Hiding the container alone is not enough: children left active would wake with it, and the
    // revive screen's OnEnable would start its countdown even after a win. The casts bring three
    // different types to one base for the loop.
    for (auto* c : {static_cast<eng::Component*>(gui->endgameScreen->winScreen.get()),
                    static_cast<eng::Component*>(gui->endgameScreen->reviveScreen.get()),
                    static_cast<eng::Component*>(gui->endgameScreen->loseScreen.get())})
        c->gameObject()->SetActive(false);
    return gui;
}

}  // namespace
}  // namespace Kovalt::UI
