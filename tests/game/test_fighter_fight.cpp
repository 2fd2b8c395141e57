// A small fight on the shipped action assets: a tap becomes an opening
// attack through the state machine, the swing lands on an enemy whose state
// checks for damage, and the enemy reacts.
#include <gtest/gtest.h>

#include "FighterFixture.h"
#include "game/StateMachine/ActionLibrary.h"

using namespace testgame;
using nlohmann::json;

namespace {

// Wraps the action ids in an array with a single CharacterState entry, keeping their order.
// Behaviours({"dodge"}) gives [{"type": "CharacterState", "actions": ["dodge"]}], the shape every
// state's "behaviours" field takes here.
json Behaviours(std::initializer_list<const char*> ids) {
    json a = json::array();
    for (const char* id : ids) a.push_back(id);
    return json::array({{{"type", "CharacterState"}, {"actions", a}}});
}

// Builds the fight's animator controller in two stages. Fighters() describes locomotion and the
// three fist attacks, then MakeControllerWithDefault() puts the parameters, the dodge and the
// reactions around them and parses the whole.
struct FightTest : FighterFixture {
    std::shared_ptr<const eng::AnimatorController> Fighters() {
        // The 0.6 s swing clip goes into the clip set first, because the states refer to it by
        // name when the controller is parsed against that set.
        std::string err;
        clips.Add(eng::AnimationClip::FromJson(
            {{"name", "t_swing"}, {"length", 0.6}, {"tracks", {{"Hips", {{"position", {{0, 0, 0, 0}}}}}}}}, "t.json", err));
        // No condition is attached, so an attack returns to Locomotion on exit time alone, with a
        // 0.05 s blend.
        json toLoco = json::array({{{"to", "Locomotion"}, {"hasExitTime", true}, {"exitTime", 1.0}, {"duration", 0.05}}});
        json loco = {{"name", "Locomotion"}, {"behaviours", Behaviours({"check_damage", "free", "check_attack", "check_dodge"})},
                     {"transitions", json::array()}};
        // This stores a copy of loco, which holds index 0 until the attack transitions are known.
        json states = json::array({loco});
        // Names count from 1 and AttackIndex from 0: i = 0 links Locomotion to fists_attack_1 when
        // Attack is set and AttackIndex equals 0.
        for (int i = 0; i < 3; ++i) {
            const std::string name = "fists_attack_" + std::to_string(i + 1);
            loco["transitions"].push_back({{"to", name},
                                          {"duration", 0.05},
                                          {"conditions",
                                           {{{"parameter", "Attack"}, {"mode", "if"}},
                                            {{"parameter", "AttackIndex"}, {"mode", "equals"}, {"value", i}}}}});
            states.push_back({{"name", name},
                              {"behaviours", Behaviours({"check_damage", name.c_str(), "move_attack_step", "combo_window"})},
                              {"transitions", toLoco}});
        }
        // The loop extended loco itself, not the copy in the array. Without this line Locomotion
        // would have no way into an attack.
        states[0] = loco;
        return MakeControllerWithDefault(states, "Locomotion");
    }

    // The fighter parameters, "Dodge" and the reaction states (with their actions), then `extra`.
    std::shared_ptr<const eng::AnimatorController> MakeControllerWithDefault(const json& extra, const char* def) {
        // The types must suit the conditions above: "if" reads the bool Attack, "equals" compares
        // the int AttackIndex.
        json params = json::array();
        for (const char* b : {"Attack", "DashAttack", "IsGrounded"}) params.push_back({{"name", b}, {"type", "bool"}});
        for (const char* i : {"AttackIndex", "Weapon_int"}) params.push_back({{"name", i}, {"type", "int"}});
        for (const char* f : {"HorizontalSpeed", "VerticalSpeed", "Hor", "Ver", "Target", "Weapon_float"})
            params.push_back({{"name", f}, {"type", "float"}});
        json states = json::array({{{"name", "Dodge"}, {"clip", "t_swing"}, {"behaviours", Behaviours({"check_damage_ignore_player", "dodge"})}}});
        // A reaction leads back to `def` when its clip ends, so `def` has to name a state that
        // `extra` supplies.
        for (const char* r : Kovalt::ParamValues::ReactionNames)
            states.push_back({{"name", r}, {"clip", "t_swing"}, {"behaviours", Behaviours({"check_damage", "move_hit_back"})},
                              {"transitions", json::array({{{"to", def}, {"hasExitTime", true}, {"exitTime", 1.0}, {"duration", 0.05}}})}});
        for (const auto& s : extra) {
            json st = s;
            // A prefix test picks the missing clip: fists_attack_2 gets t_swing, Locomotion gets
            // t_hold. A state that already names a clip keeps it.
            if (!st.contains("clip")) st["clip"] = std::string(st["name"]).rfind("fists", 0) == 0 ? "t_swing" : "t_hold";
            states.push_back(st);
        }
        json c = {{"name", "fight"}, {"parameters", params}, {"defaultState", def}, {"states", states}};
        std::string err;
        auto ctrl = eng::AnimatorController::FromJson(c, "fight.json", clips, err);
        EXPECT_TRUE(ctrl) << err;
        if (ctrl) {
            std::vector<std::string> errors;
            EXPECT_TRUE(ctrl->ValidateBehaviours(eng::BehaviourRegistry::Instance(), errors))
                << (errors.empty() ? "" : errors[0]);
        }
        return ctrl;
    }
};

TEST_F(FightTest, ATapBecomesASwingThatLandsAndAReaction) {
    // Comes before Fighters(), which validates the controller's behaviours against the shared
    // registry.
    ActionLibrary::RegisterBehaviours();
    auto ctrl = Fighters();
    ASSERT_TRUE(ctrl);
    Fighter hero = MakeFighter("hero", {0, 0.05f, 0}, true, -1, ctrl);
    Fighter enemy = MakeFighter("enemy", {0, 0.05f, 0.9f}, false, -1, ctrl);  // inside the dash minimum
    enemy.enemy()->minRequestAttackTime = enemy.enemy()->maxRequestAttackTime = enemy.enemy()->_time = 100;  // holds back
    // Turns the enemy to -z, toward the hero at the origin.
    enemy.go->transform().SetRotation(eng::math::LookRotation({0, 0, -1}));
    hero.dd->BodyPartsRef[AttackPartEnum::LeftHand] = hero.hand;  // every opening blow has a limb here
    hero.dd->attack = 7;
    enemy.dd->health = enemy.dd->maxHealth = 50;
    cm->AddEnemy(enemy.body);
    gm->OnMainMenu = false;
    Step(0.02f, 5);
    // The hero's fists are in the enemy's body.
    Touch(enemy, hero.hand);
    Touch(enemy, hero.foot);
    hero.brain->RequestAttack();
    bool attacked = false;
    // Stops at the first loss of health, or after 40 steps. The attack list is sampled on every
    // step because the record leaves it once the swing is over.
    for (int i = 0; i < 40 && enemy.dd->health == 50; ++i) {
        Step();
        attacked = attacked || !am->CurrentAttacks().empty();
    }
    EXPECT_TRUE(attacked);
    // One blow at attack 7 takes 50 down to 43.
    EXPECT_EQ(enemy.dd->health, 43);
    EXPECT_EQ(gm->combo, 1);
    Step(0.02f, 5);  // the reaction's cross-fade
    // Whichever reaction state is playing will do; the test does not depend on which one the hit
    // picked.
    bool reacting = false;
    for (const char* r : Kovalt::ParamValues::ReactionNames)
        reacting = reacting || enemy.anim->GetCurrentStateInfo().IsName(r);
    EXPECT_TRUE(reacting);
    // The swing ends, its record goes back to the pool, the hero is free again.
    Step(0.02f, 60);
    // 60 steps of 0.02 s make 1.2 s, twice the clip's length, which leaves room for the blend
    // back.
    EXPECT_TRUE(am->CurrentAttacks().empty());
    EXPECT_TRUE(hero.anim->GetCurrentStateInfo().IsName("Locomotion"));
    EXPECT_EQ(enemy.dd->health, 43);  // one hit per swing
}

}  // namespace
