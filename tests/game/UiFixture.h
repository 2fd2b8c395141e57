#pragma once
// The game's screens in a world of their own: the event system, a profile,
// the level manager, the video controller (instant videos unless a test picks
// another mode) and the dispatcher, and the whole UI built as the game scene
// builds it. Presses go through Input at the buttons' canvas positions.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "GameFixture.h"
#include "engine/core/GameObject.h"
#include "engine/platform/Input.h"
#include "engine/services/RewardedVideo.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICanvas.h"
#include "game/Controller/PlayerInput.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/GuiManager.h"
#include "game/Services/AdsController.h"
#include "game/Services/MainThreadDispatcher.h"
#include "game/UI/EndgameScreen.h"
#include "game/UI/GameUI.h"
#include "game/UI/IngameScreen.h"
#include "game/UI/MainScreen.h"
#include "game/UI/Popups.h"

namespace testgame {

struct UiFixture : GameFixture {
    Kovalt::Manager::DataManager* dm = nullptr;
    Kovalt::Manager::GameplayManager* gm = nullptr;
    Kovalt::Manager::GuiManager* gui = nullptr;
    Kovalt::Services::AdsController* ads = nullptr;
    MainThreadDispatcher* dispatcher = nullptr;
    eng::SimulatedVideoService* video = nullptr;

    void SetUp() override { Build(eng::SimulatedVideoService::Mode::Instant); }

    // Call once, from SetUp.
    void Build(eng::SimulatedVideoService::Mode mode) {
        GameFixture::SetUp();
        eng::Time::Reset();
        eng::Input::Reset();
        eng::Input::SetWindowSize(1080, 1920);
        auto service = std::make_unique<eng::SimulatedVideoService>(mode, 3);
        video = service.get();
        eng::RewardedVideoService::SetMain(std::move(service));
        world.AddSystem(std::make_unique<eng::EventSystem>());
        // The game scene, as the end screens reload it: here it stays empty.
        world.RegisterScene(1, "Game", [](eng::World&) {});
        dm = MakeDataManager();
        world.Batch([&] {
            ads = world.CreateObject("AdsController")->AddComponent<Kovalt::Services::AdsController>();
            ads->appkey = "85460dcd";
            dispatcher = world.CreateObject("MainThreadDispatcher")->AddComponent<MainThreadDispatcher>();
            gm = world.CreateObject("GameplayManager")->AddComponent<Kovalt::Manager::GameplayManager>();
        });
        gui = Kovalt::UI::BuildGameUI(world, nullptr);
        Step();
    }
    void TearDown() override {
        eng::RewardedVideoService::SetMain(
            std::make_unique<eng::SimulatedVideoService>(eng::SimulatedVideoService::Mode::Never));
        eng::Time::SetTimeScale(1);
        GameFixture::TearDown();
    }

    void Step(float dt = 1 / 60.0f, int n = 1) {
        for (int i = 0; i < n; ++i) {
            eng::Input::BeginFrame();
            world.Step(dt);
        }
    }
    void Seconds(float s) { Step(1 / 60.0f, int(s * 60 + 0.5f)); }

    eng::GameObject* Find(const std::string& name) { return eng::UICanvas::FindObject(world, name); }
    bool Shown(const std::string& name) { return Find(name) != nullptr; }

    // A finger tap (down one frame, up the next) at a canvas point.
    void TapAt(eng::Vec2 p) {
        const eng::Vec2 w = eng::Canvas::CanvasToWindow(p, eng::Input::WindowSize());
        eng::Input::BeginFrame();
        eng::Input::PushPointer(eng::PointerEvent::Type::Down, 1, w);
        world.Step(1 / 60.0f);
        eng::Input::BeginFrame();
        eng::Input::PushPointer(eng::PointerEvent::Type::Up, 1, w);
        world.Step(1 / 60.0f);
    }
    // A key pressed one frame and released the next.
    void PressKey(eng::Key k) {
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, true);
        world.Step(1 / 60.0f);
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, false);
        world.Step(1 / 60.0f);
    }
    // Taps the named button where it is on screen; false when it is not shown.
    bool Tap(const std::string& name) {
        eng::GameObject* b = Find(name);
        if (!b) {
            ADD_FAILURE() << "no button " << name << " on screen";
            return false;
        }
        TapAt(b->GetComponent<eng::RectTransform>()->CanvasCenter());
        return true;
    }
    const eng::Text* Label(const std::string& path) {
        eng::GameObject* g = Find(path);
        return g ? g->GetComponent<eng::Text>() : nullptr;
    }
    std::string TextOf(const std::string& path) {
        const eng::Text* t = Label(path);
        return t ? t->text : std::string("<none>");
    }
};

}  // namespace testgame
