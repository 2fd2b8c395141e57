// Every fighter of content/fighters.json builds into a body that can strike,
// be struck and fall: limbs, volumes, ragdoll bodies, layers and stats.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>

#include "tests/TempDir.h"
#include "engine/anim/Rig.h"
#include "engine/core/Layers.h"
#include "engine/physics/CharacterJoint.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "game/Content/Arena.h"
#include "game/Content/Fighters.h"
#include "game/Controller/EnemyController.h"
#include "game/Core/WeaponInfo.h"
#include "game/UI/HealthBar.h"
#include "engine/render/MeshRenderer.h"
#include "game/Manager/SlashManager.h"
#include "game/Core/GameLayers.h"
#include "tests/scenario/FightFixture.h"

using namespace fight;
using Kovalt::AttackPartEnum;
using Kovalt::Controller::Character;

namespace {
// Called once per fighter, after its body has been spawned. A failed ASSERT_ here returns from
// this function only, so the caller's loop still goes on to the next fighter; the SCOPED_TRACE
// adds the fighter's name to each failure.
void CheckBody(Character* c, const Kovalt::Content::FighterDef& def) {
    SCOPED_TRACE(def.name);
    auto* dd = c->damageDetector();
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(dd->TeamID, def.isPlayer ? Kovalt::Content::kHeroTeam : Kovalt::Content::kEnemyTeam);
    EXPECT_EQ(dd->isBoss, def.isBoss);
    EXPECT_GT(dd->attack, 0);
    EXPECT_GT(dd->health, 0);
    EXPECT_EQ(c->GetController()->weaponId, def.weaponId);
    // The cast gives null for a controller that is not an EnemyController, and the pause checks
    // are then skipped.
    if (auto* brain = dynamic_cast<Kovalt::Controller::EnemyController*>(c->GetController())) {
        // The authored pauses between attack requests reach the enemy's brain.
        EXPECT_FLOAT_EQ(brain->minRequestAttackTime, def.minRequestAttackTime);
        EXPECT_FLOAT_EQ(brain->maxRequestAttackTime, def.maxRequestAttackTime);
    }
    // The four limbs are required of every fighter, armed or not; only the weapon part below
    // depends on the definition.
    for (AttackPartEnum p : {AttackPartEnum::LeftHand, AttackPartEnum::RightHand, AttackPartEnum::LeftFoot,
                             AttackPartEnum::RightFoot})
        EXPECT_NE(dd->GetBobyPartByAttackType(p), nullptr) << int(p);
    const bool holdsWeapon = def.weapon == "sword" || def.weapon == "spear" || def.weapon == "knife" ||
                             def.weapon == "launcher";
    // Comparing two bools tests both directions: a "sword" without a RightWeapon part fails, and
    // so does a fighter with any weapon string outside the four that has one. A new weapon held in
    // the hand must be added to the list above.
    EXPECT_EQ(dd->GetBobyPartByAttackType(AttackPartEnum::RightWeapon) != nullptr, holdsWeapon);
    // Ranged fighters shoot from a fire point in front of them at hand height.
    const bool ranged = def.weaponId == 4 || def.weaponId == 5;
    // Melee fighters may have a weaponInfo, but then its firePoint must be null; a ranged one
    // needs both.
    EXPECT_EQ(dd->weaponInfo != nullptr && dd->weaponInfo->firePoint, ranged);
    // The pointers are tested again because the EXPECT_EQ above reports a failure without
    // stopping.
    if (ranged && dd->weaponInfo && dd->weaponInfo->firePoint) {
        // Brought into the character's own space, z is the distance ahead and y the height,
        // wherever the fighter stands and whichever way it faces.
        const eng::Vec3 fp = c->transform().InverseTransformPoint(dd->weaponInfo->firePoint->transform().position());
        EXPECT_GT(fp.z, 0.35f) << "outside the capsule";
        EXPECT_GT(fp.y, 1.0f);
    }

    // Body parts: triggers tagged "BodyParts" on the team's layer, the limbs among them.
    const int team = def.isPlayer ? Kovalt::GameLayers::kPlayer : Kovalt::GameLayers::kEnemy;
    ASSERT_GE(dd->RagdollParts().size(), 15u);
    // A set, so that colliders sharing one Rigidbody count it once; parts without a Rigidbody add
    // nothing to it.
    std::set<eng::Rigidbody*> rigid;
    for (eng::Collider* col : dd->RagdollParts()) {
        EXPECT_TRUE(col->isTrigger);
        EXPECT_EQ(col->gameObject()->tag, "BodyParts");
        EXPECT_EQ(col->gameObject()->layer(), team);
        if (auto* rb = col->gameObject()->GetComponent<eng::Rigidbody>()) rigid.insert(rb);
    }
    const int bodies = int(rigid.size());
    EXPECT_GE(bodies, 10) << "a ragdoll body on every major bone";
    std::vector<eng::CharacterJoint*> joints;
    c->gameObject()->GetComponentsInChildren(joints, true);
    // Bodies linked into a single tree have one joint fewer than bodies: 10 bodies need 9 joints.
    // An extra joint, or a limb left unattached, breaks the equality.
    EXPECT_EQ(int(joints.size()), bodies - 1) << "every body but the hips hangs from another";
    std::vector<Kovalt::Controller::TriggerDetector*> volumes;
    c->gameObject()->GetComponentsInChildren(volumes, true);
    EXPECT_GE(volumes.size(), 8u) << "the body volumes book foreign limbs";
    EXPECT_NE(c->GetComponent<Kovalt::Manager::SlashManager>(), nullptr);
    // The floating health bar, found by the detector, is no part of the body.
    auto* bar = dynamic_cast<Kovalt::UI::HealthBar*>(dd->healthBar());
    // Must stop here on null, since the next line takes the bar's transform.
    ASSERT_NE(bar, nullptr);
    for (eng::MeshRenderer* r : dd->SkinnedMeshRenderers()) EXPECT_FALSE(r->transform().IsChildOf(&bar->transform()));
}
}  // namespace

// All enemy kinds stand in one scene together, while the heroes are spawned one after another into
// the same running scene, each checked before the next replaces it as Hero().
TEST_F(FightFixture, EveryFighterBuildsABodyThatStrikesAndCanBeStruck) {
    std::string err;
    ASSERT_TRUE(Kovalt::Content::Arena::LoadContent(eng::ContentDir(), &err)) << err;
    const auto& catalog = Kovalt::Content::Arena::Catalog();
    // The list's size before the push sets the place, so starting from an empty list the kinds
    // stand at x = -6, -3, 0 and so on, 3 units apart in a row at z = 6.
    for (const auto& [kind, def] : catalog.enemies) arena.enemies.push_back({kind, eng::Vec3(float(arena.enemies.size()) * 3 - 6, 0, 6)});
    Start();
    // Without this count, a kind that failed to spawn would simply be missing from the loop below
    // and go unnoticed.
    ASSERT_EQ(Enemies().size(), catalog.enemies.size());
    for (Character* e : Enemies()) {
        // The enemy's kind is its template's name, "Enemy_<kind>".
        std::string kind = e->gameObject()->name.substr(6);
        // Checked first because at() throws on an unknown key. The 6 cut off above is the length
        // of "Enemy_".
        ASSERT_TRUE(catalog.enemies.count(kind)) << e->gameObject()->name;
        CheckBody(e, catalog.enemies.at(kind));
    }
    // Every hero body, through the registry's spawning (as the hero menu does).
    auto* cm = Kovalt::Manager::CharacterManager::Instance();
    // A hero's id is also its index in the catalog, the rule the loader enforces in the broken
    // entries test below, so the loop counter serves as both.
    for (size_t id = 0; id < catalog.heroes.size(); ++id) {
        cm->SpawnPlayer(eng::Vec3(0), int(id));
        Step();
        ASSERT_NE(Hero(), nullptr);
        EXPECT_EQ(Hero()->Id, int(id));
        CheckBody(Hero(), catalog.heroes[id]);
    }
}

// Each case is a whole fighters.json with a fault in it; Load must refuse it with a message that
// helps find the faulty entry.
TEST(FighterCatalogTest, BrokenEntriesAreNamed) {
    struct Case {
        const char* json;
        // A fragment of the message, not all of it, so the wording around it may change freely.
        const char* expect;
    };
    // Some values sit on purpose just past one rule while keeping another: 1e309 is well-formed
    // JSON but too large for a double, and 1e38 fits a float but lies outside 0..1. A lone
    // minRequestAttackTime of 1.5 is in range, yet fails against the default maximum of 0.4.
    const Case cases[] = {
        {"{", "not valid JSON (byte 2: "},
        {R"({"heroes": [{"id": 0, "x": 1e309}], "enemies": []})", "number overflow"},
        {R"({"heroes": [], "enemies": [{"rig": "humanoid"}]})", "enemies entry 0: no \"kind\""},
        {R"({"heroes": [{"id": 1}], "enemies": []})", "heroes entry 0 (hero 0): \"id\" must be the integer 0"},
        // Wrong types name the fighter and the field instead of aborting.
        {R"({"heroes": [{"id": "0", "name": "Rook"}], "enemies": []})", "heroes entry 0 (Rook): \"id\" must be"},
        {R"({"heroes": [{"id": 0, "name": 5}], "enemies": []})", "heroes entry 0: \"name\" is not a string"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "buffAttack": 1}]})",
         "enemies entry 0 (x): \"buffAttack\" is not true or false"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "isBoss": "yes"}]})", "(x): \"isBoss\" is not true or false"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "weaponId": 1.5}]})", "(x): \"weaponId\" is not an integer"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "forceDeath": -1}]})", "(x): \"forceDeath\" must be"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "voice": "robot"}]})", "\"voice\" is \"robot\""},
        // Pauses between attack requests: seconds, the shorter first.
        {R"({"heroes": [], "enemies": [{"kind": "x", "minRequestAttackTime": -0.1}]})",
         "(x): \"minRequestAttackTime\" must be a number of seconds from 0 to 60"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "maxRequestAttackTime": "1"}]})",
         "(x): \"maxRequestAttackTime\" must be a number of seconds from 0 to 60"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "maxRequestAttackTime": 1e9}]})", "\"maxRequestAttackTime\" must be"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "minRequestAttackTime": 1.5}]})",
         "(x): \"minRequestAttackTime\" (1.5) is above \"maxRequestAttackTime\" (0.4)"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "minRequestAttackTime": 2, "maxRequestAttackTime": 1}]})",
         "\"minRequestAttackTime\" (2) is above \"maxRequestAttackTime\" (1)"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "rig": "nope"}]})", "rig \"nope\" does not load"},
        // Names of files in rigs/ and animators/: none may climb out of them.
        {R"({"heroes": [], "enemies": [{"kind": "x", "rig": "../../tmp/x"}]})",
         "enemies entry 0 (x): \"rig\" must use only a-z, 0-9 and _ (it names a file in rigs/)"},
        {R"({"heroes": [{"id": 0, "name": "Rook", "controller": "/etc/passwd"}], "enemies": []})",
         "heroes entry 0 (Rook): \"controller\" must use only a-z, 0-9 and _ (it names a file in animators/)"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "colors": {"skin": [1, 2]}}]})", "colour \"skin\""},
        {R"({"heroes": [], "enemies": [{"kind": "x", "colors": {"skin": [1, 1e38, 1]}}]})",
         "(x): colour \"skin\" is not [r, g, b] or [r, g, b, a] in 0..1"},
        {R"({"heroes": [], "enemies": [{"kind": "x", "colors": {"hair": [0, 0, -0.1]}}]})", "colour \"hair\""},
    };
    // One directory serves all cases; opening with "w" empties the file, so nothing of the
    // previous case remains.
    testutil::TempDir dir("fighters");
    for (const Case& c : cases) {
        const std::string path = dir / "fighters.json";
        FILE* f = std::fopen(path.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(c.json, f);
        // Closing flushes the buffered text; Load would otherwise possibly read an empty file.
        std::fclose(f);
        // Catalog and message are new for each case, so an earlier error cannot satisfy a later
        // check.
        Kovalt::Content::FighterCatalog cat;
        std::string err;
        EXPECT_FALSE(Kovalt::Content::FighterCatalog::Load(path, cat, &err)) << c.json;
        EXPECT_NE(err.find(c.expect), std::string::npos) << err;
        // Searching backwards from position 0 can match only at the start, so the result is 0
        // exactly when the message begins with the path.
        EXPECT_EQ(err.rfind(path, 0), 0u) << "the message names the file: " << err;
    }
}

// The pauses between an enemy's attack requests are optional per kind: the
// brain's own 0.1 to 0.4 s unless the kind sets them.
TEST(FighterCatalogTest, RequestPausesAreReadPerKindWithTheBrainsDefaults) {
    testutil::TempDir dir("fighters");
    const std::string path = dir / "fighters.json";
    FILE* f = std::fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // "steady" sets only the minimum, equal to the default maximum of 0.4: equal pauses are
    // accepted, and only a minimum above the maximum is refused.
    std::fputs(R"({"heroes": [], "enemies": [{"kind": "calm", "minRequestAttackTime": 0.8, "maxRequestAttackTime": 1.6},
                   {"kind": "plain"}, {"kind": "steady", "minRequestAttackTime": 0.4}]})", f);
    std::fclose(f);
    Kovalt::Content::FighterCatalog cat;
    std::string err;
    ASSERT_TRUE(Kovalt::Content::FighterCatalog::Load(path, cat, &err)) << err;
    // A default-built controller supplies the expected values for "plain", so that case follows
    // the brain if its defaults change. The 0.4 maximum expected of "steady" is written out and
    // would have to be changed by hand.
    const Kovalt::Controller::EnemyController brain;
    struct Case {
        const char* kind;
        float min, max;
    } cases[] = {{"calm", 0.8f, 1.6f}, {"plain", brain.minRequestAttackTime, brain.maxRequestAttackTime},
                 {"steady", 0.4f, 0.4f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // Stops before at() can throw for a kind that was not loaded.
        ASSERT_TRUE(cat.enemies.count(c.kind));
        EXPECT_FLOAT_EQ(cat.enemies.at(c.kind).minRequestAttackTime, c.min);
        EXPECT_FLOAT_EQ(cat.enemies.at(c.kind).maxRequestAttackTime, c.max);
    }
}

// A rig's limb volumes become the fighter's striking parts, so each must name one.
TEST(FighterCatalogTest, RigPartVolumesNameStrikingParts) {
    // The shipped humanoid is the passing case, and is also handed to FromJson below along with
    // the small rig, which lists no bones itself.
    auto humanoid = eng::RigDescription::Load("humanoid");
    ASSERT_TRUE(humanoid);
    std::string why;
    EXPECT_TRUE(Kovalt::Content::CheckLimbParts(*humanoid, why)) << why;
    // The innermost pairs form one object and the braces around it a list of one, hence the index
    // in "partVolumes 0" below.
    nlohmann::json tail = {{"name", "r"},
                           {"partVolumes", {{{"part", "Tail"}, {"bone", "Hips"}, {"shape", "box"}, {"size", {1, 1, 1}}}}}};
    std::string err;
    auto rig = eng::RigDescription::FromJson(tail, "r.json", err, humanoid);
    // The rig itself must load: "Tail" is acceptable to the rig reader, and it is CheckLimbParts
    // alone that turns it down.
    ASSERT_TRUE(rig) << err;
    EXPECT_FALSE(Kovalt::Content::CheckLimbParts(*rig, why));
    EXPECT_NE(why.find("partVolumes 0 \"Tail\": is not a limb (LeftHand ... RightWeapon)"), std::string::npos) << why;
}
