/*
 * Drops fading copies of moving bodies from rings of ready-made ghosts. SetTarget_2 picks the
 * bodies and builds or reuses the ghost group of that id, and must run before StartTrail, which
 * does nothing without targets. DropTrails then ticks for as long as its routine lives, and
 * IsPlaying only decides whether a tick drops anything. SetTarget and DropSingleTrail do the same
 * for one object, with their own ghosts and routine. Both loops start ghosts through
 * Trail_control::init, which leaves the fading to the ghost.
 */
#include "game/Core/Trail_manager.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/SkinnedBody.h"
#include "game/Core/Trail_control.h"

namespace {

// The same position, up to float noise (about 1e-5 units).
bool SamePosition(const eng::Vec3& a, const eng::Vec3& b) { return eng::math::SqrMagnitude(a - b) < 1e-10f; }

// The texture the body is drawn with: that of its first part.
std::shared_ptr<eng::Texture> MainTextureOf(eng::SkinnedBody* body) {
    if (!body) return nullptr;
    // Parts without a material are skipped; if none has one, the result is null.
    for (eng::MeshRenderer* part : body->parts())
        if (part->sharedMaterial()) return part->sharedMaterial()->mainTexture();
    return nullptr;
}

}  // namespace

void Trail_manager::Awake() {
    instance_ = this;
    IsPlaying = false;
    dics.clear();
}

eng::GameObject* Trail_manager::currentGroup() const { return currentParent.get(); }

eng::GameObject* Trail_manager::GroupOf(int id) const {
    auto it = dics.find(id);
    return it == dics.end() ? nullptr : it->second.get();
}

eng::GameObject* Trail_manager::MakeGhost(const std::string& name, eng::Transform* parent, eng::SkinnedBody* body) {
    if (!mat) mat = eng::Material::Fresnel(color_trail, 1);
    // The shared template is rewritten for each ghost and then cloned, so ghosts made earlier keep
    // their own texture and colour.
    mat->SetTexture(eng::prop::MainTexture, MainTextureOf(body));
    mat->SetColor(eng::prop::FresnelColor, color_trail);

    eng::GameObject* ghost = world().CreateObject(name, parent);
    auto* renderer = ghost->AddComponent<eng::MeshRenderer>();
    renderer->castShadows = false;
    // A copy per ghost, so each keeps the texture of its own body and fades alone.
    renderer->SetSharedMaterial(mat->Clone());
    ghost->AddComponent<Trail_control>()->Prepare(body);
    ghost->SetActive(false);
    return ghost;
}

void Trail_manager::SetTarget_2(int id, const std::vector<eng::SkinnedBody*>& objs) {
    targets.clear();
    for (eng::SkinnedBody* b : objs) targets.emplace_back(b);
    // Hides the previous hero's ghosts along with their group, even those still fading. If the id
    // is unchanged, the same group is switched on again below.
    if (eng::GameObject* old = currentParent.get()) old->SetActive(false);

    eng::GameObject* group = GroupOf(id);
    if (!group) {
        group = world().CreateObject("Character_" + std::to_string(id), &transform());
        dics[id] = group;
        if (trail_count > 0) {
            // Creation order matters: all ghosts of one body come before those of the next, which
            // is the order DropTrails indexes by. A null body still gets its ghosts, so later
            // bodies keep their places.
            for (eng::SkinnedBody* body : objs) {
                const std::string base = body ? body->gameObject()->name : std::string("Mesh");
                for (int j = 0; j < trail_count; ++j)
                    MakeGhost(base + " " + std::to_string(j), &group->transform(), body);
            }
        }
    }

    // Sized to match targets. Starting from zero, a body away from the origin counts as moved on
    // its first tick.
    last_v3.assign(targets.size(), eng::Vec3(0));
    currentParent = group;
    group->SetActive(true);
}

void Trail_manager::StartTrail() {
    if (trail_count <= 0 || targets.empty()) return;
    if (dropRoutine_) StopRoutine(dropRoutine_);  // one ring at a time
    dropRoutine_ = StartRoutine(DropTrails());
}

eng::Routine Trail_manager::DropTrails() {
    int s = 0;
    for (;;) {
        // Tested on each round, so a trail_count lowered while the routine waits cannot leave the
        // slot out of range.
        if (s >= trail_count) s = 0;
        if (IsPlaying) {
            // Group and bodies are looked up anew on each tick, because SetTarget_2 may swap them
            // while the routine waits.
            eng::GameObject* group = currentParent.get();
            for (size_t k = 0; k < targets.size() && k < last_v3.size(); ++k) {
                eng::SkinnedBody* body = targets[k].get();
                if (!body) continue;
                const eng::Transform& bt = body->transform();
                const eng::Vec3 pos = bt.position();
                // With trail_count 4, slot 1 of body 2 is child 1 + 2 * 4 = 9.
                const size_t child = size_t(s) + k * size_t(trail_count);
                // The child count is checked because a reused group keeps the number of ghosts it
                // was built with, whatever trail_count or the body list is now.
                if (!SamePosition(pos, last_v3[k]) && group && child < group->transform().childCount()) {
                    eng::GameObject* ghost = group->transform().GetChild(child)->gameObject();
                    ghost->transform().SetPositionAndRotation(pos, bt.rotation());
                    if (!ghost->activeSelf()) ghost->SetActive(true);
                    if (auto* tc = ghost->GetComponent<Trail_control>()) tc->init(trail_disappear_speed, body, trail_alpha);
                }
                // Stored even when no ghost was dropped, but not while IsPlaying is false: the
                // first tick after a pause compares with the position from before it.
                last_v3[k] = pos;
            }
        }
        co_await eng::WaitForSeconds{trail_interval_time};
        // The slot advances on idle ticks too, so a ghost is reused after trail_count ticks at the
        // earliest.
        ++s;
    }
}

void Trail_manager::SetTarget(eng::GameObject* obj) {
    game_obj_target = obj;
    if (trail_count <= 0 || !obj) return;
    eng::SkinnedBody* body = obj->GetComponentInChildren<eng::SkinnedBody>(true);
    singleGhosts_.clear();
    for (int i = 0; i < trail_count; ++i)
        singleGhosts_.emplace_back(MakeGhost("trail" + std::to_string(i), &transform(), body));
    if (singleRoutine_) StopRoutine(singleRoutine_);
    singleRoutine_ = StartRoutine(DropSingleTrail());
}

eng::Routine Trail_manager::DropSingleTrail() {
    int s = 0;
    for (;;) {
        if (s >= trail_count) s = 0;
        eng::GameObject* target = game_obj_target.get();
        if (IsPlaying && target) {
            const eng::Vec3 pos = target->transform().position();
            // Movement is judged by the target object's own position, not by that of the body
            // whose pose is copied.
            if (!SamePosition(pos, v3_position_game_obj_target_before) && size_t(s) < singleGhosts_.size()) {
                if (eng::GameObject* ghost = singleGhosts_[size_t(s)].get()) {
                    ghost->transform().SetPositionAndRotation(pos, target->transform().rotation());
                    if (!ghost->activeSelf()) ghost->SetActive(true);
                    if (auto* tc = ghost->GetComponent<Trail_control>())
                        tc->init(trail_disappear_speed, target->GetComponentInChildren<eng::SkinnedBody>(true),
                                 trail_alpha);
                }
            }
            v3_position_game_obj_target_before = pos;
        }
        co_await eng::WaitForSeconds{trail_interval_time};
        ++s;
    }
}
