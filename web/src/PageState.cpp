// What the page tells its scripts about the game (window.tarnvale.state() in
// web/page/tarnvale-page.js): the screen, the bank, the level, the hero, the
// player's attacks and the levels finished. The browser test asserts on it;
// nothing in the game depends on it.
#include "web/src/PageState.h"

#include <emscripten/emscripten.h>

#include <array>
#include <cstdio>
#include <string>

#include "app/LevelReport.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/platform/Input.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Text.h"
#include "game/Controller/Character.h"
#include "game/Controller/PlayerController.h"
#include "game/Controller/PlayerInput.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/MainScreen.h"
#include "game/UI/PausePopup.h"

namespace tv {

namespace {

using Kovalt::Manager::CharacterManager;
using Kovalt::Manager::GameplayManager;

struct Watch {
    int frames = 0;
    int levels = 0, wins = 0, losses = 0;
    int attacks = 0, dodges = 0;
    bool fighting = false;       // the fight was on when the frame began
    int menuFrames = 0;          // frames in a row on the main menu
    eng::PixelRect view{0, 0, 0, 0};  // the 9:16 picture in the canvas, in its pixels (from the bottom left)
    std::array<int, 11> down{};  // pointer ids held, plus one (the mouse 1, fingers 2..); 0 free
    eng::Ref<Kovalt::Controller::PlayerInput> input;
} g_watch;

bool Fighting() {
    const GameplayManager* gm = GameplayManager::Instance();
    return gm && !gm->OnMainMenu && !gm->isEnded;
}

// Counts the requests of the hero's input in frames that began with the
// fight on: the taps and keys of the fight, not the touch that started it.
void FollowInput() {
    const CharacterManager* cm = CharacterManager::Instance();
    Kovalt::Controller::Character* hero = cm ? cm->player() : nullptr;
    auto* pc = hero ? dynamic_cast<Kovalt::Controller::PlayerController*>(hero->GetController()) : nullptr;
    Kovalt::Controller::PlayerInput* in = pc ? pc->_playerInput : nullptr;
    if (!in || (!g_watch.input.IsStale() && g_watch.input.get() == in)) return;
    g_watch.input = in;
    in->RequestAttack.Add([] {
        if (g_watch.fighting && Fighting()) ++g_watch.attacks;
    });
    in->RequestDodge.Add([] {
        if (g_watch.fighting && Fighting()) ++g_watch.dodges;
    });
}

void FollowPointers() {
    for (const eng::PointerEvent& e : eng::Input::PointerEvents()) {
        int* slot = nullptr;
        for (int& d : g_watch.down)
            if (d == e.pointerId + 1) slot = &d;
        if (e.type == eng::PointerEvent::Type::Down && !slot) {
            for (int& d : g_watch.down)
                if (d == 0) {
                    d = e.pointerId + 1;
                    break;
                }
        } else if (e.type == eng::PointerEvent::Type::Up && slot) {
            *slot = 0;
        }
    }
}

int PointersDown() {
    int n = 0;
    for (int d : g_watch.down) n += d != 0;
    return n;
}

template <class T>
bool Shown(const eng::Ref<T>& r) {
    const T* c = r.get();
    return c && c->gameObject() && c->gameObject()->activeInHierarchy();
}

void AppendQuoted(std::string& out, const std::string& s) {
    out += '"';
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    out += '"';
}

void AppendInt(std::string& out, const char* key, long long v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, ",\"%s\":%lld", key, v);
    out += buf;
}

}  // namespace

void PageAfterFrame(const LevelReport& report, const eng::World& world, int frame) {
    g_watch.frames = frame;
    if (const eng::Renderer* r = world.GetSystem<eng::Renderer>()) g_watch.view = r->view();
    g_watch.levels = report.levels();
    g_watch.wins = report.wins();
    g_watch.losses = report.losses();
    FollowInput();
    FollowPointers();
    g_watch.fighting = Fighting();
    const GameplayManager* gm = GameplayManager::Instance();
    g_watch.menuFrames = gm && gm->OnMainMenu ? g_watch.menuFrames + 1 : 0;
}

}  // namespace tv

extern "C" EMSCRIPTEN_KEEPALIVE const char* tv_page_state() {
    using namespace Kovalt::Manager;
    const tv::Watch& w = tv::g_watch;
    static std::string json;
    GameplayManager* gm = GameplayManager::Instance();
    const GuiManager* gui = GuiManager::Instance();
    const DataManager* dm = DataManager::Instance();
    const char* screen = "loading";
    if (gm) {
        if (gui && tv::Shown(gui->pausePopup)) screen = "paused";
        else if (gm->isEnded) screen = gm->levelStats().isWin ? "win" : "lose";
        // The menu's first frame has not filled in its labels yet.
        else if (gm->OnMainMenu) screen = w.menuFrames >= 2 ? "main" : "loading";
        else screen = "fight";
    }
    json = std::string("{\"screen\":\"") + screen + "\"";
    tv::AppendInt(json, "frames", w.frames);
    if (dm) {
        tv::AppendInt(json, "coins", dm->userData.coin);
        tv::AppendInt(json, "level", dm->userData.currentLevel + 1);
    }
    if (gui && gui->mainScreen.get() && gui->mainScreen->levelText.get()) {
        json += ",\"levelLabel\":";
        tv::AppendQuoted(json, gui->mainScreen->levelText->text);
    }
    if (gm) tv::AppendInt(json, "levelCoins", gm->totalCoin());
    const CharacterManager* cm = CharacterManager::Instance();
    if (const Kovalt::Controller::Character* hero = cm ? cm->player() : nullptr) {
        const eng::Vec3 p = hero->transform().position();
        char buf[96];
        std::snprintf(buf, sizeof buf, ",\"hero\":[%.3f,%.3f,%.3f]", p.x, p.y, p.z);
        json += buf;
    }
    tv::AppendInt(json, "attacks", w.attacks);
    tv::AppendInt(json, "dodges", w.dodges);
    tv::AppendInt(json, "pointers", tv::PointersDown());
    tv::AppendInt(json, "levelsPlayed", w.levels);
    tv::AppendInt(json, "wins", w.wins);
    tv::AppendInt(json, "losses", w.losses);
    char view[128];
    std::snprintf(view, sizeof view, ",\"view\":[%.0f,%.0f,%.0f,%.0f]", w.view.x, w.view.y, w.view.width, w.view.height);
    json += view;
    json += "}";
    return json.c_str();
}
