// The level manager (combo, coins, item buffs, start and end, the slot pass),
// the character registry and the effect manager.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/TempDir.h"
#include "FighterFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SoundLibrary.h"
#include "engine/platform/Paths.h"
#include "engine/render/Particles.h"
#include "game/Core/AssetManager.h"
#include "game/Core/Effect.h"
#include "game/Utility/ObjectPool.h"
#include "engine/ui/RectTransform.h"
#include "game/Manager/GuiManager.h"
#include "game/UI/EndgameScreen.h"
#include "game/UI/GameUI.h"
#include "game/UI/IngameScreen.h"
#include "game/Core/GameLayers.h"

using namespace testgame;
using Kovalt::Utility::ObjectPool;

namespace {

// Adds nothing to the fixture and gives these tests their own suite name. GoogleTest builds a new
// fixture object for each test, so members do not carry over.
struct LevelTest : FighterFixture {};

// The gains fit (10 + combo) * (1 + 0.1 * goldLv), doubled by the coin buff. Level 1 with combo 5
// makes 16.5, paid as 16. With the buff it pays 33 and not 32, so the doubling has to come before
// the rounding. Level 3 with combo 7 makes 22.1, paid as 22.
TEST_F(LevelTest, CoinsPerKill) {
    struct Case {
        int goldLv, combo;
        bool coinBuff;
        int gain;
    } cases[] = {{0, 0, false, 10}, {0, 1, false, 11}, {1, 5, false, 16}, {1, 5, true, 33}, {3, 7, false, 22}};
    for (const auto& c : cases) {
        // A new manager for each case, so totalCoin holds the coins of one kill and no buff is
        // left over from the case before.
        GameplayManager* g = nullptr;
        world.Batch([&] { g = world.CreateObject("gm")->AddComponent<GameplayManager>(); });
        dm->userData.goldLv = c.goldLv;
        g->combo = c.combo;
        if (c.coinBuff) g->itemProperties().SetCoin();
        g->AddCoin();
        EXPECT_EQ(g->totalCoin(), c.gain) << c.goldLv << " " << c.combo;
    }
}

TEST_F(LevelTest, ComboWindowAndTheHitLockOut) {
    Kovalt::Manager::GuiManager* gui = Kovalt::UI::BuildGameUI(world, nullptr);
    Step();
    gui->OnStartGame();
    Step(0.1f, 6);  // the HUD's refresh locks hits out for half a second
    gm->AddCombo();
    // The two waits, 1.9 s and 2.1 s, lie one 0.1 s step on either side of the 2 s window. A
    // change to the window's length needs both changed.
    Step(0.1f, 19);  // 1.9 s
    gm->AddCombo();
    EXPECT_EQ(gm->combo, 2);
    EXPECT_EQ(gui->ingameScreen->comboText->text, "x2");  // the HUD shows it
    EXPECT_TRUE(gui->ingameScreen->combo->activeSelf());
    Step(0.1f, 21);  // 2.1 s later the window has closed
    EXPECT_EQ(gm->combo, 0);
    EXPECT_FALSE(gui->ingameScreen->combo->activeSelf());
    gm->AddCombo();
    EXPECT_EQ(gm->combo, 1);
    gm->RefeshCombo(true);  // the hero is hit
    Step(0.1f, 3);
    // 0.3 s after the hero was hit this still falls in the half-second lock-out and is dropped.
    // The next try, at 0.6 s, counts and starts again from 1.
    gm->AddCombo();
    EXPECT_EQ(gm->combo, 0);
    Step(0.1f, 3);
    gm->AddCombo();
    EXPECT_EQ(gm->combo, 1);
}

TEST_F(LevelTest, ItemBuffRestartsAndHidesItsBarOnce) {
    Kovalt::Manager::GuiManager* gui = Kovalt::UI::BuildGameUI(world, nullptr);
    Step();
    gui->OnStartGame();
    eng::RectTransform* bar = gui->ingameScreen->attackBar.get();
    eng::Image* fillBar = gui->ingameScreen->attackFillBar.get();
    EXPECT_FLOAT_EQ(bar->anchoredPosition.x, 134);  // away
    gm->itemProperties().SetAttack();
    // Half a second is enough for the bar to finish its slide from 134 to -134.
    Step(0.25f, 2);
    EXPECT_FLOAT_EQ(bar->anchoredPosition.x, -134);  // slid in
    Step(0.25f, 78);  // 20 s in all
    EXPECT_NEAR(gm->itemProperties().attackTimer, 10.0f, 0.01f);
    // Picking the item up again sets the timer back to 30 s; it does not add to the 10 s left,
    // which would give 40. The bonus stays at 1.25 and does not stack.
    gm->itemProperties().SetAttack();
    EXPECT_FLOAT_EQ(gm->itemProperties().attackTimer, 30.0f);
    EXPECT_FLOAT_EQ(gm->itemProperties().attackValue, 1.25f);
    EXPECT_FLOAT_EQ(fillBar->fillAmount, 1.0f);  // refilled
    Step(0.25f, 1);
    // The fill is the time left over the full 30 s: after one 0.25 s frame, 29.75 / 30, about
    // 0.992.
    EXPECT_NEAR(fillBar->fillAmount, 29.75f / 30, 1e-4f);
    // With the single frame above this makes 126 * 0.25 = 31.5 s since the restart. The buff has
    // run out and the bar has had over a second to slide away.
    Step(0.25f, 125);
    EXPECT_FLOAT_EQ(gm->itemProperties().attackValue, 1.0f);
    EXPECT_FLOAT_EQ(bar->anchoredPosition.x, 134);  // slid away
    bar->anchoredPosition.x = 0;  // hidden once: a later frame does not slide it again
    Step(0.25f, 4);
    EXPECT_FLOAT_EQ(bar->anchoredPosition.x, 0);
}

TEST_F(LevelTest, StartAndEndHappenOnce) {
    Kovalt::Manager::GuiManager* gui = Kovalt::UI::BuildGameUI(world, nullptr);
    Step();
    gm->OnStartGame();
    EXPECT_TRUE(gui->ingameScreen->gameObject()->activeSelf());
    // Hidden by hand, so that a second start which showed the screen again would be noticed.
    gui->ingameScreen->gameObject()->SetActive(false);
    gm->OnStartGame();  // a second start shows nothing
    EXPECT_FALSE(gui->ingameScreen->gameObject()->activeSelf());
    gm->OnEndGame(false);
    // The opposite result, so a second ending that got through would show up as a win as well as a
    // second event.
    gm->OnEndGame(true);
    size_t results = 0;
    // The comparison adds 1 for a matching event and 0 for others, so unrelated events do not
    // disturb the count.
    for (const auto& e : analytics.events) results += e.name == "current_level";
    EXPECT_EQ(results, 1u);  // one ending, reported once
    EXPECT_FALSE(gui->endgameScreen->isWin());
    EXPECT_TRUE(gui->endgameScreen->reviveScreen->gameObject()->activeSelf());
}

// Enemies are served in the order they were registered. The test goes through three situations:
// ground everywhere, no ground at all, and no hero. Between them it clears canAttack by hand, so
// that a true value afterwards can come only from a new grant.
TEST_F(LevelTest, SlotPassGivesTheFirstTwoSlotsTheRightToAttack) {
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    // The check takes a layer mask, hence the shift: one bit, the ground layer's.
    gm->aiMelee.layerCheck = 1u << Kovalt::GameLayers::kGround;
    Fighter e[4];
    for (int i = 0; i < 4; ++i) {
        // The four stand at x = 10, 13, 16 and 19, well away from the hero, so the target checked
        // below comes from the slot pass and not from where they stand.
        e[i] = MakeFighter("e" + std::to_string(i), {10.0f + 3 * i, 0.05f, 10}, false);
        cm->AddEnemy(e[i].body);
    }
    Step();
    for (int i = 0; i < 2; ++i) EXPECT_TRUE(e[i].enemy()->canAttack) << i;
    EXPECT_FALSE(e[2].enemy()->canAttack);
    EXPECT_FALSE(e[3].enemy()->canAttack);
    const eng::Vec3 p = hero.go->transform().position();
    EXPECT_NEAR(e[3].enemy()->targetPositon.x, p.x + 2, 1e-3f);  // ring 2 at 0 degrees
    e[3].go->SetActive(false);  // inactive: neither served nor counted
    e[3].enemy()->canAttack = false;
    gm->aiMelee.layerCheck = 0;  // no ground anywhere: everyone to the hero
    Step();
    // The third enemy was refused while there was ground around the hero; with the slots gone it
    // gets the right as well.
    EXPECT_TRUE(e[2].enemy()->canAttack);
    EXPECT_FALSE(e[3].enemy()->canAttack);
    cm->SetPlayer(nullptr);  // no hero: nothing granted
    e[2].enemy()->canAttack = false;
    Step();
    EXPECT_FALSE(e[2].enemy()->canAttack);
}

TEST_F(LevelTest, ClosestEnemyTiesGoToTheFirstRegistered) {
    // a and b are both 2 units from the origin, which makes the tie, and c is 5 away. The true
    // argument searches the enemies and false asks for the hero.
    Fighter a = MakeFighter("a", {2, 0.05f, 0}, false);
    Fighter b = MakeFighter("b", {-2, 0.05f, 0}, false);
    Fighter c = MakeFighter("c", {0, 0.05f, 5}, false);
    cm->AddEnemy(a.body);
    cm->AddEnemy(b.body);
    // A second registration of the same body is ignored: four calls leave three entries.
    cm->AddEnemy(a.body);
    cm->AddEnemy(c.body);
    EXPECT_EQ(cm->enemies().size(), 3u);
    EXPECT_EQ(cm->GetClosestCharacter(true, {0, 0.05f, 0}), a.body);
    cm->RemoveEnemy(a.body);
    // Removing a body that is no longer listed changes nothing.
    cm->RemoveEnemy(a.body);
    EXPECT_EQ(cm->enemies().size(), 2u);
    EXPECT_EQ(cm->GetLastClosestCharacter(true, {0, 0, 0}), a.body);  // remembered while it exists
    // Until now the remembered body outranked the list it had been taken off. Once it is destroyed
    // the query searches again and finds b.
    world.Destroy(a.go);
    Step();
    EXPECT_EQ(cm->GetLastClosestCharacter(true, {0, 0, 0}), b.body);
    EXPECT_EQ(cm->GetClosestCharacter(false, {0, 0, 0}), nullptr);  // the hero is not on stage
    // Destroyed while still registered (its section went away): the handle
    // reads as null, the query skips it and the list lets it go.
    world.Destroy(b.go);
    Step();
    // Read before the next query, because that query is what drops the dead entry: two entries
    // here, one after it. Destroying a body does not unregister it by itself.
    ASSERT_EQ(cm->enemies().size(), 2u);
    EXPECT_FALSE(cm->enemies()[0]) << "b's handle tells it is gone";
    EXPECT_EQ(cm->GetClosestCharacter(true, {0, 0.05f, 0}), c.body);
    EXPECT_EQ(cm->enemies().size(), 1u);
}

TEST_F(LevelTest, SpawnPlayerReusesPooledBodies) {
    Kovalt::AssetManager assets;
    // The data manager is given the address of a local object, so the pointer is cleared again at
    // the end of the test, before `assets` goes out of scope.
    dm->assetManager = &assets;
    int built = 0;
    for (int id = 0; id < 3; ++id) {
        eng::Template t;
        t.name = "Hero" + std::to_string(id);
        t.build = [this, &built](eng::GameObject& root) {
            // Counts real constructions. Bodies taken from the pool do not pass through here,
            // which is how the test tells reuse from rebuilding.
            ++built;
            auto* cc = root.AddComponent<eng::CharacterController>();
            cc->center = {0, 1, 0};
            root.AddComponent<PlayerController>();
            root.AddComponent<eng::Animator>(controller);
            root.AddComponent<CharacterAnimator>();
            root.AddComponent<CharacterStateData>();
            root.AddComponent<DamageDetector>();
            root.AddComponent<Character>();
        };
        assets.playerCharacters.push_back(t);
    }
    cm->SpawnPlayer({1, 0, 1}, 0);
    Character* first = cm->player();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->gameObject()->activeSelf());
    cm->SpawnPlayer({5, 0, 5}, 0);  // the same hero: not moved
    EXPECT_NEAR(first->transform().position().x, 1.0f, 1e-5f);
    // A different id takes the old hero off stage by deactivating it. The object is kept, so the
    // later request for id 0 gets the same pointer back.
    cm->SpawnPlayer({2, 0, 2}, 2);
    EXPECT_FALSE(first->gameObject()->activeSelf());
    EXPECT_EQ(cm->player()->Id, 2);
    cm->SpawnPlayer({3, 0, 3}, 0);
    EXPECT_EQ(cm->player(), first);
    EXPECT_TRUE(first->gameObject()->activeSelf());
    // Four spawns but two builds: hero 0 and hero 2. Hero 1 was not requested, so its template was
    // not run.
    EXPECT_EQ(built, 2);
    EXPECT_EQ(first->damageDetector()->maxHealth, 200) << "hero 0 at health level 0";
    // An id with no template leaves the hero on stage, where it was.
    for (int bad : {3, -1}) {
        // The templates have ids 0 to 2, so 3 is one past the end and -1 is just before the start.
        // Position x stays at 3, from the last valid spawn.
        cm->SpawnPlayer({7, 0, 7}, bad);
        EXPECT_EQ(cm->player(), first) << bad;
        EXPECT_TRUE(first->gameObject()->activeSelf()) << bad;
        EXPECT_NEAR(first->transform().position().x, 3.0f, 1e-5f) << bad;
    }
    EXPECT_EQ(built, 2);
    dm->assetManager = nullptr;
}

TEST_F(LevelTest, LandingDustAndSoundFollowTheMenusAndTheFirstDrop) {
    em->jumpEffectPrefab.name = "jump";
    em->landingSound = std::make_shared<eng::AudioClip>();
    Fighter e = MakeFighter("enemy", {0, 0.05f, 0}, false);
    auto* ca = e.go->GetComponent<CharacterAnimator>();
    gm->OnMainMenu = false;
    ca->Landing_Event();  // the drop into the arena: silent
    EXPECT_EQ(ObjectPool::Count("jump"), 0u);
    std::vector<SoundInfo*> sounds;
    // Without the extra true argument the search returns active objects, so pooled players would
    // not be counted.
    em->gameObject()->GetComponentsInChildren(sounds);
    EXPECT_TRUE(sounds.empty());
    ca->Landing_Event();
    sounds.clear();
    em->gameObject()->GetComponentsInChildren(sounds);
    EXPECT_EQ(sounds.size(), 1u);
    std::vector<Effect*> fx;
    em->gameObject()->GetComponentsInChildren(fx);
    ASSERT_EQ(fx.size(), 1u);
    // The dust appears 0.1 above the body, which stands at 0.05: about 0.15.
    EXPECT_NEAR(fx[0]->transform().position().y, 0.05f + 0.1f, 0.02f);
}

// ---- effect manager ----------------------------------------------------------------

struct EffectTest : FighterFixture {
    // The template's name is also the key its objects are pooled under. The lifetime is captured
    // by value because the builder runs after this function has returned.
    eng::Template Spark(float ttd = 1.5f) {
        eng::Template t;
        t.name = "spark";
        t.build = [ttd](eng::GameObject& root) { root.AddComponent<Effect>()->timeToDisable = ttd; };
        return t;
    }
    // Counts every sound player under the effect manager, including inactive ones waiting in the
    // pool. Playing() below leaves those out, so the difference between the two is the idle
    // players.
    size_t Players() {
        std::vector<SoundInfo*> v;
        em->gameObject()->GetComponentsInChildren(v, true);
        return v.size();
    }
    size_t Playing() {
        std::vector<SoundInfo*> v;
        em->gameObject()->GetComponentsInChildren(v);
        return v.size();
    }
};

TEST_F(EffectTest, ShippedEffectsLoadIntoTheirFields) {
    std::string err;
    ASSERT_TRUE(em->LoadEffects((std::filesystem::path(eng::ContentDir()) / "effects").string(), &err)) << err;
    for (const eng::Template* t : {&em->hitEffectPrefab, &em->explosionEffectPrefab, &em->stepEffectPrefab,
                                   &em->jumpEffectPrefab, &em->winEffectPrefab, &em->fireEffectPrefab,
                                   &em->impactEffectPrefab, &em->itemAttackEffect, &em->itemShieldEffect,
                                   &em->itemHealthEffect, &em->itemCoinEffect, &em->upgradeEffect, &em->skillBossEffect})
        EXPECT_FALSE(t->name.empty());
    EXPECT_EQ(em->slashEffectPrefabs.size(), 4u);
    // Loading fills the templates; spawning one shows that its builder works and yields an Effect
    // with an emitter on it or below it.
    eng::GameObject* hit = em->SpawnEffect(em->hitEffectPrefab, {1, 2, 3}, eng::Quat(0, 0, 0, 0));
    ASSERT_TRUE(hit);
    EXPECT_TRUE(hit->GetComponent<Effect>());
    EXPECT_TRUE(hit->GetComponentInChildren<eng::ParticleEmitter>());
}

TEST_F(EffectTest, BadEffectFilesAreReported) {
    // Each row pairs a faulty document with a part of the expected message. The second lacks its
    // closing "]}": the text is 54 characters long, so the parser reports byte 55, one past the
    // end. 1e9 and 1e30 are valid JSON numbers and are refused for their range.
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {R"({"effects": [{"name": "x", "emitters": [{"burst": "many"}]}]})",
         "effects/a.json: entry 0 (\"x\"), emitter 0: 'burst' must be a number"},
        {R"({"effects": [{"name": "x", "emitters": [{"burst": 5}]})", "effects/a.json: not valid JSON (byte 55: "},
        {R"({"effects": [{"name": "x"}]})", "effects/a.json: entry 0 (\"x\"): \"emitters\" must be a non-empty array"},
        {R"({"effects": [{"name": "x", "emitters": [{"burst": -4}]}]})", "emitter 0: 'burst' must be a number within 0 .. 100000"},
        {R"({"effects": [{"name": "x", "emitters": [{"maxParticles": 1e9}]}]})", "emitter 0: 'maxParticles'"},
        {R"({"effects": [{"name": "x", "timeToDisable": 1e30, "emitters": [{}]}]})",
         "entry 0 (\"x\"): \"timeToDisable\" must be a number of seconds from 0.01 to 600"},
        {R"({"effects": [{"name": "x", "emitters": [{"offset": [0, 1]}]}]})", "\"offset\" must be [x, y, z]"},
    };
    for (const Case& c : cases) {
        // A new directory per case, so the loader sees a single file and the error can come only
        // from it.
        testutil::TempDir tmp("effects");
        const auto dir = tmp.path() / "effects";
        std::filesystem::create_directories(dir);
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the loader reads it.
        std::ofstream(dir / "a.json") << c.text;
        std::string err;
        EXPECT_FALSE(em->LoadEffects(dir.string(), &err)) << c.text;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        // rfind at position 0 is a prefix test: whatever the fault, the message has to begin with
        // the file's path.
        EXPECT_EQ(err.rfind("effects/a.json: ", 0), 0u) << err;
    }
}

TEST_F(EffectTest, EffectsReturnToThePoolAndAreReused) {
    eng::Template spark = Spark(1.5f);
    eng::GameObject* a = em->SpawnEffect(spark, {0, 1, 0}, eng::Quat(0, 0, 0, 0));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->GetComponent<Effect>()->type, "spark");
    // 1.4 s is still inside the 1.5 s lifetime; two more steps make 1.6 s, and the effect is back
    // in the pool with its type cleared.
    Step(0.1f, 14);
    EXPECT_TRUE(a->activeSelf());
    Step(0.1f, 2);
    EXPECT_FALSE(a->activeSelf());
    EXPECT_TRUE(a->GetComponent<Effect>()->type.empty());
    EXPECT_EQ(ObjectPool::Count("spark"), 1u);
    const eng::Quat turned = eng::math::Euler(0, 90, 0);
    eng::GameObject* b = em->SpawnEffect(spark, {5, 0, 0}, turned);
    // The same object comes back, and it must carry the new rotation and not the one from its
    // first use.
    EXPECT_EQ(b, a);
    EXPECT_NEAR(eng::math::Angle(b->transform().rotation(), turned), 0.0f, 0.01f);
    // An item aura rides on its character.
    Fighter f = MakeFighter("hero", {0, 0.05f, 0}, true);
    em->itemAttackEffect = Spark(2);
    // Another name means another pool, so the aura does not share objects with the sparks above.
    em->itemAttackEffect.name = "aura";
    f.body->PickUpItem(ItemType::Attack);
    Effect* aura = f.go->GetComponentInChildren<Effect>();
    ASSERT_TRUE(aura);
    // No frame is stepped after the move, so the aura can follow only by being attached to the
    // character.
    f.go->transform().SetPosition({4, 0.05f, 0});
    EXPECT_NEAR(aura->transform().position().x, 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(gm->itemProperties().attackValue, 1.25f);
}

TEST_F(EffectTest, HitSoundsAreThrottled) {
    em->hits = {std::make_shared<eng::AudioClip>()};
    em->SpawnSoundHitEffect({0, 0, 0}, SoundType::sword);
    Step(0.05f);
    // Dropped although the sound type differs: 0.05 s after the sword the throttle still holds,
    // and the types share it. At 0.15 s the next one passes.
    em->SpawnSoundHitEffect({0, 0, 0}, SoundType::hand);
    EXPECT_EQ(Playing(), 1u);
    Step(0.1f);
    em->SpawnSoundHitEffect({0, 0, 0}, SoundType::hand);
    EXPECT_EQ(Playing(), 2u);
}

TEST_F(EffectTest, FamiliesFollowTheWeaponAndTheVoice) {
    eng::SoundLibrary lib;
    std::string err;
    // The two clips are spread so that a wrong choice shows: the spear set holds "a" and the
    // general swings hold "b". The set names must match the manager's spelling, including
    // "hurst_boss_male".
    nlohmann::json doc = {
        {"clips",
         {{"a", {{"duration", 0.05}, {"layers", {{{"wave", "sine"}, {"freq", 200}}}}}},
          {"b", {{"duration", 0.05}, {"layers", {{{"wave", "sine"}, {"freq", 300}}}}}}}},
        {"sets", {{"spear_swings", {"a"}}, {"swings", {"b"}}, {"hurst_boss_male", {"b"}}, {"hurts", {"a"}}}}};
    ASSERT_TRUE(lib.LoadDocument(doc, "t.json", &err)) << err;
    em->LoadClips(lib);
    ASSERT_EQ(em->spear_swings.size(), 1u);
    // Compares addresses, so the function must return the manager's own list and not one with
    // equal contents.
    EXPECT_EQ(em->SwingSet(SoundType::spear), &em->spear_swings);
    EXPECT_EQ(em->HurtSet(VoiceType::boss_male), &em->hurst_boss_male);
    em->SpawnSoundSwingsEffect({0, 0, 0}, SoundType::spear);
    std::vector<SoundInfo*> v;
    em->gameObject()->GetComponentsInChildren(v);
    ASSERT_EQ(v.size(), 1u);
    EXPECT_EQ(v[0]->audioSource->clip, lib.Get("a"));
    EXPECT_FLOAT_EQ(v[0]->audioSource->spatialBlend, 1.0f);
}

TEST_F(EffectTest, SoundOffCreatesNothingAndPlayersStayOutForLengthPlusOne) {
    auto clip = std::make_shared<eng::AudioClip>();
    // 96000 samples at 48 kHz. With the extra second the player is out for 3 s: still active at
    // 2.75 s and back in the pool at 3.25 s.
    clip->samples.assign(48000 * 2, 0.0f);  // two seconds
    eng::Prefs::Main().SetInt("SOUND", 0);
    em->SpawnSoundEffect(clip, {0, 0, 0}, 1);
    // Inactive players are included in this count, so zero means that none was created, not just
    // that none is playing.
    EXPECT_EQ(Players(), 0u);
    eng::Prefs::Main().SetInt("SOUND", 1);
    em->SpawnSoundEffect(clip, {0, 0, 0}, 1);
    ASSERT_EQ(Players(), 1u);
    Step(0.25f, 11);  // 2.75 s
    EXPECT_EQ(Playing(), 1u);
    Step(0.25f, 2);
    EXPECT_EQ(Playing(), 0u);
    EXPECT_EQ(ObjectPool::Count<SoundInfo>(), 1u);
    em->SpawnSoundEffect(clip, {0, 0, 0}, 0);
    EXPECT_EQ(Players(), 1u);  // reused
}

}  // namespace
