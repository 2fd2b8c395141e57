// Screen switching, the popups' animations, the buttons' feedback and the
// rewarded-video hand-over.
#include <gtest/gtest.h>

#include "UiFixture.h"
#include "engine/core/Time.h"
#include "engine/ui/KeyTarget.h"
#include "game/UI/UIButton.h"
#include "game/UI/Widgets.h"
#include "game/Core/Effect.h"
#include "game/Manager/EffectManager.h"
#include "engine/audio/AudioClip.h"

#include <cmath>

using namespace testgame;

namespace {

// Logs activations and deactivations of the objects it is put on.
struct Recorder : eng::Component {
    std::vector<std::string>* log = nullptr;
    std::string name;
    void OnEnable() override {
        if (log) log->push_back(name + "+");
    }
    void OnDisable() override {
        if (log) log->push_back(name + "-");
    }
};

struct FlowTest : UiFixture {
    std::vector<std::string> log;
    std::vector<eng::Ref<Recorder>> recorders;
    // The log goes before the world does: the recorders stop writing to it.
    ~FlowTest() override {
        for (auto& r : recorders)
            if (r) r->log = nullptr;
    }
    void Watch(eng::Component* c, const char* name) {
        auto* r = c->gameObject()->AddComponent<Recorder>();
        r->name = name;
        r->log = &log;
        recorders.emplace_back(r);
    }
    void WatchAll() {
        Watch(gui->joystick.get(), "joystick");
        Watch(gui->mainScreen.get(), "main");
        Watch(gui->endgameScreen.get(), "end");
        Watch(gui->skinScreen.get(), "skin");
        Watch(gui->ingameScreen.get(), "hud");
        Watch(gui->endgameScreen->reviveScreen.get(), "revive");
        Watch(gui->endgameScreen->winScreen.get(), "win");
        log.clear();
    }
};

TEST_F(FlowTest, StartsOnTheMainMenuAndSwitchesInOrder) {
    EXPECT_TRUE(Shown("MainScreen"));
    EXPECT_TRUE(Shown("Joystick"));
    EXPECT_FALSE(Shown("IngameScreen"));
    EXPECT_FALSE(Shown("EndgameScreen"));
    WatchAll();

    gui->OnStartGame();
    EXPECT_EQ(log, (std::vector<std::string>{"main-", "hud+"}));
    log.clear();
    gui->ShowEndScreen(false, 40);  // a loss: the revive offer, not the lose screen
    EXPECT_EQ(log, (std::vector<std::string>{"joystick-", "end+", "revive+", "hud-"}));
    EXPECT_FALSE(Shown("LoseScreen"));
    ASSERT_EQ(analytics.events.size(), 1u);
    EXPECT_EQ(analytics.events[0].name, "current_level");
    log.clear();
    gui->OnStartGame();  // the revive reward: the countdown stops with the end container
    EXPECT_EQ(log, (std::vector<std::string>{"joystick+", "end-", "revive-", "hud+"}));
    log.clear();
    gui->ShowEndScreen(true, 10);
    // The revive screen comes back with its container, then gives way.
    EXPECT_EQ(log, (std::vector<std::string>{"joystick-", "end+", "revive+", "revive-", "win+", "hud-"}));
    EXPECT_EQ(analytics.events.size(), 2u);  // a second result event
    log.clear();
    gui->OnSkinScreen();
    EXPECT_EQ(log, (std::vector<std::string>{"end-", "win-", "skin+"}));
    log.clear();
    gui->ShowMainScreen();
    EXPECT_EQ(log, (std::vector<std::string>{"joystick+", "main+", "skin-"}));
}

TEST_F(FlowTest, PopupsAnimateOnUnscaledTimeAndStartFreshEachOpening) {
    auto* popup = gui->shopPopup.get();
    ASSERT_TRUE(Tap("Shop"));
    ASSERT_TRUE(Shown("ShopPopup"));
    eng::Image* bg = popup->backgound.get();
    eng::Transform* panel = popup->popupTransform();
    eng::Time::SetTimeScale(0);  // paused: the popup still plays in real time
    Seconds(0.25f);
    EXPECT_GT(bg->color.a, 0.2f);
    EXPECT_LT(panel->localScale().x, 1.3f);
    Seconds(0.3f);
    EXPECT_NEAR(bg->color.a, 0.5f, 1e-4f);
    EXPECT_NEAR(panel->localScale().x, 1.0f, 1e-4f);

    ASSERT_TRUE(Tap("ShopPopup/Close"));
    Seconds(0.25f);
    EXPECT_TRUE(popup->gameObject()->activeSelf());  // still shrinking
    Seconds(0.3f);
    EXPECT_FALSE(popup->gameObject()->activeSelf());
    EXPECT_NEAR(panel->localScale().x, 0.1f, 1e-4f);

    // Closed halfway through its closing and reopened: from scratch.
    eng::Time::SetTimeScale(1);
    Tap("Shop");
    Seconds(0.6f);
    popup->OnClick_Close();
    Seconds(0.1f);
    popup->gameObject()->SetActive(false);
    popup->gameObject()->SetActive(true);
    EXPECT_FLOAT_EQ(bg->color.a, 0.0f);
    EXPECT_FLOAT_EQ(panel->localScale().x, 1.3f);
    Seconds(0.6f);
    EXPECT_TRUE(popup->gameObject()->activeSelf());  // the old closing no longer hides it
}

TEST_F(FlowTest, UiButtonScalesOnPressAndClicksEvenWhenNotInteractable) {
    auto* b = Find("Setting")->GetComponent<UIButton>();
    ASSERT_NE(b, nullptr);
    const eng::Vec2 at = b->GetComponent<eng::RectTransform>()->CanvasCenter();
    const eng::Vec2 w = eng::Canvas::CanvasToWindow(at, eng::Input::WindowSize());
    eng::Time::SetTimeScale(0);
    eng::Input::BeginFrame();
    eng::Input::PushPointer(eng::PointerEvent::Type::Down, 1, w);
    world.Step(1 / 60.0f);
    Seconds(0.15f);
    EXPECT_NEAR(b->transform().localScale().x, 0.95f, 1e-3f);  // pressed in, with time stopped
    eng::Input::BeginFrame();
    eng::Input::PushPointer(eng::PointerEvent::Type::Up, 1, w);
    world.Step(1 / 60.0f);
    Seconds(0.15f);
    EXPECT_NEAR(b->transform().localScale().x, 1.0f, 1e-3f);
    eng::Time::SetTimeScale(1);
    EXPECT_TRUE(gui->settingPopup->gameObject()->activeSelf());

    gui->settingPopup->gameObject()->SetActive(false);
    b->OnSetButtonColor(false);
    EXPECT_FALSE(b->interactable);
    EXPECT_FLOAT_EQ(b->GetComponent<eng::Image>()->color.a, 0.5f);
    TapAt(at);
    Seconds(0.15f);
    EXPECT_FLOAT_EQ(b->transform().localScale().x, 1.0f);  // no scale
    EXPECT_FALSE(gui->settingPopup->gameObject()->activeSelf());  // no click
    EXPECT_TRUE(b->pressed() == false);
}

struct NoVideoTest : FlowTest {
    void SetUp() override { Build(eng::SimulatedVideoService::Mode::Never); }
};
struct SimulatedVideoTest : FlowTest {
    void SetUp() override { Build(eng::SimulatedVideoService::Mode::Simulated); }
};

TEST_F(NoVideoTest, AdsButtonFollowsAvailabilityUntilFreed) {
    auto* panel = Find("UpgradeAttack");
    auto* button = panel->GetComponent<eng::Button>();
    auto* adsBtn = panel->GetComponent<Kovalt::UI::AdsButton>();
    EXPECT_FALSE(button->interactable);  // 500 coins < 600: a video offer, and none is there
    ads->RewardedVideoAvailabilityChangedEvent(true);
    EXPECT_TRUE(button->interactable);
    ads->RewardedVideoAvailabilityChangedEvent(false);
    EXPECT_FALSE(button->interactable);
    adsBtn->SetCanChanged(false, true);  // freed: interactable, whatever comes
    EXPECT_TRUE(button->interactable);
    ads->RewardedVideoAvailabilityChangedEvent(false);
    EXPECT_TRUE(button->interactable);
    adsBtn->SetCanChanged(false, false);
    button->interactable = false;  // frozen as set
    ads->RewardedVideoAvailabilityChangedEvent(true);
    EXPECT_FALSE(button->interactable);
    // A button shown after a change takes the current availability at once.
    adsBtn->SetCanChanged(true, false);
    panel->SetActive(false);
    ads->RewardedVideoAvailabilityChangedEvent(false);
    button->interactable = true;
    panel->SetActive(true);
    EXPECT_FALSE(button->interactable);
}

TEST_F(FlowTest, RewardsRunOnceAtTheDispatchersNextFrame) {
    int granted = 0;
    ads->ShowRewardedVideo([&] { ++granted; });  // instant: rewarded inside the call
    EXPECT_EQ(granted, 0);
    EXPECT_EQ(MainThreadDispatcher::QueuedCount(), 1u);
    Step();
    EXPECT_EQ(granted, 1);
    ads->RewardedVideoAdRewardedEvent();  // a second rewarded event grants nothing
    Step(1 / 60.0f, 3);
    EXPECT_EQ(granted, 1);

    // Actions queued during a drain run in the same drain, in order.
    std::vector<int> order;
    dispatcher->Enqueue([&] {
        order.push_back(1);
        dispatcher->Enqueue([&] { order.push_back(3); });
    });
    dispatcher->Enqueue([&] { order.push_back(2); });
    Step();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST_F(SimulatedVideoTest, TheStandInRewardsAfterItsVideoAndWaitsForThePlayer) {
    video->noFillChance = 0;
    Seconds(3.1f);
    ASSERT_TRUE(ads->rewardedVideoAvailability());
    int first = 0, second = 0;
    ads->ShowRewardedVideo([&] { ++first; });
    ads->ShowRewardedVideo([&] { ++second; });  // a video is playing: none available, dropped
    Step();
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.0f);  // the game holds still under the video
    Seconds(3.2f);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
    EXPECT_TRUE(Shown("CloseVideo"));  // the stand-in's overlay waits for the player
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 0.0f);  // a reward granted mid-video waits too
    Tap("CloseVideo");
    EXPECT_FALSE(Shown("VideoOverlay"));
    EXPECT_FLOAT_EQ(eng::Time::TimeScale(), 1.0f);
}

TEST_F(SimulatedVideoTest, KeysStayWithTheVideoOverAnOpenPopup) {
    world.AddSystem(std::make_unique<eng::KeyRouter>());
    video->noFillChance = 0;
    Seconds(3.1f);
    gui->shopPopup->gameObject()->SetActive(true);
    Seconds(0.6f);
    int granted = 0;
    ads->ShowRewardedVideo([&] { ++granted; });
    Step();
    ASSERT_TRUE(Shown("VideoOverlay"));
    // While it plays Escape closes neither the video nor the shop beneath it.
    PressKey(eng::Key::Escape);
    Seconds(0.6f);
    EXPECT_TRUE(Shown("VideoOverlay"));
    EXPECT_TRUE(Shown("ShopPopup"));
    Seconds(3.0f);
    EXPECT_EQ(granted, 1);
    // Earned: Enter closes the video, and only the video.
    PressKey(eng::Key::Return);
    EXPECT_FALSE(Shown("VideoOverlay"));
    EXPECT_TRUE(Shown("ShopPopup"));
    // Escape now reaches the shop again.
    PressKey(eng::Key::Escape);
    Seconds(0.6f);
    EXPECT_FALSE(Shown("ShopPopup"));
}

// A service the test drives by hand.
struct HandService : eng::RewardedVideoService {
    bool available = true;
    int shows = 0;
    void Init(std::string_view) override {}
    bool IsRewardedVideoAvailable() const override { return available; }
    void ShowRewardedVideo() override { ++shows; }
    void OnApplicationPause(bool) override {}
};

TEST_F(NoVideoTest, TwoRequestsBeforeARewardGrantOnlyTheSecond) {
    auto service = std::make_unique<HandService>();
    HandService* hand = service.get();
    eng::RewardedVideoService::SetMain(std::move(service));
    ads->OnDestroy();  // the controller starts over on the hand service
    ads->Start();
    int first = 0, second = 0;
    ads->ShowRewardedVideo([&] { ++first; });
    ads->ShowRewardedVideo([&] { ++second; });
    EXPECT_EQ(hand->shows, 2);
    hand->onRewardedVideoAdRewarded.Invoke("p");
    EXPECT_EQ(second, 0);  // not inside the service's event
    Step();
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 1);
    hand->onRewardedVideoAdRewarded.Invoke("p");
    Step();
    EXPECT_EQ(second, 1);
}

TEST_F(NoVideoTest, WithoutAVideoTheRewardNeverRuns) {
    int never = 0;
    ads->ShowRewardedVideo([&] { ++never; });
    Seconds(5);
    EXPECT_EQ(never, 0);
    EXPECT_FALSE(ads->hasPendingReward());
}

}  // namespace

namespace {

struct WidgetTest : FlowTest {};

TEST_F(WidgetTest, EveryPressClicksEvenOnAGreyedButton) {
    Kovalt::Manager::EffectManager* em = nullptr;
    world.Batch([&] {
        em = world.CreateObject("EffectManager")->AddComponent<Kovalt::Manager::EffectManager>();
        em->loadContent = false;
    });
    em->clickBtn = std::make_shared<eng::AudioClip>();
    auto sounds = [&] {
        std::vector<Kovalt::SoundInfo*> v;
        em->gameObject()->GetComponentsInChildren(v);
        return v.size();
    };
    auto* b = Find("Daily")->GetComponent<UIButton>();
    b->interactable = false;
    ASSERT_TRUE(Tap("Daily"));
    EXPECT_EQ(sounds(), 1u);
    EXPECT_FALSE(gui->dailyPopup->gameObject()->activeSelf());
}

TEST_F(WidgetTest, BalanceShowsTheTrueTotalAtOnceAndFollowsTheCount) {
    eng::GameObject* label = Find("MainScreen/Wallet/Balance");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(TextOf("MainScreen/Wallet/Balance"), "500");
    dm->AddCoin(400);  // counts up over a quarter second
    Step(1 / 60.0f, 3);
    const int shown = std::stoi(TextOf("MainScreen/Wallet/Balance"));
    EXPECT_GT(shown, 500);
    EXPECT_LT(shown, 900);
    // A label shown again in the middle of the count follows the rest of it.
    gui->OnSkinScreen();
    gui->ShowMainScreen();
    Step();
    EXPECT_GE(std::stoi(TextOf("MainScreen/Wallet/Balance")), shown);
    Seconds(0.3f);
    EXPECT_EQ(TextOf("MainScreen/Wallet/Balance"), "900");
    // Hidden, it leaves the coin listeners.
    const size_t listening = dm->GoldCallback.Count();
    gui->OnSkinScreen();
    EXPECT_EQ(dm->GoldCallback.Count(), listening - 1);
}

TEST_F(WidgetTest, ThePulsePlaysWhilePausedAndTheSpinStops) {
    eng::GameObject* hint = Find("MainScreen/TouchToFight");
    ASSERT_NE(hint, nullptr);
    eng::GameObject* spinner = world.CreateObject("Spinner");
    spinner->AddComponent<Rotate>();
    Step();
    eng::Time::SetTimeScale(0);
    const float s0 = hint->transform().localScale().x;
    const float y0 = spinner->transform().eulerAngles().y;
    Seconds(0.15f);
    EXPECT_NE(hint->transform().localScale().x, s0);
    EXPECT_NEAR(spinner->transform().eulerAngles().y, y0, 1e-3f);
    eng::Time::SetTimeScale(1);
    Seconds(0.5f);
    EXPECT_NEAR(std::fmod(spinner->transform().eulerAngles().y - y0 + 360.0f, 360.0f), 50, 2);
    // Hidden, the pulse stops at scale 1.
    hint->SetActive(false);
    EXPECT_FLOAT_EQ(hint->transform().localScale().x, 1);
    for (int i = 0; i < 40; ++i) {  // a pulse between 0.95 and 1.1 while shown
        hint->SetActive(true);
        Step();
        EXPECT_GE(hint->transform().localScale().x, 0.95f - 1e-4f);
        EXPECT_LE(hint->transform().localScale().x, 1.1f + 1e-4f);
    }
}

}  // namespace
