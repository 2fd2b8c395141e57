// The pause and settings popups, and the keys that reach the screens.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Time.h"
#include "engine/platform/Application.h"
#include "engine/platform/Url.h"
#include "engine/ui/KeyTarget.h"
#include "game/UI/PausePopup.h"
#include "game/UI/SettingPopup.h"

using namespace testgame;

namespace {

struct PauseTest : UiFixture {
    void StartLevel() {
        gm->OnStartGame();
        Step();
        ASSERT_TRUE(Shown("IngameScreen"));
    }
    Kovalt::UI::PausePopup* pause() { return gui->pausePopup.get(); }
};

}  // namespace

TEST_F(PauseTest, PauseFreezesGameTimeWhileThePopupAnimates) {
    StartLevel();
    ASSERT_TRUE(Tap("Pause"));
    ASSERT_TRUE(Shown("PausePopup"));
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.0f);
    EXPECT_FALSE(Shown("PausePopup/Confirm"));
    // Game-time waits stand still; the popup's opening plays on real time.
    const double gameTime = eng::Time::Now();
    int fired = 0;
    gm->StartRoutine([](int* f) -> eng::Routine {
        co_await eng::WaitForSeconds(0.2f);
        ++*f;
    }(&fired));
    Seconds(0.6f);
    EXPECT_EQ(eng::Time::Now(), gameTime);
    EXPECT_EQ(fired, 0);
    EXPECT_NEAR(pause()->popupTransform()->localScale().x, 1.0f, 1e-4f);
    EXPECT_NEAR(pause()->backgound->color.a, 0.5f, 1e-4f);

    // Resume: the time scale is back at the press, while the popup still shrinks.
    ASSERT_TRUE(Tap("PausePopup/Panel/Resume"));
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 1.0f);
    EXPECT_TRUE(pause()->gameObject()->activeSelf());
    Seconds(0.6f);
    EXPECT_FALSE(pause()->gameObject()->activeSelf());
    EXPECT_EQ(fired, 1);
}

TEST_F(PauseTest, MainMenuThenNoKeepsThePause) {
    StartLevel();
    Tap("Pause");
    Seconds(0.6f);
    ASSERT_TRUE(Tap("PausePopup/Panel/MainMenu"));
    ASSERT_TRUE(Shown("PausePopup/Confirm"));
    eng::Transform& confirm = pause()->popup_2->transform();
    EXPECT_GT(confirm.localScale().x, 1.2f);  // it grows in from 1.4
    Seconds(0.6f);
    EXPECT_NEAR(confirm.localScale().x, 1.0f, 1e-4f);
    // The question hides the pause panel whole: opaque, and covering every
    // corner of the panel and of its close cross.
    eng::GameObject* box = Find("PausePopup/Confirm/Panel");
    ASSERT_NE(box, nullptr);
    EXPECT_FLOAT_EQ(box->GetComponent<eng::Image>()->color.a, 1.0f);
    const auto* cover = box->GetComponent<eng::RectTransform>();
    for (const char* under : {"PausePopup/Panel", "PausePopup/Panel/Close", "PausePopup/Panel/Resume"}) {
        const auto* r = Find(under)->GetComponent<eng::RectTransform>();
        const eng::Vec2 c = r->CanvasCenter(), h = r->Size() * 0.5f;
        for (eng::Vec2 corner : {c - h, c + h, eng::Vec2(c.x - h.x, c.y + h.y), eng::Vec2(c.x + h.x, c.y - h.y)})
            EXPECT_TRUE(cover->ContainsCanvasPoint(corner)) << under << " " << corner.x << "," << corner.y;
    }
    ASSERT_TRUE(Tap("PausePopup/Confirm/Panel/No"));
    Seconds(0.1f);  // gone within a tenth of a second of real time
    EXPECT_FALSE(Shown("PausePopup/Confirm"));
    EXPECT_TRUE(Shown("PausePopup"));
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.0f);
}

TEST_F(PauseTest, YesReloadsTheGameSceneAtFullSpeed) {
    int loads = 0;
    world.RegisterScene(1, "Game", [&loads](eng::World&) { ++loads; });
    StartLevel();
    Tap("Pause");
    Seconds(0.6f);
    Tap("PausePopup/Panel/MainMenu");
    Seconds(0.6f);
    ASSERT_TRUE(Tap("PausePopup/Confirm/Panel/Yes"));
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 1.0f);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(world.activeScene(), 1);
}

TEST_F(PauseTest, KeysAndFocusLossReachTheOpenScreen) {
    world.AddSystem(std::make_unique<eng::KeyRouter>());
    // Enter on the main menu starts the level like the first touch.
    PressKey(eng::Key::Return);
    EXPECT_FALSE(gm->OnMainMenu);
    ASSERT_TRUE(Shown("IngameScreen"));
    // Leaving the window pauses the fight.
    world.SetApplicationPaused(true);
    Step();
    EXPECT_TRUE(Shown("PausePopup"));
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.0f);
    world.SetApplicationPaused(false);
    world.SetApplicationPaused(true);  // again, over the open popup: nothing more
    Seconds(0.6f);
    // Escape over the popup resumes.
    PressKey(eng::Key::Escape);
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 1.0f);
    Seconds(0.6f);
    EXPECT_FALSE(Shown("PausePopup"));
    // Escape in play pauses; Enter on the confirmation answers No, the safe
    // answer, and only Left then Enter answers Yes.
    PressKey(eng::Key::Escape);
    ASSERT_TRUE(Shown("PausePopup"));
    Seconds(0.6f);
    Tap("PausePopup/Panel/MainMenu");
    Seconds(0.6f);
    int loads = 0;
    world.RegisterScene(1, "Game", [&loads](eng::World&) { ++loads; });
    PressKey(eng::Key::Return);
    Seconds(0.3f);
    EXPECT_EQ(loads, 0);
    EXPECT_FALSE(Shown("PausePopup/Confirm"));
    EXPECT_TRUE(Shown("PausePopup"));
    Tap("PausePopup/Panel/MainMenu");
    Seconds(0.6f);
    PressKey(eng::Key::Left);
    PressKey(eng::Key::Return);
    EXPECT_EQ(loads, 1);
    eng::Application::ClearQuit();
}

TEST_F(PauseTest, EscapeClosesPopupsAndAsksBeforeQuittingFromTheMainMenu) {
    world.AddSystem(std::make_unique<eng::KeyRouter>());
    auto press = [&](eng::Key k) {
        eng::Input::BeginFrame();
        eng::Input::SetKey(k, true);
        world.Step(1 / 60.0f);
        eng::Input::SetKey(k, false);
    };
    eng::Application::ClearQuit();
    ASSERT_TRUE(Tap("Setting"));
    Seconds(0.6f);
    press(eng::Key::Escape);
    Seconds(0.6f);
    EXPECT_FALSE(Shown("SettingPopup"));
    EXPECT_FALSE(eng::Application::QuitRequested());
    // One Escape too many asks first; No is the default, and Escape answers No too.
    press(eng::Key::Escape);
    EXPECT_FALSE(eng::Application::QuitRequested());
    ASSERT_TRUE(Shown("QuitPopup"));
    press(eng::Key::Return);
    Seconds(0.6f);
    EXPECT_FALSE(Shown("QuitPopup"));
    EXPECT_FALSE(eng::Application::QuitRequested());
    press(eng::Key::Escape);
    Seconds(0.6f);
    press(eng::Key::Escape);
    Seconds(0.6f);
    EXPECT_FALSE(Shown("QuitPopup"));
    EXPECT_FALSE(eng::Application::QuitRequested());
    // Yes quits.
    press(eng::Key::Escape);
    press(eng::Key::Left);
    press(eng::Key::Return);
    EXPECT_TRUE(eng::Application::QuitRequested());
    eng::Application::ClearQuit();
}

// ---- settings ---------------------------------------------------------------------------------

namespace {
struct SettingTest : UiFixture {
    eng::UrlRecorder urls;
    void SetUp() override {
        UiFixture::SetUp();
        eng::UrlOpener::SetMain(&urls);
        gui->settingPopup->appIdentifier = "com.kovalt.tarnvale";
        gui->settingPopup->privacyPolicyUrl = "https://tarnvale.example/privacy";
    }
    void TearDown() override {
        eng::UrlOpener::SetMain(nullptr);
        UiFixture::TearDown();
    }
};
}  // namespace

TEST_F(SettingTest, SoundTickWithNoStoredEntryIsShownAndOnePressStoresZero) {
    ASSERT_FALSE(eng::Prefs::Main().HasKey("SOUND"));
    ASSERT_TRUE(Tap("Setting"));
    Seconds(0.6f);
    EXPECT_TRUE(Shown("SettingPopup/Panel/Sound/Box/Tick"));
    EXPECT_TRUE(Shown("SettingPopup/Panel/Music/Box/Tick"));
    ASSERT_TRUE(Tap("SettingPopup/Panel/Sound"));
    EXPECT_FALSE(Shown("SettingPopup/Panel/Sound/Box/Tick"));
    EXPECT_EQ(eng::Prefs::Main().GetInt("SOUND", -1), 0);
    Tap("SettingPopup/Panel/Music");
    EXPECT_FALSE(Shown("SettingPopup/Panel/Music/Box/Tick"));
    EXPECT_EQ(eng::Prefs::Main().GetInt("MUSIC", -1), 0);
    Tap("SettingPopup/Panel/Music");
    EXPECT_TRUE(Shown("SettingPopup/Panel/Music/Box/Tick"));
    EXPECT_EQ(eng::Prefs::Main().GetInt("MUSIC", -1), 1);
    // Reopened, the ticks show what is stored.
    Tap("SettingPopup/Panel/Close");
    Seconds(0.6f);
    Tap("Setting");
    EXPECT_FALSE(Shown("SettingPopup/Panel/Sound/Box/Tick"));
    EXPECT_TRUE(Shown("SettingPopup/Panel/Music/Box/Tick"));
}

TEST_F(SettingTest, RateAndPrivacyOpenTheirPages) {
    Tap("Setting");
    Seconds(0.6f);
    ASSERT_TRUE(Tap("SettingPopup/Panel/Rate"));
    ASSERT_TRUE(Tap("SettingPopup/Panel/Privacy"));
    EXPECT_EQ(urls.opened, (std::vector<std::string>{"market://details?id=com.kovalt.tarnvale",
                                                     "https://tarnvale.example/privacy"}));
}
