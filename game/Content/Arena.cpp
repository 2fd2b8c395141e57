/*
 * Loads the fighter catalogue into one process-wide state, then builds a scene from it in two
 * phases. LoadContent turns each definition into a template that SpawnEnemy later looks up by
 * kind, so a load has to succeed before enemies can be spawned. Build sets up the ground, light
 * and props at once but leaves the fighters to the spawnMap hook, which runs when the scene
 * starts. In play mode that hook hands the first group to the ArenaDirector, whose Update
 * registers it once the menu is left and then brings a new wave whenever the enemy registry is
 * empty.
 */
#include "game/Content/Arena.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "engine/audio/AudioSource.h"
#include "engine/core/Layers.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"
#include "engine/physics/Physics.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Texture.h"
#include "game/Content/Fighters.h"
#include "game/Content/Stage.h"
#include "game/Content/Props.h"
#include "game/Content/Sections.h"
#include "game/Core/DitherFade.h"
#include "engine/render/SpringArm.h"
#include "engine/render/SkinnedBody.h"
#include "game/Controller/Character.h"
#include "game/Controller/DamageDetector.h"
#include "game/Controller/PlayerCamera.h"
#include "game/Core/Trail_manager.h"
#include "game/Controller/PlayerInput.h"
#include "game/Core/AssetManager.h"
#include "game/Core/AttackInfo.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/EffectManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Core/GameLayers.h"

namespace Kovalt::Content {

namespace {

// `ok` is set last, so true means the catalogue, the hero list and the enemy templates are all
// filled. The templates sit in a std::map because its entries stay in place when others are added,
// and EnemyTemplate hands out pointers into it.
struct Loaded {
    bool ok = false;
    FighterCatalog catalog;
    AssetManager assets;
    std::map<std::string, eng::Template> enemies;
};

Loaded& State() {
    static Loaded s;
    return s;
}

// Sends in the waves of play mode.
class ArenaDirector : public eng::Component {
public:
    // The first group counts as wave 1, so the first one Update makes itself is wave 2, with 2 + 2
    // = 4 fighters.
    int wave = 1;
    std::vector<eng::Ref<Controller::Character>> ready;  // the first group, waiting for the start
    void Update() override {
        auto* gm = Manager::GameplayManager::Instance();
        auto* cm = Manager::CharacterManager::Instance();
        if (!gm || !cm || gm->OnMainMenu || gm->isEnded) return;
        if (!ready.empty()) {
            // A waiting fighter may be gone or dead by the time the fight starts, so each
            // reference is tested before it is registered.
            for (auto& r : ready)
                if (Controller::Character* c = r.get(); c && !c->IsDied) cm->AddEnemy(c);
            ready.clear();
            // Leaves the test for an empty registry to the next Update, so the group just
            // registered is not followed by a wave in the same call.
            return;
        }
        if (!cm->enemies().empty()) return;
        Controller::Character* hero = cm->player();
        // Tested before the counter moves, so frames without a hero use up no wave numbers.
        if (!hero) return;
        // Wave n: n + 2 fighters, a thrower from the second wave, a rocketeer
        // from the third, and the boss every third wave.
        static const char* kMelee[] = {"brawler", "swordsman", "brawler"};
        ++wave;
        const int count = wave + 2;
        const eng::Vec3 c = hero->transform().position();
        for (int i = 0; i < count; ++i) {
            // The melee kinds repeat by slot and the tests below replace single slots. Wave 2
            // gives brawler, knife_thrower, brawler, brawler; wave 3 gives boss, knife_thrower,
            // rocketeer, brawler, swordsman.
            const char* kind = kMelee[i % 3];
            if (i == 1 && wave >= 2) kind = "knife_thrower";
            if (i == 2 && wave >= 3) kind = "rocketeer";
            if (i == 0 && wave % 3 == 0) kind = "boss";
            // Even steps on a circle of radius 9 around the hero, a quarter turn apart for 4
            // fighters. Adding the wave number as radians turns the ring, so successive waves come
            // from different angles.
            float a = 6.2831853f * float(i) / float(count) + float(wave);
            eng::Vec3 p(c.x + 9 * std::cos(a), 0, c.z + 9 * std::sin(a));
            // Near an edge part of the ring would lie off the ground: with the hero at x = 15 a
            // fighter could land at x = 24 and is pulled back to 18, inside the default floor's
            // edge at 20.
            p.x = std::clamp(p.x, -18.0f, 18.0f);
            p.z = std::clamp(p.z, -18.0f, 18.0f);
            Arena::SpawnEnemy(world(), kind, p);
        }
    }
};

// The size goes to the collider and to the scale of a separate mesh child, so the root stays
// unscaled and the collider is not scaled twice. The mesh is the first child, which Build relies
// on when it adds the fade to a pillar.
eng::GameObject* Block(eng::World& world, const char* name, eng::Vec3 pos, eng::Vec3 size, eng::Color color,
                       int layer, eng::Transform* parent) {
    eng::GameObject* go = world.CreateObject(name, parent);
    go->SetLayer(layer);
    go->transform().SetPosition(pos);
    auto* col = go->AddComponent<eng::BoxCollider>();
    col->size = size;
    eng::GameObject* mesh = world.CreateObject("mesh", &go->transform());
    mesh->transform().SetLocalScale(size);
    mesh->AddComponent<eng::MeshRenderer>(eng::PrimitiveType::Box, eng::Material::Lit(color));
    return go;
}

}  // namespace

bool Arena::LoadContent(const std::string& contentDir, std::string* error) {
    Loaded& s = State();
    // After one success further calls do nothing, even with another directory. After a failure
    // `ok` is still false, so a later call tries again.
    if (s.ok) return true;
    std::string path = (std::filesystem::path(contentDir) / "fighters.json").string();
    if (!FighterCatalog::Load(path, s.catalog, error)) return false;
    s.assets.playerCharacters.clear();
    // Pushed in catalogue order, which FighterCatalog::Load forces to match the ids, so a hero's
    // id is also its index here.
    for (const FighterDef& h : s.catalog.heroes) s.assets.playerCharacters.push_back(MakeFighterTemplate(h));
    for (const auto& [kind, def] : s.catalog.enemies) s.enemies[kind] = MakeFighterTemplate(def);
    AddPropTemplates(s.assets);
    s.ok = true;
    return true;
}

const FighterCatalog& Arena::Catalog() { return State().catalog; }

const eng::Template* Arena::EnemyTemplate(const std::string& kind) {
    auto it = State().enemies.find(kind);
    return it == State().enemies.end() ? nullptr : &it->second;
}
AssetManager& Arena::Assets() { return State().assets; }

eng::GameObject* Arena::SpawnEnemy(eng::World& world, const std::string& kind, const eng::Vec3& position,
                                   bool enlist) {
    auto it = State().enemies.find(kind);
    if (it == State().enemies.end()) {
        eng::Log::Error("arena: no enemy kind \"%s\" in fighters.json", kind.c_str());
        return nullptr;
    }
    // The centre is the world origin. Height is dropped so the fighter stays upright, and a
    // position at the origin, which gives no direction to look along, takes a fixed rotation
    // instead.
    eng::Vec3 toCentre = -position;
    toCentre.y = 0;
    eng::Quat facing = eng::math::SqrMagnitude(toCentre) > 1e-6f ? eng::math::LookRotation(toCentre) : eng::Quat(1, 0, 0, 0);
    eng::GameObject* go = world.Instantiate(it->second, position, facing);
    auto* c = go->GetComponent<Controller::Character>();
    // The arena is no boss level of the catalogue; a boss that shows up at a
    // level without one fights at the first boss strength instead of none.
    auto* dm = Manager::DataManager::Instance();
    if (c && c->damageDetector() && c->damageDetector()->isBoss && dm && dm->GetCurrentLevelData().boss_lv < 0) {
        auto* dd = c->damageDetector();
        const bool buff = c->GetController() && c->GetController()->IsBuffAttack();
        dd->attack = Manager::DataManager::BossAttackAt(0, buff);
        // Health and its maximum are set together so the boss starts with a full bar at the new
        // strength.
        dd->health = dd->maxHealth = Manager::DataManager::BossHealthAt(0, buff);
    }
    if (enlist && c)
        if (auto* cm = Manager::CharacterManager::Instance()) cm->AddEnemy(c);
    return go;
}

void Arena::Build(eng::World& world, const ArenaOptions& opt) {
    StageOptions stage;
    stage.camera = opt.camera;
    Manager::GameplayManager* gm = Stage::Build(world, stage);

    eng::Theme theme;
    theme.skyTop = {0.28f, 0.5f, 0.86f, 1};
    theme.skyHorizon = {0.86f, 0.9f, 0.95f, 1};
    theme.skyBottom = {0.6f, 0.62f, 0.66f, 1};
    theme.fogColor = {0.8f, 0.86f, 0.93f, 1};
    theme.fogStart = 30;
    theme.fogEnd = 110;
    eng::RenderSettings::Current().ApplyTheme(theme);

    // The ground.
    eng::GameObject* level = world.CreateObject("Arena");
    float half = opt.floorSize * 0.5f;
    eng::GameObject* floor = world.CreateObject("Floor", &level->transform());
    floor->SetLayer(GameLayers::kGround);
    auto* fc = floor->AddComponent<eng::BoxCollider>();
    fc->size = {opt.floorSize, 1, opt.floorSize};
    // A box 1 thick centred at -0.5 has its top face at y = 0, the height the fighters are placed
    // at. The mesh below uses the same offset.
    fc->center = {0, -0.5f, 0};
    eng::GameObject* floorMesh = world.CreateObject("mesh", &floor->transform());
    floorMesh->transform().SetLocalPosition({0, -0.5f, 0});
    floorMesh->transform().SetLocalScale({opt.floorSize, 1, opt.floorSize});
    auto mat = eng::Material::Lit({1, 1, 1, 1});
    mat->SetMainTexture(eng::Texture::Checker(256, 16, {0.62f, 0.66f, 0.58f, 1}, {0.54f, 0.58f, 0.5f, 1}));
    auto* fr = floorMesh->AddComponent<eng::MeshRenderer>(eng::PrimitiveType::Box, mat);
    fr->castShadows = false;
    if (opt.decor) {
        const eng::Color stone{0.7f, 0.66f, 0.6f, 1};
        for (int i = 0; i < 4; ++i) {
            // The two low bits of i pick the signs, so the four values cover the four corners.
            // With a floor of 40 the pillars stand at 17 on each axis.
            float sx = (i & 1) ? 1.0f : -1.0f, sz = (i & 2) ? 1.0f : -1.0f;
            eng::GameObject* pillar = Block(world, "Pillar", {sx * (half - 3), 2.5f, sz * (half - 3)}, {1.6f, 5, 1.6f},
                                            stone, eng::Layers::kDefault, &level->transform());
            // Faded while it stands between the camera and the hero.
            if (eng::Transform* mesh = pillar->transform().childCount() ? pillar->transform().GetChild(0) : nullptr) {
                auto* fade = mesh->gameObject()->AddComponent<DitherFade>();
                const FadeRange range = FadeRangeAt(2.5f);
                fade->minDistance = range.minDistance;
                fade->maxDistance = range.maxDistance;
            }
        }
        for (const eng::Vec3& at : {eng::Vec3(half - 6, 0, 2), eng::Vec3(-half + 6, 0, -4), eng::Vec3(5, 0, -8),
                                    eng::Vec3(-6, 0, 6), eng::Vec3(-3, 0, -9)})
            BuildCrate(world, level, at);
    }

    // Added to the manager's own object, because the hook below looks the director up there to
    // decide whether the first group has to wait.
    if (opt.waves) gm->gameObject()->AddComponent<ArenaDirector>();

    // The hero and the enemies step on stage when the scene starts (after
    // every object of the scene is awake).
    gm->hooks.spawnMap = [&world, opt] {
        if (auto* dm = Manager::DataManager::Instance()) dm->assetManager = &Assets();
        // The menu track, as the main screen asks for it.
        if (auto* em = Manager::EffectManager::Instance()) em->SetBgMusic(0.24f, 0, 0);
        int hero = opt.heroId;
        if (hero < 0)
            if (auto* dm = Manager::DataManager::Instance()) hero = dm->userData.currentCharacterId;
        // An id that is still negative or past the end falls back to hero 0: with 3 heroes, a
        // saved id of 7 gives 0.
        if (hero < 0 || size_t(hero) >= Assets().playerCharacters.size()) hero = 0;
        if (auto* cm = Manager::CharacterManager::Instance()) cm->SpawnPlayer(opt.heroPosition, hero);
        std::vector<ArenaOptions::Spawn> enemies = opt.enemies;
        // An explicit list wins. Play mode gets the default group even when defaultEnemies is off,
        // since the director needs a first group to start from.
        if (enemies.empty() && (opt.defaultEnemies || opt.waves)) {
            enemies = {{"brawler", {-2.5f, 0, 3}},     {"brawler", {2.5f, 0, 3}},   {"swordsman", {0, 0, 4}},
                       {"knife_thrower", {-4, 0, 5}}, {"rocketeer", {4, 0, 5}}, {"boss", {0, 0, 6.5f}}};
        }
        ArenaDirector* director = nullptr;
        if (auto* gm = Manager::GameplayManager::Instance()) director = gm->GetComponent<ArenaDirector>();
        for (const auto& e : enemies) {
            // With a director the enemy is created but not registered, and waits in `ready`.
            // Without one it joins the registry at once.
            eng::GameObject* go = SpawnEnemy(world, e.kind, e.position, !director);
            if (director && go) director->ready.emplace_back(go->GetComponent<Controller::Character>());
        }
    };
}

}  // namespace Kovalt::Content
