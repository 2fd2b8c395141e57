/*
 * Builds a level as a row of sections and moves the fight along it. SpawnMap applies the theme,
 * builds and places the sections, registers the first one's enemies and spawns the hero. After
 * that currentModulesIndex decides which section the other calls act on: CanNextModule opens the
 * way out of a cleared section without moving the index, and LoadNextModule later retires that
 * section and steps the index on. The two therefore have to run in that order for each section.
 */
#include "game/Controller/MapManager.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/RenderSettings.h"
#include "game/Controller/MapModule.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/IngameScreen.h"

namespace Kovalt::Controller {

using Kovalt::Manager::CharacterManager;
using Kovalt::Manager::DataManager;
using Kovalt::Manager::EffectManager;
using Kovalt::Manager::GameplayManager;

void MapManager::Awake() {
    instance_ = this;
    currentModulesIndex = 0;
    modules.clear();
    HasBoss = false;
}

void MapManager::ApplyTheme(int level) {
    auto* dm = DataManager::Instance();
    AssetManager* assets = dm ? dm->assetManager : nullptr;
    if (!assets || assets->themeMaps.empty() || level < 0) return;
    // The cycle is five themes long: level 7 takes entry 2. If the list has no such entry, the
    // scene and theme_ stay as they were.
    const size_t index = size_t(level % 5);
    if (index >= assets->themeMaps.size()) return;
    theme_ = assets->themeMaps[index];
    eng::Theme t;
    t.skyTop = theme_.skyTop;
    t.skyHorizon = theme_.skyHorizon;
    t.skyBottom = theme_.skyBottom;
    t.fogColor = theme_.fogColor;
    t.fogStart = theme_.fogStart;
    t.fogEnd = theme_.fogEnd;
    eng::RenderSettings::Current().ApplyTheme(t);
    if (eng::DirectionalLight* sun = eng::DirectionalLight::Main()) {
        sun->color = theme_.lightColor;
        sun->intensity = theme_.lightIntensity;
        sun->ambientSky = theme_.ambientSky;
        sun->ambientGround = theme_.ambientGround;
        sun->transform().SetEulerAngles(theme_.lightAngles);
    }
}

void MapManager::SpawnMap() {
    auto* dm = DataManager::Instance();
    if (!dm) return;
    // The theme has to be set before the loop, because each section's options copy their floor
    // tint from theme_.
    ApplyTheme(dm->userData.currentLevel);
    currentModulesIndex = 0;
    modules.clear();
    HasBoss = false;

    AssetManager* assets = dm->assetManager;
    if (!assets) return;
    const DataManager::LevelData& level = dm->GetCurrentLevelData();
    const std::vector<int>& config = dm->GetCurrentLevelConfig();
    const size_t n = config.size();
    for (size_t i = 0; i < n; ++i) {
        const int entry = config[i];
        const bool boss = i + 1 == n && level.boss_lv >= 0;
        // Overwritten on each pass, so after the loop it holds the answer for the last entry of
        // the level.
        HasBoss = boss;
        const std::vector<AssetManager::SectionTemplate>& list = boss ? assets->bossModules : assets->mapModules;
        // The content check at start-up guarantees every entry exists.
        if (entry < 0 || size_t(entry) >= list.size()) continue;
        const AssetManager::SectionTemplate& section = list[size_t(entry)];
        AssetManager::SectionOptions options;
        // A level of one section gets no start area.
        options.startArea = i == 0 && n > 1;
        options.enemyLv = level.enemy_lv;
        options.floorTint = theme_.floorTint;
        // The lambda captures section and options by reference, and options ends with this pass of
        // the loop, so the template must not be kept beyond it.
        const eng::Template t{section.name, [&](eng::GameObject& root) {
                                  if (section.build) section.build(root, options);
                              }};
        eng::GameObject* go = world().Instantiate(t, &transform());
        MapModule* module = go->GetComponent<MapModule>();
        if (!module) continue;
        module->isLastModule = i + 1 == n;
        if (!modules.empty()) {
            // Along z only: x and y stay as built.
            MapModule* prev = modules.back().get();
            eng::GameObject* c = prev ? prev->connection.get() : nullptr;
            eng::Transform& from = c ? c->transform() : prev->transform();
            eng::Vec3 p = go->transform().position();
            // Measured from the previous section's connection, or from its root if it has none: a
            // connection at z 40 puts this section at z 115. The connection may still be inactive,
            // as its transform can be read all the same.
            p.z = from.position().z + kModuleSpacing;
            go->transform().SetPosition(p);
        }
        modules.emplace_back(module);
        // Counts the sections built so far rather than using i, so skipped entries don't matter:
        // the first one built stands at once, the second drops in and later ones hide.
        if (modules.size() == 1)
            module->ShowMap(true, local_y);
        else if (modules.size() == 2)
            module->ShowMap(false, local_y);
        else
            module->HideMap();
    }
    if (MapModule* first = GetCurrentModule()) first->LoadMaps();
    // The hero's position is read from the first section, which is already at its final height
    // because ShowMap was told to place it at once. A section still dropping would give a point
    // too high.
    SpawnPlayer(dm->userData.currentCharacterId);
}

void MapManager::SpawnPlayer(int id) {
    MapModule* m = GetCurrentModule();
    auto* cm = CharacterManager::Instance();
    if (!m || !cm) return;
    cm->SpawnPlayer(m->PlayerPosition(), id);
}

MapModule* MapManager::GetCurrentModule() const {
    // Covers the time before SpawnMap too, when the list is empty. A null result can also mean
    // that the section itself is gone, so callers test it.
    if (currentModulesIndex < 0 || size_t(currentModulesIndex) >= modules.size()) return nullptr;
    return modules[size_t(currentModulesIndex)].get();
}

// More than a question: when the current section has no enemies left, the call itself updates the
// stage display and then either wins the level or opens the way and brings in the next section.
// Each further call on a cleared section does all of that again.
bool MapManager::CanNextModule() {
    MapModule* m = GetCurrentModule();
    if (!m || !m->CanNextModule()) return false;
    auto* gm = GameplayManager::Instance();
    if (auto* gui = Kovalt::Manager::GuiManager::Instance(); gui && gui->ingameScreen) gui->ingameScreen->UpdateStage();
    if (m->isLastModule) {
        if (gm) gm->OnEndGame(true);
        return true;
    }
    m->ShowConnection();
    ShowNextModule();
    return true;
}

void MapManager::ShowNextModule() {
    const size_t next = size_t(currentModulesIndex) + 1;
    // The index needs its own test for negatives, as the sum hides them: -1 turned into size_t
    // wraps, and adding 1 gives 0, which would pass as a valid section.
    if (currentModulesIndex < 0 || next >= modules.size()) return;
    if (MapModule* m = modules[next].get()) m->ShowMap(false, local_y);
}

void MapManager::LoadNextModule() {
    const size_t next = size_t(currentModulesIndex) + 1;
    if (currentModulesIndex < 0 || next >= modules.size()) return;
    // Has to come before the index moves, since GetCurrentModule would then return the new section
    // and the old one would keep its enemies registered.
    if (MapModule* m = GetCurrentModule()) m->LeaveMaps();
    ++currentModulesIndex;
    MapModule* m = GetCurrentModule();
    if (!m) return;
    m->LoadMaps();
    if (HasBoss && m->isLastModule) {
        if (auto* em = EffectManager::Instance()) em->SpawnSoundFightEffect(m->transform().position());
        if (auto* em = EffectManager::Instance()) em->SetBgMusic(0, 0, 0.2f);
    }
}

eng::GameObject* MapManager::GetNextPlayerPosition() const {
    const size_t next = size_t(currentModulesIndex) + 1;
    if (currentModulesIndex < 0 || next >= modules.size()) return nullptr;
    MapModule* m = modules[next].get();
    return m ? m->playerPosition.get() : nullptr;
}

}  // namespace Kovalt::Controller
