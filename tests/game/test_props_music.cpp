// The three music tracks and their fades.
#include <gtest/gtest.h>

#include <memory>

#include "GameFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/core/Time.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GameplayManager.h"

namespace testgame {
namespace {

using Kovalt::Manager::EffectManager;

// Sends volume targets to the effect manager's SetBgMusic and watches three audio sources fade
// toward them in a world stepped at 60 frames a second. SetUp builds the data manager, whose music
// switch one test turns off and on, then the effect manager, and gives the three sources one
// shared clip. A test sets targets, lets time pass with Seconds and compares volumes and playing
// states. The time scale is global, so it is put back to 1 both before and after a test.
struct MusicTest : GameFixture {
    EffectManager* em = nullptr;
    Kovalt::Manager::DataManager* dm = nullptr;

    void SetUp() override {
        GameFixture::SetUp();
        eng::Time::SetTimeScale(1);
        dm = MakeDataManager();
        world.Batch([&] {
            em = world.CreateObject("EffectManager")->AddComponent<EffectManager>();
            em->loadContent = false;
        });
        auto song = std::make_shared<eng::AudioClip>();
        // Silence is enough here: the tests read volume and playing state, not the samples.
        song->samples.assign(48000, 0.0f);
        song->loopable = true;
        for (eng::AudioSource* s : Sources()) s->clip = song;
        Seconds(0.1f);
    }
    void TearDown() override {
        eng::Time::SetTimeScale(1);
        GameFixture::TearDown();
    }
    std::array<eng::AudioSource*, 3> Sources() {
        return {em->menuMusic.get(), em->ingameMusic.get(), em->ingameBossMusic.get()};
    }
    void Seconds(float s) {
        // Adding 0.5 rounds to the nearest whole frame, so 0.55 s runs 33 frames. Plain truncation
        // would lose a frame whenever the float product fell just short.
        for (int i = 0; i < int(s * 60 + 0.5f); ++i) world.Step(1.0f / 60);
    }
    // Volume and playing state of the three tracks.
    void Expect(float menu, bool menuOn, float fight, bool fightOn, float boss, bool bossOn, const char* when) {
        // The trace names the moment under test, since a failure in this helper reports the same
        // line for all its callers.
        SCOPED_TRACE(when);
        EXPECT_NEAR(em->menuMusic->volume, menu, 1e-4f);
        EXPECT_EQ(em->menuMusic->isPlaying(), menuOn);
        EXPECT_NEAR(em->ingameMusic->volume, fight, 1e-4f);
        EXPECT_EQ(em->ingameMusic->isPlaying(), fightOn);
        EXPECT_NEAR(em->ingameBossMusic->volume, boss, 1e-4f);
        EXPECT_EQ(em->ingameBossMusic->isPlaying(), bossOn);
    }
};

TEST_F(MusicTest, TheGameStartsSilentAndTheMainScreenFadesTheMenuTrackIn) {
    ASSERT_TRUE(em->menuMusic && em->ingameMusic && em->ingameBossMusic);
    for (eng::AudioSource* s : Sources()) EXPECT_TRUE(s->loop);
    Expect(0, false, 0, false, 0, false, "start");
    em->SetBgMusic(0.24f, 0, 0);
    Expect(0, true, 0, false, 0, false, "at once");
    Seconds(1);
    // Halfway through the 2 s the eased fade has covered 1 - 0.5 * 0.5 = 0.75 of the way, 0.18. A
    // linear fade would stand at 0.12 and fail.
    EXPECT_NEAR(em->menuMusic->volume, 0.24f * 0.75f, 0.005f);  // halfway, eased out
    Seconds(1.05f);
    Expect(0.24f, true, 0, false, 0, false, "after 2 s");
}

TEST_F(MusicTest, PlayFadesTheMenuOutOverTwoSecondsAndTheFightTrackInOverHalfASecond) {
    em->SetBgMusic(0.24f, 0, 0);
    Seconds(2.1f);
    em->SetBgMusic(0, 0.2f, 0);
    Seconds(0.55f);
    EXPECT_TRUE(em->menuMusic->isPlaying());
    // Only 0.55 s of the menu's 2 s fade has passed, while the fight track has already arrived.
    EXPECT_GT(em->menuMusic->volume, 0.05f);
    EXPECT_NEAR(em->ingameMusic->volume, 0.2f, 1e-4f);
    EXPECT_TRUE(em->ingameMusic->isPlaying());
    Seconds(1.5f);
    Expect(0, false, 0.2f, true, 0, false, "after 2 s");
}

TEST_F(MusicTest, TheBossSectionSwapsTheFightTrackForTheBossTrackInHalfASecond) {
    em->SetBgMusic(0, 0.2f, 0);
    Seconds(0.6f);
    em->SetBgMusic(0, 0, 0.2f);
    Seconds(0.25f);
    // Halfway through the swap both tracks sound: the old one stops at the end of its fade, not at
    // the start.
    EXPECT_TRUE(em->ingameMusic->isPlaying());
    EXPECT_GT(em->ingameBossMusic->volume, 0.0f);
    Seconds(0.3f);
    Expect(0, false, 0, false, 0.2f, true, "after 0.5 s");
}

TEST_F(MusicTest, TheMusicSwitchSilencesEverythingAtOnceAndTurnedOnTheMenuStartsFromZero) {
    em->SetBgMusic(0.24f, 0.2f, 0);
    Seconds(0.3f);
    dm->TurnMusic();
    ASSERT_FALSE(dm->IsMusicOn());
    // The menu target is not 0, yet with the switch off it must start nothing.
    em->SetBgMusic(0.24f, 0, 0);
    Expect(0, false, 0, false, 0, false, "switched off");
    // Three seconds outlast the 2 s menu fade, so a fade left over from before the switch would
    // show up here.
    Seconds(3);
    Expect(0, false, 0, false, 0, false, "no fade comes back");
    dm->TurnMusic();
    em->SetBgMusic(0.24f, 0, 0);
    Expect(0, true, 0, false, 0, false, "switched on");
    Seconds(2.05f);
    Expect(0.24f, true, 0, false, 0, false, "faded in");
}

TEST_F(MusicTest, TheSameTargetsChangeNothingOnceFadedAndRestartAFadeUnderWay) {
    em->SetBgMusic(0.24f, 0, 0);
    Seconds(2.1f);
    em->SetBgMusic(0.24f, 0, 0);
    Seconds(0.5f);
    Expect(0.24f, true, 0, false, 0, false, "steady");

    em->SetBgMusic(0, 0, 0);
    Seconds(1);
    const float mid = em->menuMusic->volume;
    ASSERT_GT(mid, 0.0f);
    ASSERT_LT(mid, 0.24f);
    em->SetBgMusic(0, 0, 0);  // the fade starts again from here, for the full 2 s
    // A fade that had not restarted had 1 s left and would be over by now; the restarted one still
    // has half a second to go.
    Seconds(1.5f);
    EXPECT_GT(em->menuMusic->volume, 0.0f);
    EXPECT_TRUE(em->menuMusic->isPlaying());
    Seconds(0.6f);
    Expect(0, false, 0, false, 0, false, "faded out");
}

TEST_F(MusicTest, FadesGoOnWhileTheGameIsPaused) {
    // The world is still stepped at 1/60, so a fade counting scaled time would stay at 0.
    eng::Time::SetTimeScale(0);
    em->SetBgMusic(0.24f, 0, 0);
    Seconds(2.1f);
    EXPECT_NEAR(em->menuMusic->volume, 0.24f, 1e-4f);
}

// The first touch can come in the very frame the main screen asked for the
// menu track: its fade-in, still at 0, must not go on under the fight.
TEST_F(MusicTest, TheFirstTouchStartsTheFightTrackEvenInTheFrameTheMenuTrackWasAskedFor) {
    Kovalt::Manager::GameplayManager* gm = nullptr;
    world.Batch([&] { gm = world.CreateObject("GameplayManager")->AddComponent<Kovalt::Manager::GameplayManager>(); });
    world.Step(1.0f / 60);
    em->SetBgMusic(0.24f, 0, 0);
    // No step runs between the two requests, so the menu fade has not moved when the fight begins.
    gm->OnStartGame();
    Seconds(2.1f);
    Expect(0, false, 0.2f, true, 0, false, "fighting");
}

}  // namespace
}  // namespace testgame
