/*
 * Reads and checks the game's content, then registers the two scenes that are built from it.
 * LoadContent works through catalogues, fighters, layouts and themes in turn, filling GameContent
 * or stopping with a message at the first fault; CheckContent needs only the catalogues, while
 * CheckLevelSections also needs the layouts and so comes last. RegisterScenes fills the shared
 * asset catalogue with templates and gives the game scene its own copy of the content, so each
 * reload builds from the same data. Start loads a scene by its number, so the scenes must be
 * registered before it.
 */
#include "game/Boot.h"
#include "game/Content/Props.h"

#include "engine/services/RewardedVideo.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>

#include "engine/core/File.h"
#include "engine/core/Json.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas2D.h"
#include "game/Content/Arena.h"
#include "game/Content/Fighters.h"
#include "game/Content/Stage.h"
#include "game/Controller/MapManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Controller/PlayerInput.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GuiManager.h"
#include "game/Manager/TimeManager.h"
#include "game/Services/AdsController.h"
#include "game/Services/MainThreadDispatcher.h"
#include "game/UI/GameUI.h"
#include "game/UI/UILoading.h"
#include "game/StateMachine/ActionLibrary.h"
#include "game/Services/PlatformObjects.h"
#include "game/UI/SettingPopup.h"

namespace Kovalt {

using Manager::DataManager;
using Manager::TimeManager;
using nlohmann::json;

namespace {

// The messages for "width" and "length" spell this limit out as 1000, so they have to change along
// with it.
constexpr float kMaxSectionSize = 1000;  // world units

// The files of the content's folders that the game names things from.
constexpr const char* kRequiredFiles[] = {
    "actions/attacks.json", "actions/common.json",  "effects/combat.json", "effects/items.json",
    "effects/movement.json", "effects/slashes.json", "sounds/combat.json",  "sounds/mix.json",
    "sounds/movement.json",  "sounds/music.json",    "sounds/ui.json",      "sounds/voices.json",
    "sounds/weapons.json",
};

// Parses one list of sections and stops at the first fault. The output is cleared first and filled
// entry by entry, so after a failure it may hold the entries that came before the faulty one.
bool ParseSectionList(const json& doc, const char* key, std::string_view file, std::vector<SectionTemplate>& out,
                      std::string* error) {
    auto fail = [&](const std::string& what) {
        if (error) *error = std::string(file) + ": " + what;
        return false;
    };
    auto it = doc.find(key);
    if (it == doc.end() || !it->is_array()) return fail(std::string("\"") + key + "\" must be an array of sections");
    out.clear();
    for (size_t i = 0; i < it->size(); ++i) {
        const json& e = (*it)[i];
        const std::string entry = std::string(key) + " entry " + std::to_string(i);
        if (!e.is_object()) return fail(entry + ": not a JSON object");
        SectionTemplate t;
        auto idx = e.find("index");
        // Other code picks sections by their position in the list, so the written index has to
        // agree with it. The comparison is made in 64 bits, before any narrowing to int could turn
        // a huge number into a matching one.
        if (idx == e.end() || !idx->is_number_integer() || idx->get<int64_t>() != int64_t(i))
            return fail(entry + ": \"index\" must be " + std::to_string(i) + ", its place in the list");
        t.index = int(i);
        // Returns whether the field is acceptable. A missing or null value passes only when the
        // field is optional, and then leaves the default; a value of another type fails either
        // way; an empty string fails only when the field is required.
        auto str = [&](const char* k, std::string& f, bool required) {
            auto v = e.find(k);
            if (v == e.end() || v->is_null()) return !required;
            if (!v->is_string()) return false;
            f = v->get<std::string>();
            return !(required && f.empty());
        };
        // Numbers have no optional form: a missing key fails just like a value that JsonFloat
        // turns down.
        auto num = [&](const char* k, float& f) {
            auto v = e.find(k);
            return v != e.end() && eng::JsonFloat(*v, f, 0.01f, kMaxSectionSize);
        };
        if (!str("name", t.name, true)) return fail(entry + ": \"name\" must be a non-empty string");
        if (!str("shape", t.shape, true)) return fail(entry + ": \"shape\" must be a non-empty string");
        if (!num("width", t.width)) return fail(entry + ": \"width\" must be a number above 0, at most 1000");
        if (!num("length", t.length)) return fail(entry + ": \"length\" must be a number above 0, at most 1000");
        if (!str("description", t.description, false)) return fail(entry + ": \"description\" must be a string");
        if (!str("theme", t.theme, false)) return fail(entry + ": \"theme\" must be a string");
        out.push_back(std::move(t));
    }
    return true;
}

// Ids (first of each kept) must run 0..N-1.
template <class Rec>
bool CheckIds(const std::vector<Rec>& list, const std::string& file, const char* what, std::string* error) {
    // Maps each id to the entry where it first appears; try_emplace leaves an existing key alone,
    // so later repeats are ignored. The map is ordered, so the loop below meets the ids in
    // ascending order.
    std::map<int, size_t> first;
    for (size_t i = 0; i < list.size(); ++i) first.try_emplace(list[i].id, i);
    if (first.empty()) {
        if (error) *error = file + ": the catalogue lists no " + what;
        return false;
    }
    // Since the ids ascend, the first mismatch is either a negative id or the first gap. Ids 0, 1,
    // 3 match twice, then 3 meets an expected 2, and the message names the entry holding id 3 and
    // says that id 2 is missing.
    int expect = 0;
    for (const auto& [id, entry] : first) {
        if (id != expect) {
            if (error) {
                *error = file + ": entry " + std::to_string(entry) + " (id " + std::to_string(id) + "): ";
                *error += id < 0 ? "an id must be 0 or more"
                                 : "ids must run from 0 without gaps, and id " + std::to_string(expect) + " is missing";
            }
            return false;
        }
        ++expect;
    }
    return true;
}

}  // namespace

bool SectionCatalogue::Parse(std::string_view text, std::string_view file, SectionCatalogue& out,
                             std::string* error) {
    json doc;
    std::string why;
    if (!eng::ParseJson(text, doc, &why) || !doc.is_object()) {
        if (error) *error = std::string(file) + ": " + (why.empty() ? "not a JSON object" : why);
        return false;
    }
    // The boss list is parsed only when the ordinary one passed, so the message describes the
    // first fault found.
    return ParseSectionList(doc, "sections", file, out.sections, error) &&
           ParseSectionList(doc, "boss_sections", file, out.bossSections, error);
}

// The output is filled step by step, so after a false return it may be half filled and must not be
// used. The paths are set first because the later messages name the files by them.
bool Boot::LoadContent(const std::string& contentDir, GameContent& out, std::string* error) {
    namespace fs = std::filesystem;
    out.heroFile = (fs::path(contentDir) / "heroes.json").string();
    out.levelFile = (fs::path(contentDir) / "levels.json").string();
    out.sectionFile = (fs::path(contentDir) / "sections.json").string();
    out.themeFile = (fs::path(contentDir) / "themes.json").string();
    std::string sectionText;
    if (!eng::ReadFile(out.heroFile, out.heroDataJson, error) || !eng::ReadFile(out.levelFile, out.levelDataJson, error) ||
        !eng::ReadFile(out.sectionFile, sectionText, error))
        return false;
    if (!SectionCatalogue::Parse(sectionText, out.sectionFile, out.sections, error)) return false;
    // Needs nothing but the two catalogue texts and the section lists, so it can run before the
    // layouts are read.
    if (!CheckContent(out, error)) return false;
    // The folders of actions, effects and sounds are read whole, so a file
    // missing from one would go unnoticed: heroes without attacks, a silent
    // game. Each file the game looks things up in must be there.
    for (const char* name : kRequiredFiles) {
        // Only whether the file can be read matters here; the text is dropped at the end of each
        // round.
        std::string text;
        if (!eng::ReadFile((fs::path(contentDir) / name).string(), text, error)) return false;
    }
    // Actions and effects are read where they are first used; a broken one
    // must stop the game here, not leave it running without them.
    StateMachine::ActionLibrary actions;
    if (!actions.LoadDirectory((fs::path(contentDir) / "actions").string(), error)) return false;
    Manager::EffectManager effects;  // not in a world: only its reading of the files
    if (!effects.LoadEffects((fs::path(contentDir) / "effects").string(), error)) return false;
    out.settingsFile = (fs::path(contentDir) / "settings.json").string();
    std::string settingsText;
    if (!eng::ReadFile(out.settingsFile, settingsText, error) ||
        !Content::Settings::Parse(settingsText, out.settingsFile, out.settings, error))
        return false;
    // Loading goes on over many files: a stop asked for meanwhile ends it.
    auto stopped = [error] {
        // Fills in the message itself, so a caller only has to return false. It is asked before
        // the fighters and again before each section, so a quit during the layouts takes effect
        // once the section in hand is done.
        if (!eng::Application::QuitRequested()) return false;
        if (error) *error = "stopped: the game is quitting";
        return true;
    };
    if (stopped()) return false;
    // The fighters' bodies, rigs, animator controllers and actions.
    if (!Content::Arena::LoadContent(contentDir, error)) return false;

    // Each section's layout, in a file named after it.
    std::vector<std::string> kinds;
    // The enemy kinds of the fighter catalogue, taken after Arena::LoadContent has run and handed
    // to the parser of every layout.
    for (const auto& [kind, def] : Content::Arena::Catalog().enemies) kinds.push_back(kind);
    for (auto* list : {&out.sections.sections, &out.sections.bossSections}) {
        const bool boss = list == &out.sections.bossSections;
        for (SectionTemplate& t : *list) {
            if (stopped()) return false;
            // The name becomes part of a path just below, so it has to be checked before the path
            // is put together.
            if (!eng::IsPlainName(t.name)) {
                if (error)
                    *error = out.sectionFile + ": " + (boss ? "boss_sections" : "sections") + " entry " +
                             std::to_string(t.index) + ": \"name\" " + eng::kPlainNameRule + " (it names the layout file)";
                return false;
            }
            t.layoutFile = (fs::path(contentDir) / "sections" / (t.name + ".json")).string();
            std::string text;
            if (!eng::ReadFile(t.layoutFile, text, error)) return false;
            auto layout = std::make_shared<Content::SectionLayout>();
            if (!Content::ParseSectionLayout(text, t.layoutFile, kinds, *layout, error)) return false;
            // Name and boss flag come from the catalogue, not from the layout file. They must be
            // set before the move, because the template holds the layout as const. Copies of the
            // content then share this one layout.
            layout->name = t.name;
            layout->boss = boss;
            t.layout = std::move(layout);
        }
    }
    std::string themeText;
    if (!eng::ReadFile(out.themeFile, themeText, error)) return false;
    if (!Content::ParseThemes(themeText, out.themeFile, out.themes, error)) return false;
    return CheckLevelSections(out, error);
}

// Parses the level catalogue again from its text, so it can be called on its own, and stops at the
// first section without the enemies it needs.
bool Boot::CheckLevelSections(const GameContent& content, std::string* error) {
    std::vector<DataManager::LevelData> levels;
    if (!DataManager::ParseLevels(content.levelDataJson, content.levelFile, levels, error)) return false;
    std::map<int, bool> seen;
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& l = levels[i];
        // Only the first entry of a repeated id counts, as in CheckIds.
        if (!seen.try_emplace(l.id, true).second) continue;
        const std::vector<int> config = DataManager::BuildConfig(l);
        // The first section is the start area, unless it is the only one.
        for (size_t k = config.size() > 1 ? 1 : 0; k < config.size(); ++k) {
            // Only the last section of a boss level is looked up in the boss list. For a boss
            // level with the configuration 0, 2, 1, the 0 is skipped as the start area, 2 is
            // checked in the ordinary list and 1 in the boss list.
            const bool boss = k + 1 == config.size() && l.HasBoss();
            const auto& list = boss ? content.sections.bossSections : content.sections.sections;
            if (config[k] < 0 || size_t(config[k]) >= list.size()) continue;  // CheckContent names these
            const SectionTemplate& t = list[size_t(config[k])];
            // A section without a layout is passed over, so this check says nothing about content
            // whose layouts have not been loaded.
            if (!t.layout) continue;
            // In a boss section only an enemy of kind "boss" with fromLv 0 counts, whatever the
            // level's enemy_lv; other enemies there do not satisfy the check. An ordinary section
            // needs at least one enemy at that enemy_lv.
            if (boss ? !std::any_of(t.layout->enemies.begin(), t.layout->enemies.end(),
                                    [](const auto& e) { return e.kind == "boss" && e.fromLv == 0; })
                     : t.layout->EnemiesAt(l.enemy_lv) == 0) {
                if (error)
                    *error = content.levelFile + ": entry " + std::to_string(i) + " (id " + std::to_string(l.id) +
                             "): section " + std::to_string(k + 1) + " (" + t.name + ") has " +
                             (boss ? "no boss standing from the first enemy level in " + t.layoutFile
                                   : "no enemy at enemy_lv " + std::to_string(l.enemy_lv) + " in " + t.layoutFile);
                return false;
            }
        }
    }
    return true;
}

// The ids are checked before the module references, and each catalogue is parsed into a local list
// that is dropped on return: the content itself is left unchanged.
bool Boot::CheckContent(const GameContent& content, std::string* error) {
    std::vector<DataManager::HeroData> heroes;
    if (!DataManager::ParseHeroes(content.heroDataJson, content.heroFile, heroes, error)) return false;
    if (!CheckIds(heroes, content.heroFile, "heroes", error)) return false;

    std::vector<DataManager::LevelData> levels;
    if (!DataManager::ParseLevels(content.levelDataJson, content.levelFile, levels, error)) return false;
    if (!CheckIds(levels, content.levelFile, "levels", error)) return false;

    const size_t ordinary = content.sections.sections.size();
    const size_t boss = content.sections.bossSections.size();
    std::map<int, bool> seen;
    for (size_t i = 0; i < levels.size(); ++i) {
        const auto& l = levels[i];
        if (!seen.try_emplace(l.id, true).second) continue;  // a later duplicate is never used
        const std::string entry = content.levelFile + ": entry " + std::to_string(i) + " (id " + std::to_string(l.id) + ")";
        // The highest filled slot, which is also where a boss section would be. Empty slots before
        // it are allowed and skipped below: with module_1 = 0, module_2 = -1 and module_3 = 2,
        // last becomes 2 and only module_1 and module_3 are checked, the latter against the boss
        // list if the level has a boss.
        int last = -1;
        for (int s = 0; s < DataManager::LevelData::kModuleSlots; ++s)
            if (l.Module(s) >= 0) last = s;
        if (last < 0) {
            if (error) *error = entry + ": the level lists no section (module_1 .. module_9)";
            return false;
        }
        for (int s = 0; s <= last; ++s) {
            const int m = l.Module(s);
            if (m < 0) continue;
            const bool bossSlot = s == last && l.HasBoss();
            const size_t count = bossSlot ? boss : ordinary;
            if (size_t(m) >= count) {
                if (error) {
                    *error = entry + ": module_" + std::to_string(s + 1) + " is " + std::to_string(m) + ", but " +
                             content.sectionFile + " has " + std::to_string(count) +
                             (bossSlot ? " boss sections" : " sections");
                    // With an empty list there is no valid range to show, and count - 1 would wrap
                    // round, as size_t is unsigned.
                    if (count) *error += " (0 to " + std::to_string(count - 1) + ")";
                }
                return false;
            }
        }
    }
    return true;
}

// Call it after LoadContent has succeeded, as the templates are made from the loaded layouts. The
// scene builders run later, after this function has returned, so they capture the settings by
// value.
void Boot::RegisterScenes(eng::World& world, const GameContent& content, GameSceneSettings settings) {
    world.RegisterScene(kLoadingScene, "Loading", [settings](eng::World& w) {
        eng::GameObject* camera = w.CreateObject("Main Camera");
        camera->tag = "MainCamera";
        auto* cam = camera->AddComponent<eng::Camera>();
        cam->clearFlags = eng::CameraClear::SolidColor;
        cam->backgroundColor = {0.09f, 0.1f, 0.14f, 1};
        UI::BuildLoadingScreen(w, settings.loadingSeconds);
    });

    // The section and theme templates of the asset catalogue.
    AssetManager& assets = Content::Arena::Assets();
    // The asset catalogue is shared, so the old lists are emptied first; a second call then
    // replaces the templates and does not add to them.
    assets.mapModules.clear();
    assets.bossModules.clear();
    const int crates = content.settings.cratesFromLevel;
    // Templates are added in catalogue order. LoadContent gives every section a layout, so after
    // it none is left out and a template's position equals its section's index.
    for (const auto& t : content.sections.sections)
        if (t.layout) assets.mapModules.push_back(Content::MakeSectionTemplate(t.layout, crates));
    for (const auto& t : content.sections.bossSections)
        if (t.layout) assets.bossModules.push_back(Content::MakeSectionTemplate(t.layout, crates));
    assets.themeMaps = content.themes;
    assets.rocket = Content::RocketTemplate(content.settings.rocketBlastRadius);

    // One read-only copy, owned by the scene's builder, so the caller's content may go away after
    // registration and reloads need not read the files again.
    auto shared = std::make_shared<const GameContent>(content);
    world.RegisterScene(kGameScene, "Game", [shared, settings](eng::World& w) {
        // The persistent managers, in the order they must wake. A reload makes
        // fresh copies that destroy themselves on waking.
        auto* data = w.CreateObject("DataManager")->AddComponent<DataManager>();
        data->heroDataJson = shared->heroDataJson;
        data->levelDataJson = shared->levelDataJson;
        data->heroDataFile = shared->heroFile;
        data->levelDataFile = shared->levelFile;
        w.CreateObject("EffectManager")->AddComponent<Manager::EffectManager>();
        auto* time = w.CreateObject("TimeManager")->AddComponent<TimeManager>();
        // The content's gift time applies only when all three values are negative. If one of them
        // is 0 or more, the settings win and the negative ones count as 0: hours -1, minutes 30,
        // seconds -1 gives a countdown of 30 minutes.
        if (settings.shopRewardHours < 0 && settings.shopRewardMinutes < 0 && settings.shopRewardSeconds < 0) {
            // Whole minutes are split into hours and minutes: 90 becomes 1 h 30 min, and a value
            // of 0 or less falls back to 240, which is 4 h 0 min.
            const int minutes = shared->settings.shopGiftMinutes > 0 ? shared->settings.shopGiftMinutes : 4 * 60;
            time->shopRewardTimer.hh = minutes / 60;
            time->shopRewardTimer.mm = minutes % 60;
            time->shopRewardTimer.ss = 0;
        } else {
            time->shopRewardTimer.hh = std::max(0, settings.shopRewardHours);
            time->shopRewardTimer.mm = std::max(0, settings.shopRewardMinutes);
            time->shopRewardTimer.ss = std::max(0, settings.shopRewardSeconds);
        }
        Services::AddPlatformObjects(w, shared->settings);
        auto* ads = w.CreateObject("AdsController")->AddComponent<Services::AdsController>();
        ads->appkey = shared->settings.appkey;
        // The cap is set only when the simulated service is in use; with another one the cast
        // gives null and the setting has no effect.
        if (auto* stand = dynamic_cast<eng::SimulatedVideoService*>(&eng::RewardedVideoService::Main()))
            stand->SetFrequencyCap(shared->settings.videosPerHour);
        w.CreateObject("MainThreadDispatcher")->AddComponent<MainThreadDispatcher>();

        switch (settings.ground) {
            case GameSceneSettings::Ground::Arena:
                Content::Arena::Build(w, settings.arenaOptions);
                break;
            case GameSceneSettings::Ground::Level: {
                // The templates, on this copy and on the manager that a reload keeps.
                data->assetManager = &Content::Arena::Assets();
                if (auto* dm = DataManager::Instance()) dm->assetManager = &Content::Arena::Assets();
                // The scene managers, the joystick, the camera rig.
                Manager::GameplayManager* gm = Content::Stage::Build(w);
                // Where waiting enemies stand round the hero, when the content sets it.
                for (auto [rings, config] : {std::pair{&shared->settings.meleeRings, &gm->aiMelee},
                                             std::pair{&shared->settings.rangedRings, &gm->aiLargeRange}})
                    if (!rings->capacity.empty()) {
                        // Capacity and radius are replaced together; when the content gives no
                        // capacity, both keep the values the manager already has.
                        config->capacity = rings->capacity;
                        config->radius = rings->radius;
                    }
                // The level's sections, built when the scene starts.
                auto* map = w.CreateObject("MapManager")->AddComponent<Controller::MapManager>();
                // The map manager is created after Stage::Build has returned, so the gameplay
                // manager has to be given its reference here.
                gm->mapManager = eng::Ref<Controller::MapManager>(map);
                break;
            }
            case GameSceneSettings::Ground::None:
                break;
        }
        // The screens.
        if (settings.screens) {
            // The screens come after the ground because this looks for an object by name that must
            // already exist. If there is none, the screens are built with a null input.
            eng::GameObject* input = w.Find("PlayerInput");
            Manager::GuiManager* gui =
                UI::BuildGameUI(w, input ? input->GetComponent<Controller::PlayerInput>() : nullptr);
            // A missing GUI and a missing popup both end up as null here, and the two texts are
            // then not set.
            if (UI::SettingPopup* popup = gui ? gui->settingPopup.get() : nullptr) {
                popup->appIdentifier = shared->settings.appIdentifier;
                popup->privacyPolicyUrl = shared->settings.privacyPolicyUrl;
            }
        }
    });
}

void Boot::Start(eng::World& world) { world.LoadSceneNow(kLoadingScene); }

}  // namespace Kovalt
