// The action state machine: the asset loader, the current-state guard,
// per-character data of shared assets, movement windows, combo windows,
// attack checks, attack records, the dash attack and dodges.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <filesystem>

#include "tests/TempDir.h"
#include "FighterFixture.h"
#include "engine/audio/AudioSource.h"
#include "engine/platform/Paths.h"
#include "game/Core/Effect.h"
#include "game/StateMachine/ActionLibrary.h"
#include "game/Utility/ObjectPool.h"

using namespace testgame;
using nlohmann::json;

namespace {

// Follows actions from their JSON definitions to their effect on a fighter. ActionLibrary turns
// documents into shared action objects, a CharacterState holds a list of them and passes enter and
// update calls on, and what an action has to remember is kept in the fighter's own data. Most
// tests call such a runner by hand with a chosen state time, so the entry call has to come before
// the updates. The attack tests also watch the attack manager's list, where a record appears on
// entry and disappears once it is finished.
std::string ActionsDir() { return (std::filesystem::path(eng::ContentDir()) / "actions").string(); }

TEST(ActionLibraryTest, ShippedActionsLoadAndAreTyped) {
    ActionLibrary lib;
    std::string err;
    ASSERT_TRUE(lib.LoadDirectory(ActionsDir(), &err)) << err;
    // Actions are found by these strings, so renaming one in the content without its users shows
    // up here as a missing id.
    for (const char* id : {"free", "check_attack", "check_dodge", "dodge", "check_damage", "check_damage_ignore_player",
                           "combo_window", "combo_window_2", "combo_window_late", "dash_attack", "move_stand",
                           "move_attack_step", "move_attack_lunge", "move_hit_back", "move_side_step_left",
                           "move_side_step_right", "dash_strike", "boss_ground_slam", "knife_throw", "rocket_shot"})
        EXPECT_TRUE(lib.Find(id)) << id;
    // Three weapons, two kinds and three steps give 18 ids, from "fists_attack_1" to
    // "spear_combo_3".
    for (const char* w : {"fists", "sword", "spear"})
        for (const char* k : {"attack", "combo"})
            for (int i = 1; i <= 3; ++i) {
                std::string id = std::string(w) + "_" + k + "_" + std::to_string(i);
                // The cast gives null both for a missing id and for an action of another type, so
                // the assertion below covers the two mistakes together.
                auto* a = dynamic_cast<AttackState*>(lib.Find(id).get());
                ASSERT_TRUE(a) << id;
                EXPECT_TRUE(a->mustCollide) << id;
                EXPECT_GE(a->maxHit, 1) << id;
                // The comparison is strict: equal times would leave a window of no length.
                EXPECT_LT(a->startAttackTime, a->endAttackTime) << id;
                EXPECT_FALSE(a->attackParts.empty()) << id;
            }
    auto* ignore = dynamic_cast<CheckDamageState*>(lib.Find("check_damage_ignore_player").get());
    ASSERT_TRUE(ignore);
    EXPECT_TRUE(ignore->ignorePlayer);
    auto* slam = dynamic_cast<AttackState*>(lib.Find("boss_ground_slam").get());
    ASSERT_TRUE(slam);
    EXPECT_FALSE(slam->canDodge);
    EXPECT_EQ(slam->dir, ReactionDirection::Down);
    auto* step = dynamic_cast<MoveState*>(lib.Find("move_attack_step").get());
    ASSERT_TRUE(step);
    // The size is asserted first because the next line reads element 0.
    ASSERT_EQ(step->directions.size(), 1u);
    EXPECT_FLOAT_EQ(step->directions[0].forwardValue, 1.0f);
}

TEST(ActionLibraryTest, BadContentIsReportedWithFileAndEntry) {
    // Each document breaks one rule, and expect is only a fragment of the message, so the wording
    // around it may change.
    struct Case {
        json doc;
        const char* expect;
    } cases[] = {
        {json::array({{{"id", "a"}, {"type", "Nope"}}}), "entry 0 (id \"a\"): unknown type \"Nope\""},
        {json::array({{{"id", "a"}, {"type", "CombatState"}, {"begin", "soon"}}}), "\"begin\" must be a number"},
        {json::array({{{"id", "a"}, {"type", "FreeState"}, {"speed", 1}}}), "unknown field \"speed\""},
        {json::array({{{"id", "a"}, {"type", "FreeState"}}, {{"id", "a"}, {"type", "DodgeState"}}}),
         "entry 1 (id \"a\"): the id is used twice"},
        {json::array({{{"id", "a"}, {"type", "AttackState"}, {"attackParts", {"Tail"}}}}), "\"attackParts\" must be one of"},
        {json::array({{{"id", "a"}, {"type", "AttackState"}, {"dir", "North"}}}), "\"dir\" must be one of"},
        {json::array({{{"type", "FreeState"}}}), "entry 0: \"id\" must be a non-empty string"},
        {json::array({{{"id", "m"}, {"type", "MoveState"}, {"directions", {{{"begin", true}}}}}}),
         "directions[0]: \"begin\" must be a number from 0 to 1000"},
        {json::array({{{"id", "c"}, {"type", "CombatState"}, {"totalCombo", 0}}}),
         "\"totalCombo\" must be a whole number from 1 to 100"},
        // Authored numbers out of bounds: negative counts, absurd sizes.
        {json::array({{{"id", "a"}, {"type", "AttackState"}, {"maxHit", -1}}}), "\"maxHit\" must be a whole number from 0"},
        {json::array({{{"id", "a"}, {"type", "AttackState"}, {"lethalRange", 1e6}}}), "\"lethalRange\" must be a number from 0 to 100"},
        {json::array({{{"id", "a"}, {"type", "AttackState"}, {"startAttackTime", -0.5}}}), "\"startAttackTime\" must be a number from 0 to 1000"},
        {json::array({{{"id", "c"}, {"type", "CombatState"}, {"totalCombo", 5000000000}}}), "\"totalCombo\" must be a whole number"},
        {json::array({{{"id", "m"}, {"type", "MoveState"}, {"directions", {{{"speed", -3}}}}}}),
         "directions[0]: \"speed\" must be a number from 0 to 100"},
    };
    for (const auto& c : cases) {
        // A fresh library per case keeps an id such as "a" from meeting one left by an earlier
        // document.
        ActionLibrary lib;
        std::string err;
        EXPECT_FALSE(lib.LoadDocument(c.doc, "bad.json", &err));
        EXPECT_NE(err.find("bad.json: "), std::string::npos) << err;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        // Loading is all or nothing. In the duplicate id case entry 0 is valid by itself, yet it
        // must not stay behind when entry 1 fails.
        EXPECT_TRUE(lib.empty());
    }
}

TEST(ActionLibraryTest, BrokenFilesNameTheirPathUnderContent) {
    // The first text is 42 bytes long and stops where a value is due, so the parser reports byte
    // 43, one past the end.
    struct Case {
        const char* text;
        const char* expect;
    } cases[] = {
        {R"([{"id": "a", "type": "FreeState"}, {"id": )", "actions/broken.json: not valid JSON (byte 43: "},
        {R"([{"id": "a"}])", "actions/broken.json: entry 0 (id \"a\"): \"type\" must be a string"},
        {R"([{"id": "a", "type": "AttackState", "maxHit": 1e400}])", "actions/broken.json: not valid JSON (number overflow"},
    };
    for (const auto& c : cases) {
        testutil::TempDir tmp("actions");
        std::filesystem::create_directories(tmp.path() / "actions");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // LoadDirectory reads it.
        std::ofstream(tmp.path() / "actions" / "broken.json") << c.text;
        ActionLibrary lib;
        std::string err;
        EXPECT_FALSE(lib.LoadDirectory((tmp.path() / "actions").string(), &err)) << c.text;
        // Searching backwards from position 0 can match only at the very start. The message must
        // therefore begin with the short path and not with the temporary directory.
        EXPECT_EQ(err.rfind(c.expect, 0), 0u) << err;
        EXPECT_TRUE(lib.empty());
    }
}

TEST(ActionLibraryTest, CharacterStateBehavioursShareTheAssets) {
    // The behaviour type has to be registered before the registry is asked to create a
    // "CharacterState".
    ActionLibrary::RegisterBehaviours();
    auto& reg = eng::BehaviourRegistry::Instance();
    std::string err;
    auto a = reg.Create("CharacterState", {{"type", "CharacterState"}, {"actions", {"check_damage", "free"}}}, err);
    auto b = reg.Create("CharacterState", {{"type", "CharacterState"}, {"actions", {"free"}}}, err);
    ASSERT_TRUE(a && b) << err;
    auto* sa = dynamic_cast<CharacterState*>(a.get());
    auto* sb = dynamic_cast<CharacterState*>(b.get());
    ASSERT_EQ(sa->ExecuteActions.size(), 2u);
    // The pointers are compared, not the contents: "free" is second in one list and first in the
    // other, yet both refer to the same object.
    EXPECT_EQ(sa->ExecuteActions[1].get(), sb->ExecuteActions[0].get());  // one asset object
    // Clearing the text makes sure that the message checked below comes from the failing call.
    err.clear();
    EXPECT_FALSE(reg.Create("CharacterState", {{"type", "CharacterState"}, {"actions", {"no_such_action"}}}, err));
    EXPECT_NE(err.find("no_such_action"), std::string::npos);
}

// Test-only assets in the shared library.
void AddTestActions() {
    auto& lib = ActionLibrary::Main();
    // The main library outlives a single test, so a second call must not load the ids again.
    // Looking up one id is enough, as both come from the same document.
    if (lib.Find("test_forward")) return;
    std::string err;
    json doc = json::array({
        {{"id", "test_forward"}, {"type", "MoveState"}, {"directions", {{{"begin", 0}, {"end", 100}, {"forwardValue", 1}, {"speed", 1}}}}},
        {{"id", "test_right"}, {"type", "MoveState"}, {"directions", {{{"begin", 0}, {"end", 100}, {"rightValue", 1}, {"speed", 1}}}}},
    });
    // A failed assertion here leaves only this helper, not the test that called it.
    ASSERT_TRUE(lib.LoadDocument(doc, "test.json", &err)) << err;
}

// Adds to the fixture a way to run actions without an animator state, and the clean-up of the
// shared library.
struct ActionTest : FighterFixture {
    // The test-only assets leave the shared library with the test, however it ended.
    void TearDown() override {
        // Most tests never load these two ids, so Remove has to cope with an id that is not there.
        for (const char* id : {"test_forward", "test_right"}) ActionLibrary::Main().Remove(id);
        FighterFixture::TearDown();
    }
    // A runner for `actions` on fighter f (as the animator would hold one per state).
    std::unique_ptr<CharacterState> Runner(std::initializer_list<std::shared_ptr<StateBase>> actions) {
        auto cs = std::make_unique<CharacterState>();
        // The runner shares ownership of the actions, so a test can go on changing or comparing
        // the same object through its own pointer.
        for (auto& a : actions) cs->ExecuteActions.push_back(a);
        return cs;
    }
};

TEST_F(ActionTest, DuringACrossFadeOnlyTheNewestStateActs) {
    ActionLibrary::RegisterBehaviours();
    AddTestActions();
    auto ctrl = MakeController(json::array({
        {{"name", "A"}, {"behaviours", {{{"type", "CharacterState"}, {"actions", {"test_forward"}}}}}},
        {{"name", "B"}, {"behaviours", {{{"type", "CharacterState"}, {"actions", {"test_right"}}}}}},
    }));
    Fighter f = MakeFighter("hero", {0, 0.05f, 0}, true, -1, ctrl);
    f.body->rotationSettings.SetUseControlRotation(true);  // keep facing +z: the pushes stay on the axes
    f.anim->Play("A");
    Step(0.02f, 10);
    const eng::Vec3 p0 = f.go->transform().position();
    EXPECT_GT(p0.z, 0.01f);  // A pushed forward
    f.anim->CrossFade("B", 0.5f);
    // One frame is measured separately because the old state must stop acting at once, not
    // gradually as the fade proceeds.
    Step(0.02f, 1);
    const eng::Vec3 p1 = f.go->transform().position();
    Step(0.02f, 10);  // still inside the fade: both states are updated
    // The position checks below only mean something while both states are being updated, so the
    // test stops here if the fade is already over.
    ASSERT_TRUE(f.anim->IsInTransition());
    const eng::Vec3 p2 = f.go->transform().position();
    EXPECT_NEAR(p1.z, p0.z, 1e-4f);  // A's push fell silent from the first frame of the fade
    EXPECT_NEAR(p2.z, p1.z, 1e-4f);
    // Only the distance covered after p1 counts, so movement from before that point cannot make
    // this pass.
    EXPECT_GT(p2.x - p1.x, 0.05f);    // B moves the body
    // The stored hash is made from the full name with its layer, not from "B" alone.
    EXPECT_EQ(f.data->currentHash, eng::StringToHash("Base Layer.B"));
}

TEST_F(ActionTest, AStateWithoutActionsLeavesTheCurrentHash) {
    Fighter f = MakeFighter("hero", {0, 0.05f, 0}, true);
    auto empty = Runner({});
    // An arbitrary marker: if an empty runner wrote its own hash on entry, the marker would be
    // gone.
    f.data->currentHash = 123;
    empty->OnStateEnter(*f.anim, InfoAt("X", 0));
    EXPECT_EQ(f.data->currentHash, 123);
}

TEST_F(ActionTest, SharedAssetsKeepPerCharacterData) {
    // One action object serves both fighters. If it kept the queued combo in itself, the request
    // of fighter a would also show up at fighter b.
    auto combo = std::make_shared<CombatState>();
    combo->begin = 0;
    combo->end = 1;
    combo->totalCombo = 3;
    Fighter a = MakeFighter("a", {0, 0.05f, 0}, false);
    Fighter b = MakeFighter("b", {5, 0.05f, 0}, false);
    auto ra = Runner({combo}), rb = Runner({combo});
    // The window spans 0 to 1, so an update at 0.5 is inside it and only the requests decide the
    // outcome.
    const auto info = InfoAt("Atk", 0.5f);
    ra->OnStateEnter(*a.anim, info);
    rb->OnStateEnter(*b.anim, info);
    a.brain->RequestAttack();
    ra->OnStateUpdate(*a.anim, info);
    rb->OnStateUpdate(*b.anim, info);
    EXPECT_TRUE(a.data->combatState.hasNextCombo);
    EXPECT_FALSE(b.data->combatState.hasNextCombo);
    EXPECT_TRUE(a.anim->GetBool("Attack"));
    EXPECT_FALSE(b.anim->GetBool("Attack"));
    // Fighter a has already used its window, and b can still use its own: the limit of one
    // follow-up is counted per character.
    b.brain->RequestAttack();
    rb->OnStateUpdate(*b.anim, info);
    EXPECT_TRUE(b.data->combatState.hasNextCombo);
}

TEST_F(ActionTest, MoveStateWindows) {
    auto move = std::make_shared<MoveState>();
    // Two windows with a gap between them: forward from 0.1 to 0.3, then to the right from 0.5 to
    // 0.6.
    move->directions = {DirectionConfig{true, 0.5f, 0.1f, 0.3f, 1, 0}, DirectionConfig{true, 0.5f, 0.5f, 0.6f, 0, 1}};
    Fighter f = MakeFighter("hero", {0, 0.05f, 0}, true);
    // State times come from the hand-made calls below, so the animator is switched off.
    f.anim->SetEnabled(false);
    Step();
    auto r = Runner({move});
    r->OnStateEnter(*f.anim, InfoAt("M", 0));
    // Runs one update at state time t and returns how far the fighter moved during it.
    auto at = [&](float t) {
        const eng::Vec3 p = f.go->transform().position();
        r->OnStateUpdate(*f.anim, InfoAt("M", t));
        return f.go->transform().position() - p;
    };
    at(0.05f);
    EXPECT_FLOAT_EQ(f.body->targetHorizontalSpeed(), 0.0f);
    EXPECT_GT(at(0.2f).z, 0);
    EXPECT_FLOAT_EQ(f.body->targetHorizontalSpeed(), 8.0f);
    at(0.4f);  // between the windows: the window index moves on, the body decelerates
    EXPECT_EQ(f.data->moveState.currentIndex, 1);
    EXPECT_FLOAT_EQ(f.body->targetHorizontalSpeed(), 0.0f);
    // Repeated updates inside the gap let the remaining forward speed run out. Otherwise it would
    // leak into the next measurement, which expects no movement along z.
    for (int i = 0; i < 30; ++i) at(0.45f);  // stands
    eng::Vec3 d = at(0.55f);
    EXPECT_GT(d.x, 0);
    EXPECT_NEAR(d.z, 0, 1e-4f);
    at(0.7f);
    // Index 2 equals the number of windows, which means that none is left.
    EXPECT_EQ(f.data->moveState.currentIndex, 2);
    EXPECT_FLOAT_EQ(f.body->targetHorizontalSpeed(), 0.0f);
    // Re-entering starts again; windows that ended before the first update pass one per frame.
    r->OnStateEnter(*f.anim, InfoAt("M", 0));
    // At 0.9 both windows are over, but an update steps past only one of them, so the index reads
    // 1 here and 2 after the next call.
    at(0.9f);
    EXPECT_EQ(f.data->moveState.currentIndex, 1);
    at(0.9f);
    EXPECT_EQ(f.data->moveState.currentIndex, 2);
}

TEST_F(ActionTest, EnemyWindowBoostIsFiveTimesTheHeros) {
    auto move = std::make_shared<MoveState>();
    move->directions = {DirectionConfig{true, 0.5f, 0, 1, 1, 0}};
    Fighter h = MakeFighter("hero", {0, 0.05f, 0}, true);
    // The fighters stand 10 units apart so that they cannot push each other and distort the
    // distances.
    Fighter e = MakeFighter("enemy", {10, 0.05f, 0}, false);
    h.anim->SetEnabled(false);
    e.anim->SetEnabled(false);
    Step();
    // Both runners hold the same action, so the difference in distance has to come from the
    // character and not from the settings.
    auto rh = Runner({move}), re = Runner({move});
    rh->OnStateEnter(*h.anim, InfoAt("M", 0));
    re->OnStateEnter(*e.anim, InfoAt("M", 0));
    const float hz = h.go->transform().position().z, ez = e.go->transform().position().z;
    rh->OnStateUpdate(*h.anim, InfoAt("M", 0.5f));
    re->OnStateUpdate(*e.anim, InfoAt("M", 0.5f));
    const float dh = h.go->transform().position().z - hz, de = e.go->transform().position().z - ez;
    // Without this check a hero who did not move would make the ratio below a division by zero.
    ASSERT_GT(dh, 0);
    // Comparing the two distances keeps the check free of the frame time and the absolute speed.
    EXPECT_NEAR(de / dh, 5.0f, 0.01f);
}

TEST_F(ActionTest, CombatStateQueuesOneFollowUpPerWindow) {
    auto combo = std::make_shared<CombatState>();
    combo->begin = 0.4f;
    combo->end = 0.8f;
    combo->totalCombo = 1;
    Fighter f = MakeFighter("hero", {0, 0.05f, 0}, true);
    f.brain->RequestAttack();  // before the state: discarded at entry
    auto r = Runner({combo});
    r->OnStateEnter(*f.anim, InfoAt("C", 0));
    // Entry empties the queue, so a tap made before the swing cannot trigger a combo in it.
    EXPECT_EQ(f.brain->AttackRequestCount(), 0u);
    f.brain->RequestAttack();
    f.brain->RequestAttack();  // two taps early in the swing
    // At 0.2 the window from 0.4 to 0.8 is still closed. Early taps are kept, not dropped, so the
    // player need not hit the window exactly.
    r->OnStateUpdate(*f.anim, InfoAt("C", 0.2f));
    EXPECT_FALSE(f.anim->GetBool("Attack"));
    EXPECT_EQ(f.brain->AttackRequestCount(), 2u);  // waiting for the window
    // The begin time belongs to the window. The first update at 0.4 starts one follow-up and uses
    // up both waiting taps.
    r->OnStateUpdate(*f.anim, InfoAt("C", 0.4f));
    EXPECT_TRUE(f.anim->GetBool("Attack"));
    EXPECT_EQ(f.anim->GetInt("AttackIndex"), 0);  // totalCombo 1
    EXPECT_EQ(f.brain->AttackRequestCount(), 0u);
    // The flag is cleared by hand so that a second follow-up, if one started, would be visible.
    f.anim->SetBool("Attack", false);
    f.brain->RequestAttack();
    // 0.5 is still inside the window, so it is the follow-up already queued that blocks this tap.
    r->OnStateUpdate(*f.anim, InfoAt("C", 0.5f));
    EXPECT_FALSE(f.anim->GetBool("Attack"));  // one per window
}

TEST_F(ActionTest, CombatWindowWithBeginAfterEndNeverOpens) {
    auto combo = std::make_shared<CombatState>();
    combo->begin = 0.6f;
    // Equal times are the limit case: a window from 0.6 to 0.6 counts as empty and not as a single
    // open moment.
    combo->end = 0.6f;
    Fighter f = MakeFighter("hero", {0, 0.05f, 0}, true);
    auto r = Runner({combo});
    r->OnStateEnter(*f.anim, InfoAt("C", 0));
    f.brain->RequestAttack();
    for (float t = 0; t < 1; t += 0.05f) r->OnStateUpdate(*f.anim, InfoAt("C", t));
    EXPECT_FALSE(f.anim->GetBool("Attack"));
    // Only an open window takes requests, so this one is still in the queue at the end.
    EXPECT_EQ(f.brain->AttackRequestCount(), 1u);
}

TEST_F(ActionTest, ComboAtDashDistanceStartsTheDashAttack) {
    auto combo = std::make_shared<CombatState>();
    combo->begin = 0;
    combo->end = 1;
    combo->totalCombo = 3;
    Fighter f = MakeFighter("hero", {0, 0.05f, 0}, true);
    Fighter e = MakeFighter("enemy", {2.5f, 0.05f, 0}, false);
    // The enemy has to be registered with the manager to be found as a target; standing nearby is
    // not enough.
    cm->AddEnemy(e.body);
    auto r = Runner({combo});
    r->OnStateEnter(*f.anim, InfoAt("C", 0));
    f.brain->RequestAttack();
    r->OnStateUpdate(*f.anim, InfoAt("C", 0.5f));
    // The distance of 2.5 turns the request into a dash. The two flags exclude each other, so the
    // animator is not offered both ways out.
    EXPECT_TRUE(f.anim->GetBool("DashAttack"));
    EXPECT_FALSE(f.anim->GetBool("Attack"));
}

TEST_F(ActionTest, CheckAttackStartsOneOpeningAttackAndEnemiesNeverDash) {
    auto check = std::make_shared<CheckAttackState>();
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    Fighter e = MakeFighter("enemy", {2, 0.05f, 0}, false);
    cm->AddEnemy(e.body);
    auto r = Runner({check});
    r->OnStateEnter(*e.anim, InfoAt("L", 0));
    e.brain->RequestAttack();
    e.brain->RequestAttack();
    // The state starts one attack and takes one of the two requests. A combo window, in contrast,
    // empties the whole queue.
    r->OnStateUpdate(*e.anim, InfoAt("L", 0.1f));
    EXPECT_TRUE(e.anim->GetBool("Attack"));
    EXPECT_FALSE(e.anim->GetBool("DashAttack"));
    // The opening attack may be any index from 0 to 2, so the test checks the range and not a
    // fixed value.
    EXPECT_GE(e.anim->GetInt("AttackIndex"), 0);
    EXPECT_LE(e.anim->GetInt("AttackIndex"), 2);
    EXPECT_EQ(e.brain->AttackRequestCount(), 1u);  // the rest stays queued
    r->OnStateUpdate(*e.anim, InfoAt("L", 0.2f));
    EXPECT_EQ(e.brain->AttackRequestCount(), 1u);  // one attack per entry
    // The hero at dash distance dashes.
    auto rh = Runner({check});
    // The same action at the same distance of 2 now makes the hero dash, so the enemy's plain
    // attack above was due to who it is, not to where it stands.
    rh->OnStateEnter(*hero.anim, InfoAt("L", 0));
    hero.brain->RequestAttack();
    rh->OnStateUpdate(*hero.anim, InfoAt("L", 0.1f));
    EXPECT_TRUE(hero.anim->GetBool("DashAttack"));
}

TEST_F(ActionTest, AttackRecordIsLiveFromStartToEndInclusive) {
    auto swing = Punch(1);
    swing->startAttackTime = 0.3f;
    swing->endAttackTime = 0.5f;
    Fighter f = MakeFighter("enemy", {0, 0.05f, 0}, false);
    auto r = Runner({swing});
    r->OnStateEnter(*f.anim, InfoAt("S", 0));
    // The raw pointer is kept because the fighter's data drops the record when the window closes,
    // while the test still wants to look at it.
    AttackInfo* rec = f.data->attackState.attackInfo.get();
    ASSERT_TRUE(rec);
    // The record is listed from entry on, before it is armed. Being in the list does not yet mean
    // that it can hit.
    ASSERT_EQ(am->CurrentAttacks().size(), 1u);
    r->OnStateUpdate(*f.anim, InfoAt("S", 0.29f));
    EXPECT_FALSE(rec->isRegistered);
    r->OnStateUpdate(*f.anim, InfoAt("S", 0.3f));
    EXPECT_TRUE(rec->isRegistered);
    // The record points into the action instead of copying the list, so the action must stay alive
    // as long as the record is used.
    EXPECT_EQ(rec->attackParts(), &swing->attackParts);  // the action's own list
    r->OnStateUpdate(*f.anim, InfoAt("S", 0.5f));
    // 0.5 still belongs to the window; the first update beyond it, here at 0.51, ends the attack.
    EXPECT_FALSE(rec->isFinished);
    r->OnStateUpdate(*f.anim, InfoAt("S", 0.51f));
    EXPECT_TRUE(rec->isFinished);
    // A finished record is switched off and not destroyed, which is why it can still be read here.
    EXPECT_FALSE(rec->gameObject()->activeSelf());
    EXPECT_TRUE(am->CurrentAttacks().empty());
    EXPECT_FALSE(f.data->attackState.attackInfo);
}

TEST_F(ActionTest, LeavingAnAttackEarlyTurnsItsRecordOffUnlessAnotherStateTookOver) {
    auto swing = Punch(1);
    swing->startAttackTime = 0.3f;
    swing->endAttackTime = 0.5f;
    Fighter f = MakeFighter("enemy", {0, 0.05f, 0}, false);
    auto r = Runner({swing});
    r->OnStateEnter(*f.anim, InfoAt("S", 0));
    r->OnStateUpdate(*f.anim, InfoAt("S", 0.35f));
    // No other state has taken over, so the record in the fighter's data is still this runner's
    // own and leaving the state ends it.
    r->OnStateExit(*f.anim, InfoAt("S", 0.4f));
    EXPECT_TRUE(am->CurrentAttacks().empty());
    // A combo entered mid-swing: the old armed record stays live in the
    // registry until its window would have closed (see the test below).
    auto r2 = Runner({swing});
    r->OnStateEnter(*f.anim, InfoAt("S", 0));
    r->OnStateUpdate(*f.anim, InfoAt("S", 0.35f));
    AttackInfo* first = f.data->attackState.attackInfo.get();
    // The new state is entered before the old one is left. From here on the fighter's data holds
    // the new record, so the late exit of the old runner must not end it.
    r2->OnStateEnter(*f.anim, InfoAt("S2", 0));
    r->OnStateExit(*f.anim, InfoAt("S", 0.4f));
    ASSERT_EQ(am->CurrentAttacks().size(), 2u);
    EXPECT_TRUE(first->isRegistered);
    EXPECT_FALSE(first->isFinished);
    // Clears the whole list for this body, including the old record that the data no longer refers
    // to.
    am->TurnOffAll(f.body);
    EXPECT_TRUE(am->CurrentAttacks().empty());
}

TEST_F(ActionTest, ASwingCutShortBeforeItsWindowGoesBackAtOnce) {
    auto swing = Punch(1);
    swing->startAttackTime = 0.3f;
    swing->endAttackTime = 0.5f;
    Fighter f = MakeFighter("enemy", {0, 0.05f, 0}, false);
    auto r = Runner({swing}), r2 = Runner({swing});
    r->OnStateEnter(*f.anim, InfoAt("S", 0));
    r->OnStateUpdate(*f.anim, InfoAt("S", 0.2f));  // not armed yet
    AttackInfo* first = f.data->attackState.attackInfo.get();
    ASSERT_TRUE(first);
    EXPECT_FALSE(first->isRegistered);
    ASSERT_EQ(am->CurrentAttacks().size(), 1u);
    // The swing stands at 0.2 and its window opens at 0.3. With the new state in charge nothing
    // would arm the old record any more, so keeping it would only fill the list.
    r2->OnStateEnter(*f.anim, InfoAt("S2", 0));  // a reaction or a combo takes over
    // It can never be armed now: it went back at once (and the pool may hand
    // the same record to the new swing).
    ASSERT_EQ(am->CurrentAttacks().size(), 1u);
    EXPECT_EQ(am->CurrentAttacks()[0], f.data->attackState.attackInfo.get()) << "only the new swing is live";
    EXPECT_FALSE(am->CurrentAttacks()[0]->isRegistered);
    am->ExpireLeftBehind(eng::Time::Now() + 100);
    EXPECT_EQ(am->CurrentAttacks().size(), 1u) << "an unarmed record is never expired by time";
}

TEST_F(ActionTest, AnArmedSwingCutShortEndsWhenItsWindowWouldHaveClosed) {
    // Armed at 0.35 of a 2 s state whose window ends at 0.5: 0.3 s of window
    // left at speed 1, then the manager's grace of 0.05 s.
    struct Case {
        float stateSpeed, parameter, animatorSpeed;
        double liveFor;  // seconds after arming it is still live
        double goneBy;   // and finished
    };
    // The time left is (0.5 - 0.35) * 2 = 0.3 s divided by the product of the three speeds, plus
    // 0.05 s of grace. The fourth case gives 0.3 / 4 + 0.05 = 0.125 s, and the two times in each
    // row lie 0.01 s before and after the result.
    const Case cases[] = {
        {1, 1, 1, 0.34, 0.36},
        {2, 1, 1, 0.19, 0.21},     // a fast state
        {1, 2, 1, 0.19, 0.21},     // a state sped up by its speed parameter
        {1, 2, 2, 0.115, 0.135},   // and by the animator
        {0.5f, 1, 1, 0.64, 0.66},  // a slow state
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.stateSpeed << " x " << c.parameter << " x " << c.animatorSpeed);
        auto swing = Punch(1);
        swing->startAttackTime = 0.3f;
        swing->endAttackTime = 0.5f;
        Fighter f = MakeFighter("enemy", {0, 0.05f, 0}, false);
        f.anim->speed = c.animatorSpeed;
        auto r = Runner({swing}), r2 = Runner({swing});
        eng::AnimatorStateInfo info = InfoAt("S", 0);
        info.length = 2;
        info.speed = c.stateSpeed;
        // The state speed and the parameter are separate factors in the state info, while the
        // animator's speed is set on the animator itself.
        info.speedMultiplier = c.parameter;
        r->OnStateEnter(*f.anim, info);
        info.normalizedTime = 0.35f;
        // The moment of arming is the base for both limits, as the remaining window is counted
        // from there.
        const double armedAt = eng::Time::Now();
        r->OnStateUpdate(*f.anim, info);
        AttackInfo* first = f.data->attackState.attackInfo.get();
        ASSERT_TRUE(first && first->isRegistered);
        r2->OnStateEnter(*f.anim, InfoAt("S2", 0));
        r->OnStateExit(*f.anim, InfoAt("S", 0.4f));
        // The time is passed in as an argument, so the test can jump ahead without waiting or
        // running frames.
        am->ExpireLeftBehind(armedAt + c.liveFor);
        EXPECT_FALSE(first->isFinished) << "still inside its window";
        EXPECT_EQ(am->CurrentAttacks().size(), 2u);
        am->ExpireLeftBehind(armedAt + c.goneBy);
        EXPECT_TRUE(first->isFinished);
        EXPECT_EQ(am->CurrentAttacks().size(), 1u) << "the new swing stays";
        // The counts of 2 and 1 above assume an empty list at the start, so the attacks and the
        // fighter are removed before the next case.
        am->TurnOffAll(f.body);
        world.Destroy(f.go);
        Step();
    }
}

TEST_F(ActionTest, StateInfoCarriesTheSpeedParameter) {
    auto ctrl = MakeController(nlohmann::json::array({{{"name", "S"}, {"speed", 1.5}, {"speedParameter", "Target"}}}));
    Fighter f = MakeFighter("enemy", {0, 0.05f, 0}, false, -1, ctrl);
    f.anim->SetFloat("Target", 2.0f);
    // The state is started first and then stepped once, so that the info below is read from a
    // running "S".
    f.anim->Play("S");
    Step();
    const eng::AnimatorStateInfo info = f.anim->GetCurrentStateInfo();
    ASSERT_TRUE(info.IsName("S"));
    EXPECT_FLOAT_EQ(info.speed, 1.5f);
    // The two factors are reported side by side and not multiplied into 3.0, so code that needs
    // the real speed has to combine them.
    EXPECT_FLOAT_EQ(info.speedMultiplier, 2.0f);
}

TEST_F(ActionTest, SwingSoundFollowsTheWeaponLimb) {
    auto weaponClip = std::make_shared<eng::AudioClip>();
    auto handClip = std::make_shared<eng::AudioClip>();
    // Each list holds a single clip, so the choice of list alone decides which clip is played.
    em->swings = {handClip};
    em->sword_swings = {weaponClip};
    Fighter f = MakeFighter("enemy", {0, 0.05f, 0}, false);
    f.brain->weaponFx = SoundType::sword;
    auto blade = Punch(1);
    blade->attackParts = {AttackPartEnum::RightWeapon};
    auto kick = Punch(1);
    kick->attackParts = {AttackPartEnum::RightFoot};
    auto lastClip = [&]() -> eng::ClipRef {
        std::vector<SoundInfo*> all;
        em->gameObject()->GetComponentsInChildren(all);
        // The last sound found below the manager is taken as the newest; with no sound yet the
        // result is null.
        return all.empty() ? nullptr : all.back()->audioSource->clip;
    };
    Runner({blade})->OnStateEnter(*f.anim, InfoAt("S", 0));
    EXPECT_EQ(lastClip(), weaponClip);
    Runner({kick})->OnStateEnter(*f.anim, InfoAt("K", 0));
    // The fighter still carries a sword, but a kick does not swing it, so the limb in the action
    // outweighs the weapon setting.
    EXPECT_EQ(lastClip(), handClip);
}

TEST_F(ActionTest, DashAttackRunsToTheTargetThenAttacks) {
    auto dash = std::make_shared<DashAttackState>();
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true);
    hero.anim->SetEnabled(false);
    Fighter e = MakeFighter("enemy", {0, 0.05f, 2.0f}, false);
    cm->AddEnemy(e.body);
    // Stops the test early if the enemy at distance 2 is no dash target, since the steps below
    // would then prove nothing.
    ASSERT_TRUE(hero.brain->CanDashAttack(0));
    Step();
    auto r = Runner({dash});
    r->OnStateEnter(*hero.anim, InfoAt("D", 0));
    const eng::Vec3 p = hero.go->transform().position();
    r->OnStateUpdate(*hero.anim, InfoAt("D", 0.1f));
    EXPECT_TRUE(hero.anim->GetBool("Attack"));  // 2 units with sqrAttack 2: at once
    EXPECT_NEAR(glm::distance(hero.go->transform().position(), p), 0.0f, 1e-5f);
    // Farther away it runs first.
    e.go->transform().SetPosition({0, 0.05f, 2.8f});
    r->OnStateEnter(*hero.anim, InfoAt("D", 0));
    // "Attack" was set by the first run, so finding it false shows that entering the state again
    // clears it.
    EXPECT_FALSE(hero.anim->GetBool("Attack"));
    r->OnStateUpdate(*hero.anim, InfoAt("D", 0.1f));
    EXPECT_GT(hero.go->transform().position().z, p.z);
    // Running towards the target does not complete the dash; at this point the attack has not been
    // started.
    EXPECT_FALSE(dash->isDone());
    // The target dies mid-run: the run stops and "Attack" is never set.
    e.body->OnDeath(eng::Vec3(0));
    // Measured after the death, so the stretch already run does not count against the check that
    // the hero stands still.
    const eng::Vec3 q = hero.go->transform().position();
    for (int i = 0; i < 10; ++i) r->OnStateUpdate(*hero.anim, InfoAt("D", 0.2f));
    EXPECT_FALSE(hero.anim->GetBool("Attack"));
    EXPECT_NEAR(glm::distance(hero.go->transform().position(), q), 0.0f, 1e-5f);
}

TEST_F(ActionTest, DodgeChecksAndTheDodgeItself) {
    auto check = std::make_shared<CheckDodgeState>();
    auto dodge = std::make_shared<DodgeState>();
    auto swing = Punch(1);
    Fighter f = MakeFighter("hero", {0, 0.05f, 0}, true);
    f.anim->SetEnabled(false);
    Step();
    auto rc = Runner({check});
    rc->OnStateEnter(*f.anim, InfoAt("L", 0));
    f.go->GetComponent<PlayerController>();
    // Two flicks: one dodge, the second discarded with the queue.
    input->RequestDodge.Invoke();
    input->RequestDodge.Invoke();
    rc->OnStateUpdate(*f.anim, InfoAt("L", 0.1f));
    // The result of the check is stored with the fighter, since the action itself is shared.
    EXPECT_TRUE(f.data->checkDodgeState.isDodged);
    EXPECT_EQ(f.brain->ActionRequestCount(), 0u);
    // The dodge cancels the hero's own swings at once.
    AttackInfo* rec = Arm(f, *swing);
    auto rd = Runner({dodge});
    // The attack is cancelled on entry, before any update, so a dodging hero cannot still land a
    // blow from the swing he broke off.
    rd->OnStateEnter(*f.anim, InfoAt("Dodge", 0));
    EXPECT_TRUE(am->CurrentAttacks().empty());
    EXPECT_FALSE(rec->gameObject()->activeSelf());
    // Stick centred: no motor step at all.
    const eng::Vec3 p = f.go->transform().position();
    rd->OnStateUpdate(*f.anim, InfoAt("Dodge", 0.1f));
    EXPECT_NEAR(glm::distance(f.go->transform().position(), p), 0.0f, 1e-6f);
    joystick->SetDirectionOverride(true, {1, 0});
    rd->OnStateUpdate(*f.anim, InfoAt("Dodge", 0.2f));
    // Ends the override before the next update, so that movement from then on can only come from
    // the remembered direction.
    joystick->SetDirectionOverride(false);
    rd->OnStateUpdate(*f.anim, InfoAt("Dodge", 0.3f));  // released: keeps the last direction
    EXPECT_GT(f.go->transform().position().x - p.x, 0.0f);
    // The direction is kept in the fighter's data, where the centred stick has not overwritten it.
    EXPECT_NEAR(f.data->dodgeState.direction.x, 1.0f, 1e-6f);
}

}  // namespace
