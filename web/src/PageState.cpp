// What the page tells its scripts about the game (window.tarnvale.state() in
// web/page/tarnvale.js): the screen, the bank, the level, the hero. The
// browser test asserts on it; nothing in the game depends on it.
#include <emscripten/emscripten.h>

#include <cstdio>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/ui/Text.h"
#include "game/Controller/Character.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/MainScreen.h"
#include "game/UI/PausePopup.h"

namespace {

template <class T>
bool Shown(const eng::Ref<T>& r) {
    const T* c = r.get();
    return c && c->gameObject() && c->gameObject()->activeInHierarchy();
}

std::string Quoted(const std::string& s) {
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\') out += '\\';
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
    return out + "\"";
}

}  // namespace

extern "C" EMSCRIPTEN_KEEPALIVE const char* tv_page_state() {
    using namespace Kovalt::Manager;
    static std::string json;
    GameplayManager* gm = GameplayManager::Instance();
    const GuiManager* gui = GuiManager::Instance();
    const DataManager* dm = DataManager::Instance();
    const char* screen = "loading";
    if (gm) {
        if (gui && Shown(gui->pausePopup)) screen = "paused";
        else if (gm->isEnded) screen = gm->levelStats().isWin ? "win" : "lose";
        else if (gm->OnMainMenu) screen = "main";
        else screen = "fight";
    }
    json = std::string("{\"screen\":\"") + screen + "\"";
    if (dm) {
        json += ",\"coins\":" + std::to_string(dm->userData.coin);
        json += ",\"level\":" + std::to_string(dm->userData.currentLevel + 1);
    }
    if (gui && gui->mainScreen.get() && gui->mainScreen->levelText.get())
        json += ",\"levelLabel\":" + Quoted(gui->mainScreen->levelText->text);
    if (gm) json += ",\"levelCoins\":" + std::to_string(gm->totalCoin());
    const CharacterManager* cm = CharacterManager::Instance();
    if (const Kovalt::Controller::Character* hero = cm ? cm->player() : nullptr) {
        const eng::Vec3 p = hero->transform().position();
        char buf[96];
        std::snprintf(buf, sizeof buf, ",\"hero\":[%.3f,%.3f,%.3f]", p.x, p.y, p.z);
        json += buf;
    }
    json += "}";
    return json.c_str();
}
