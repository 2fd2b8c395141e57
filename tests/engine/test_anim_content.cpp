// The shipped animation content: every clip and controller loads and
// resolves, the rig builds, the clips carry the events the game listens for,
// and every blow really swings its striking limb through the space in front
// of the body.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/core/GameObject.h"
#include "engine/core/Hash.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "tests/TempDir.h"

using namespace eng;

namespace {

// Checks the animation files under the content folder against the same loaders, rig builder and
// animator the engine uses. Clips() loads the clip folder once, and the tests resolve controllers
// against that shared library. The rig tests build bones into a World and read positions back from
// them. The blow test joins these parts: it makes a controller with a state for each striking
// clip, plays it on a built rig and measures where the striking part goes. Names are the link
// between the layers, so renaming a clip, state, event or volume has to be followed here.
const ClipLibrary& Clips() {
    static ClipLibrary lib = [] {
        ClipLibrary l;
        std::vector<std::string> errors;
        // Load errors count against whichever test calls Clips() first, because a static local is
        // set up once. Later tests get the library as it stands, without the errors again.
        l.LoadDirectory(ContentDir() + "/clips", errors);
        for (auto& e : errors) ADD_FAILURE() << e;
        return l;
    }();
    return lib;
}

// Sorted because a directory iterator gives files in no promised order, and failures should come
// out the same on each run. Subfolders are not searched, and a missing folder throws, which gtest
// reports as a failure.
std::vector<std::string> JsonFiles(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : std::filesystem::directory_iterator(dir))
        if (e.path().extension() == ".json") out.push_back(e.path().string());
    std::sort(out.begin(), out.end());
    return out;
}

bool HasEvent(const AnimationClip& c, const std::string& name) {
    return std::any_of(c.events.begin(), c.events.end(), [&](const ClipEvent& e) { return e.name == name; });
}
// Gives the time in seconds of the first event with this name, or -1 if the clip has none. Callers
// rely on the negative value to tell "absent" from an event at time 0.
float EventTime(const AnimationClip& c, const std::string& name) {
    for (auto& e : c.events)
        if (e.name == name) return e.time;
    return -1;
}

// Each name is used twice: as a state that the fighter, ranged and brute controllers must have,
// and as a clip that must exist. Adding one here asks for both.
const char* kReactions[] = {"High_Back_2",
                            "High_Back_1",
                            "KB_Hit_p_HighLeft_Weak",
                            "KB_Hit_p_HighFront_Weak",
                            "KB_Hit_p_HighRight_Weak",
                            "KB_Hit_p_HighUpper_Weak",
                            "KB_Hit_p_LowLeft_Weak",
                            "KB_Hit_p_LowRight_Weak",
                            "KB_Hit_p_MidFront_Weak",
                            "KB_Hit_p_MidLeft_Weak",
                            "KB_Hit_p_MidRight_Weak"};

}  // namespace

TEST(AnimContent, EveryClipLoadsAndAnimatesOnlyRigBones) {
    // A fresh library instead of Clips(), so that the return value of LoadDirectory can be checked
    // and its errors are reported by this test whatever ran before.
    ClipLibrary lib;
    std::vector<std::string> errors;
    EXPECT_TRUE(lib.LoadDirectory(ContentDir() + "/clips", errors));
    for (auto& e : errors) ADD_FAILURE() << e;
    // Catches a file that left no entry of its own in the library, even if no error was reported
    // for it.
    EXPECT_EQ(lib.size(), JsonFiles(ContentDir() + "/clips").size());
    for (auto& name : lib.Names()) {
        const AnimationClip* c = lib.Find(name);
        for (auto& t : c->tracks)
            EXPECT_NE(HumanBoneFromName(t.bone), HumanBone::Count) << name << " animates unknown bone " << t.bone;
        float len = c->length;
        EXPECT_GT(len, 0.2f) << name;
        EXPECT_LE(len, 2.0f) << name;
    }
}

TEST(AnimContent, EveryControllerResolves) {
    auto files = JsonFiles(ContentDir() + "/animators");
    // Without this stop an empty folder would pass, since the loop below would have nothing to
    // check.
    ASSERT_FALSE(files.empty());
    for (auto& f : files) {
        std::string err;
        auto c = AnimatorController::LoadFile(f, Clips(), err);
        EXPECT_TRUE(c) << err;
    }
}

class CharacterControllers : public ::testing::TestWithParam<const char*> {};

// Runs once for each controller name in the list below; the name is put into the file path, so it
// must match the file without its extension.
TEST_P(CharacterControllers, HaveWhatTheGameDrives) {
    std::string err;
    auto c = AnimatorController::LoadFile(ContentDir() + "/animators/" + GetParam() + ".json", Clips(), err);
    ASSERT_TRUE(c) << err;
    using T = AnimatorParameterType;
    // The type matters as much as the name: the table fails a controller that declares AttackIndex
    // as a float, say, although the lookup by name would succeed.
    std::map<std::string, T> params = {{"Attack", T::Bool},         {"AttackIndex", T::Int},   {"DashAttack", T::Bool},
                                       {"HorizontalSpeed", T::Float}, {"VerticalSpeed", T::Float}, {"IsGrounded", T::Bool},
                                       {"Hor", T::Float},            {"Ver", T::Float},         {"Target", T::Float},
                                       {"Weapon_float", T::Float},   {"Weapon_int", T::Int}};
    for (auto& [name, type] : params) {
        int i = c->FindParameter(StringToHash(name));
        // Must be an ASSERT, because a missing parameter gives a negative index and the next line
        // uses it on the vector.
        ASSERT_GE(i, 0) << name;
        EXPECT_EQ(c->parameters[i].type, type) << name;
    }
    EXPECT_GE(c->FindState("Dodge"), 0);
    for (const char* r : kReactions) EXPECT_GE(c->FindState(r), 0) << r;
}
INSTANTIATE_TEST_SUITE_P(AnimContent, CharacterControllers, ::testing::Values("fighter", "ranged", "brute"));

TEST(AnimContent, ClipsCarryTheEventsTheGameListensFor) {
    const auto& lib = Clips();
    struct Need {
        std::string clip;
        std::vector<const char*> events;
    };
    // An empty event list still demands that the clip exists; it just asks for no events.
    std::vector<Need> needs = {
        {"idle", {}},
        {"run", {"FootL", "FootR"}},
        {"jump", {}},
        {"fall", {}},
        {"landing", {"Landing_Event"}},
        {"dash_run", {"BeginShadowTrail_Event", "FootL", "FootR"}},
        {"dash_strike", {"Hit", "EndShadowTrail_Event"}},
        {"dodge", {}},
        {"knife_throw", {"Shoot"}},
        {"rocket_shot", {"Shoot"}},
        {"boss_ground_slam", {"Hit"}},
    };
    // Adds 3 weapons x 2 kinds x 3 numbers = 18 clips, with names such as "sword_combo_2".
    for (const char* w : {"fists", "sword", "spear"})
        for (const char* kind : {"attack", "combo"})
            for (int i = 1; i <= 3; ++i) {
                std::string name = std::string(w) + "_" + kind + "_" + std::to_string(i);
                needs.push_back({name, {"Hit"}});
                // Replaces the list just pushed: armed blows must also start and end a weapon
                // trail, while fists need just the hit.
                if (std::string(w) != "fists") needs.back().events = {"Hit", "BeginWeaponTrail_Event", "EndWeaponTrail_Event"};
            }
    for (const char* r : kReactions) needs.push_back({r, {}});
    for (auto& n : needs) {
        const AnimationClip* c = lib.Find(n.clip);
        ASSERT_TRUE(c) << "missing clip " << n.clip;
        for (const char* e : n.events) EXPECT_TRUE(HasEvent(*c, e)) << n.clip << " lacks " << e;
        // Clips outside the armed blows are checked too if they start a trail. A trail without an
        // end fails as well, because its end time reads as -1.
        if (HasEvent(*c, "BeginWeaponTrail_Event")) {
            EXPECT_LT(EventTime(*c, "BeginWeaponTrail_Event"), EventTime(*c, "EndWeaponTrail_Event")) << n.clip;
        }
    }
    // The unchecked Find calls from here on are sound because the loop above has stopped the test
    // if idle, run or fall is missing.
    EXPECT_TRUE(lib.Find("run")->loop && lib.Find("idle")->loop && lib.Find("fall")->loop);
    float footL = EventTime(*lib.Find("run"), "FootL"), footR = EventTime(*lib.Find("run"), "FootR");
    // Either foot may come first. In a cycle of 0.6 s, for example, the steps should lie 0.3 s
    // apart, give or take 0.05 s.
    EXPECT_NEAR(std::abs(footR - footL), lib.Find("run")->length / 2, 0.05f) << "feet strike half a cycle apart";
}

TEST(AnimContent, RigBuildsBonesUnderTheRootAtItsScale) {
    World world;
    std::string err;
    auto hero = RigDescription::Load("humanoid", &err);
    ASSERT_TRUE(hero) << err;
    auto boss = RigDescription::Load("boss", &err);
    ASSERT_TRUE(boss) << err;
    // The size comparisons further down multiply by this same 1.6, so a new boss scale means
    // changing them too.
    EXPECT_FLOAT_EQ(boss->scale, 1.6f);

    GameObject* h = world.CreateObject("hero");
    BuiltRig rig = BuildRig(world, *h, hero);
    for (int i = 0; i < kHumanBoneCount; ++i) {
        Transform* t = rig.Bone(HumanBone(i));
        ASSERT_TRUE(t) << HumanBoneName(HumanBone(i));
        EXPECT_EQ(t->gameObject()->name, HumanBoneName(HumanBone(i)));
        // A parent of HumanBone::Count marks a bone with no parent bone; it must hang directly
        // from the object the rig was built on.
        HumanBone p = HumanBoneParent(HumanBone(i));
        EXPECT_EQ(t->parent(), p == HumanBone::Count ? &h->transform() : rig.Bone(p));
    }
    float heroFoot = rig.Bone(HumanBone::LeftFoot)->position().y;
    float heroHead = rig.Bone(HumanBone::Head)->position().y;
    EXPECT_NEAR(heroFoot, 0.06f, 0.03f) << "the ankle sits just above the ground";
    EXPECT_GT(heroHead, 1.4f);
    EXPECT_LT(rig.Bone(HumanBone::LeftHand)->position().x, 0) << "left is -x";
    // These are the names that a clip's strike parts can refer to, so a missing volume would leave
    // a blow with nothing to hit with.
    for (const char* part : {"LeftHand", "RightHand", "LeftFoot", "RightFoot", "LeftLeg", "RightLeg", "LeftForeArm",
                             "RightForeArm"})
        EXPECT_TRUE(rig.PartVolume(part)) << "limb volume " << part;
    EXPECT_FALSE(rig.PartVolume("Tail"));
    EXPECT_GE(rig.bodyVolumes.size(), 6u);
    for (auto& v : rig.bodyVolumes) EXPECT_TRUE(v.bone) << v.volume.name;
    auto sword = rig.ScaledProp("sword");
    ASSERT_TRUE(sword);
    EXPECT_EQ(sword->volume.bone, HumanBone::PropSocket);
    EXPECT_TRUE(rig.ScaledProp("spear"));
    EXPECT_FALSE(rig.ScaledProp("fists"));
    // Order matters from here: the root's RigInfo is compared after the spear was asked for, and
    // the fists come last because they must leave no prop held.
    EXPECT_TRUE(rig.HoldProp("spear"));
    ASSERT_TRUE(h->GetComponent<RigInfo>());
    EXPECT_EQ(h->GetComponent<RigInfo>()->rig.prop, rig.prop) << "the root keeps the built rig";
    EXPECT_EQ(h->GetComponent<RigInfo>()->rig.Bone(HumanBone::Head), rig.Bone(HumanBone::Head));
    EXPECT_FALSE(rig.HoldProp("fists"));
    EXPECT_FALSE(rig.prop);
    // The socket is passed over because it is an attachment point for props and need not have a
    // primitive of its own.
    for (int i = 0; i < kHumanBoneCount; ++i)
        if (HumanBone(i) != HumanBone::PropSocket) {
            EXPECT_TRUE(rig.drawn[i].hasPrimitive) << HumanBoneName(HumanBone(i));
        }

    GameObject* b = world.CreateObject("boss");
    BuiltRig big = BuildRig(world, *b, boss);
    // Both objects stand where CreateObject put them, so their heights compare directly: a hero
    // head at 1.5 would put the boss's at 2.4.
    EXPECT_NEAR(big.Bone(HumanBone::Head)->position().y, heroHead * 1.6f, 1e-4f);
    EXPECT_NEAR(big.PartVolume("LeftHand")->volume.size.x, rig.PartVolume("LeftHand")->volume.size.x * 1.6f, 1e-5f);

    // The animator finds the bones and reads the rig's scale.
    auto* anim = b->AddComponent<Animator>(AnimatorController::Load("fighter"));
    ASSERT_TRUE(anim->controller());
    EXPECT_FLOAT_EQ(anim->positionScale, 1.6f);
    EXPECT_EQ(anim->GetBoneTransform(HumanBone::RightFoot), big.Bone(HumanBone::RightFoot));
    EXPECT_EQ(anim->GetLeftFootPosition(), big.Bone(HumanBone::LeftFoot)->position());
}

TEST(AnimContent, BadRigsAreReported) {
    std::string err;
    // With no base rig to fill the gaps, a file that gives just the hips fails at the first bone
    // it lacks.
    nlohmann::json j = {{"name", "r"}, {"bones", {{"Hips", {{"position", {0, 1, 0}}}}}}};
    EXPECT_FALSE(RigDescription::FromJson(j, "r.json", err));
    EXPECT_NE(err.find("r.json: rig: bone \"Spine\" is missing"), std::string::npos) << err;
    // The humanoid base supplies the bones here, so the missing "part" is what is left to complain
    // about. The extra pair of braces makes partVolumes a list holding one object.
    nlohmann::json k = {{"name", "r"}, {"partVolumes", {{{"bone", "Hips"}, {"shape", "box"}, {"size", {1, 1, 1}}}}}};
    EXPECT_FALSE(RigDescription::FromJson(k, "r.json", err, RigDescription::Load("humanoid")));
    EXPECT_NE(err.find("partVolumes 0: needs a \"part\""), std::string::npos) << err;
    // Filling in the part gets past the first error, and the bad bone then brings out the second.
    k["partVolumes"][0]["part"] = "Tail";
    k["partVolumes"][0]["bone"] = "Tail";
    EXPECT_FALSE(RigDescription::FromJson(k, "r.json", err, RigDescription::Load("humanoid")));
    EXPECT_NE(err.find("partVolumes 0 \"Tail\": names bone \"Tail\", which does not exist"), std::string::npos)
        << err;
}

// A rig or controller name from content names a file of its folder and
// nothing else: a name that could climb out is refused before any file is read.
TEST(AnimContent, NamesThatCouldLeaveTheirFolderAreRefused) {
    // Besides paths that climb or start at the root, the list has names that are harmless as paths
    // but break the character rule, such as a capital letter or a space.
    for (const char* name : {"../../etc/passwd", "/etc/passwd", "..", "", ".hidden", "Humanoid", "a b", "rigs/humanoid"}) {
        SCOPED_TRACE(name);
        std::string err;
        EXPECT_FALSE(RigDescription::Load(name, &err));
        // The whole message is compared, so that a refusal by the name rule cannot be confused
        // with a file that failed to open.
        EXPECT_EQ(err, "rig name \"" + std::string(name) + "\" must use only a-z, 0-9 and _ (it names a file in rigs/)");
        EXPECT_FALSE(AnimatorController::Load(name, &err));
        EXPECT_EQ(err, "controller name \"" + std::string(name) +
                           "\" must use only a-z, 0-9 and _ (it names a file in animators/)");
    }
    // Proper names still load, which shows that the rule does not refuse everything.
    EXPECT_TRUE(RigDescription::Load("humanoid"));
    EXPECT_TRUE(AnimatorController::Load("melee"));
    // A rig's base is another rig beside it, named the same way.
    testutil::TempDir dir("rig-base");
    const std::string path = dir / "child.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadFile reads it.
    std::ofstream(path) << R"({"name": "child", "base": "../rigs/humanoid"})";
    std::string err;
    EXPECT_FALSE(RigDescription::LoadFile(path, err));
    EXPECT_EQ(err, path + ": rig: \"base\" must use only a-z, 0-9 and _ (it names a file beside the rig)");
}

// Every blow moves its striking limbs forward into the space in front of the
// body during its strike window: that is where the hits will come from.
TEST(AnimContent, BlowsSwingTheirLimbsThroughTheSpaceInFront) {
    World world;
    auto desc = RigDescription::Load("humanoid");
    ASSERT_TRUE(desc);
    // One state per striking clip, named after the clip, lets the loop below start any blow with
    // Play(c->name).
    nlohmann::json states = nlohmann::json::array();
    std::vector<const AnimationClip*> blows;
    for (auto& name : Clips().Names()) {
        const AnimationClip* c = Clips().Find(name);
        if (!c->hasStrike) continue;
        blows.push_back(c);
        states.push_back({{"name", name}, {"clip", name}});
    }
    // Guards against a pass with few or no blows, for instance if the strike data stopped being
    // read.
    ASSERT_GE(blows.size(), 20u);
    std::string err;
    auto ctrl = AnimatorController::FromJson({{"name", "blows"}, {"states", states}}, "blows.json", Clips(), err);
    ASSERT_TRUE(ctrl) << err;
    GameObject* go = world.CreateObject("fighter");
    BuiltRig rig = BuildRig(world, *go, desc);
    auto* anim = go->AddComponent<Animator>(ctrl);

    // Finds the world position of a striking part in the current pose. Weapons are measured at the
    // tip: half the volume's length along z beyond its offset, carried through the prop socket. A
    // length of 0.8 puts the tip 0.4 past the offset. Limbs are measured at the centre of their
    // volume.
    auto partPoint = [&](const std::string& part, const AnimationClip& clip) -> Vec3 {
        if (part == "RightWeapon") {
            std::string weapon = clip.name.rfind("spear", 0) == 0 ? "spear" : "sword";
            auto w = rig.ScaledProp(weapon);
            Vec3 tip = w->volume.offset + Vec3(0, 0, w->volume.size.z * 0.5f);
            return rig.Bone(HumanBone::PropSocket)->TransformPoint(tip);
        }
        const BuiltVolume* v = rig.PartVolume(part);
        EXPECT_TRUE(v) << clip.name << " strikes with " << part << ", which the rig lacks";
        // The low y falls outside the height limits below, so the sample is dropped. An ASSERT
        // cannot be used here, since it returns without a value.
        if (!v) return Vec3(0, -100, 0);  // counts as out of reach
        return v->bone->transform().TransformPoint(v->volume.offset);
    };
    for (const AnimationClip* c : blows) {
        anim->Play(c->name, 0);
        // A tick of zero seconds applies the pose of the chosen moment without moving time on.
        anim->Tick(0);
        std::map<std::string, Vec3> start;
        for (auto& p : c->strike.parts) start[p] = partPoint(p, *c);
        float bestReach = -10, bestGain = -10;
        std::string bestPart;
        for (int k = 0; k <= 8; ++k) {
            // Nine samples, both ends included, as fractions of the clip. A window from 0.3 to 0.5
            // is sampled at 0.3, 0.325 and so on up to 0.5.
            float t = c->strike.begin + (c->strike.end - c->strike.begin) * k / 8;
            anim->Play(c->name, t);
            anim->Tick(0);
            for (auto& p : c->strike.parts) {
                Vec3 at = partPoint(p, *c);
                // If every sample is dropped, reach and gain keep their start value of -10 and
                // both checks below fail.
                if (at.y < -0.05f || at.y > 2.3f || std::abs(at.x) > 1.3f) continue;  // not in front of the body
                if (at.z > bestReach) bestReach = at.z, bestPart = p;
                // Gain is measured against the same part at the start of the clip, so a limb that
                // is merely held out in front does not count as a blow.
                bestGain = std::max(bestGain, at.z - start[p].z);
            }
        }
        bool weapon = std::find(c->strike.parts.begin(), c->strike.parts.end(), "RightWeapon") != c->strike.parts.end();
        if (getenv("TV_PRINT_REACH")) printf("%-18s reach %.2f (%s) gain %.2f\n", c->name.c_str(), bestReach, bestPart.c_str(), bestGain);
        EXPECT_GT(bestReach, weapon ? 0.8f : 0.4f) << c->name << ": best " << bestPart;
        EXPECT_GT(bestGain, 0.1f) << c->name << ": the limb must travel forward";
        // The blow lands within the strike window.
        float hit = EventTime(*c, "Hit") / c->length;
        if (hit >= 0) {
            // The event may come up to a quarter of the clip before the window opens: with a begin
            // of 0.4, anything from 0.15 on is accepted.
            EXPECT_GE(hit, c->strike.begin - 0.25f) << c->name;
            EXPECT_LE(hit, c->strike.end) << c->name;
        }
    }
}

// The examples in docs/animation.md are real content.
TEST(AnimContent, DocumentedExamplesLoad) {
    std::ifstream in(std::string(TV_SOURCE_DIR) + "/docs/animation.md");
    ASSERT_TRUE(in);
    std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> blocks;
    for (size_t at = doc.find("```json"); at != std::string::npos; at = doc.find("```json", at)) {
        // The opening fence with its "json" is 7 characters long, and the closing one is 3, which
        // is what the two steps skip.
        size_t begin = at + 7, end = doc.find("```", begin);
        blocks.push_back(doc.substr(begin, end - begin));
        at = end + 3;
    }
    // The blocks are used by position below, so the document must keep them in this order, with no
    // further json block.
    ASSERT_EQ(blocks.size(), 3u) << "controller, clip and rig examples";
    std::string err;
    EXPECT_TRUE(AnimatorController::FromJson(nlohmann::json::parse(blocks[0]), "doc", Clips(), err)) << err;
    EXPECT_TRUE(AnimationClip::FromJson(nlohmann::json::parse(blocks[1]), "doc", err)) << err;
    EXPECT_TRUE(RigDescription::FromJson(nlohmann::json::parse(blocks[2]), "doc", err, RigDescription::Load("humanoid")))
        << err;
}
