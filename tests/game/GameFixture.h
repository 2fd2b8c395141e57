#pragma once
// Shared set-up of the game tests: no input left from an earlier test, an
// empty in-memory prefs store, a device clock the test sets, an analytics
// recorder, an empty object pool, and a World to put managers in.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/World.h"
#include "engine/platform/DateTime.h"
#include "engine/platform/Input.h"
#include "engine/platform/Prefs.h"
#include "engine/services/Analytics.h"
#include "game/Manager/DataManager.h"
#include "game/Utility/ObjectPool.h"

namespace testgame {

// Three heroes, four levels (a boss on the last).
inline const char* kHeroes = R"([
  {"id": 0, "name": "Rook", "attack": 0, "health": 0},
  {"id": 1, "name": "Brann", "price": 1500, "attack": 10, "health": 5},
  {"id": 2, "name": "Sable", "video": 3, "attack": 15}
])";
inline const char* kLevels = R"([
  {"id": 0, "enemy_lv": 0, "module_1": 0, "module_2": 1},
  {"id": 1, "enemy_lv": 1, "module_1": 2, "module_2": 0},
  {"id": 2, "enemy_lv": 2, "module_1": 1, "module_2": 2, "module_3": 0},
  {"id": 3, "enemy_lv": 4, "boss_lv": 0, "module_1": 0, "module_2": 1}
])";

struct GameFixture : ::testing::Test {
    eng::World world;
    eng::AnalyticsRecorder analytics;

    void SetUp() override {
        // Keys, pads and pointer events are process-wide: what one test
        // pushed and never stepped through must not reach the next.
        eng::Input::Reset();
        eng::Prefs::Main().DeleteAll();
        eng::Analytics::SetMain(&analytics);
        eng::DeviceClock::Set(eng::DateTime::FromParts(2026, 3, 5, 10, 0, 0, 0, 60));
        Kovalt::Utility::ObjectPool::Clear();
    }
    void TearDown() override {
        eng::Input::Reset();
        eng::Analytics::SetMain(nullptr);
        eng::DeviceClock::UseSystemClock();
    }

    // A DataManager woken in `world` with the given catalogues.
    Kovalt::Manager::DataManager* MakeDataManager(const std::string& heroes = kHeroes,
                                                  const std::string& levels = kLevels) {
        Kovalt::Manager::DataManager* dm = nullptr;
        world.Batch([&] {
            dm = world.CreateObject("DataManager")->AddComponent<Kovalt::Manager::DataManager>();
            dm->heroDataJson = heroes;
            dm->levelDataJson = levels;
        });
        return dm;
    }

    std::string Stored(const char* key) { return eng::Prefs::Main().GetString(key); }
};

}  // namespace testgame
