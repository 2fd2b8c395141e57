#pragma once
// Trail_manager: the hero's afterimages while it dodges or dashes. Every
// trail_interval_time seconds, while IsPlaying, each of the hero's bodies that
// moved since the last drop is copied in its current pose into a ghost that
// fades out (Trail_control). Ghosts are built once per hero id, in a group
// object "Character_<id>" under the manager, trail_count per body, and reused
// in a ring: the ghost of body i and slot j is child i * trail_count + j of
// the group.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace eng {
class Material;
class SkinnedBody;
}

class Trail_manager : public eng::Component {
public:
    // The scene's trail manager (set when it wakes; the next scene's replaces it).
    static Trail_manager* Instance() { return instance_.get(); }

    // Afterimages are being dropped: set by the dodge and dash-attack states
    // and the shadow-trail animation events.
    bool IsPlaying = false;

    // Afterimage material (the Fresnel shader: "main_texture",
    // "color_fresnel_emission", "alpha"). Each ghost gets its own copy.
    std::shared_ptr<eng::Material> mat;
    // Target of the single-body variant (SetTarget).
    eng::Ref<eng::GameObject> game_obj_target;
    int trail_count = 0;              // ghosts per body, the length of the ring
    float trail_alpha = 0;            // opacity a ghost starts with
    float trail_interval_time = 0;    // seconds between two drops
    float trail_disappear_speed = 0;  // fade rate of a ghost
    eng::Color color_trail{1};        // rim colour of the ghosts

    // Makes hero `id` with bodies `objs` the source; builds its ghosts on first use.
    void SetTarget_2(int id, const std::vector<eng::SkinnedBody*>& objs);
    // Starts dropping afterimages (at level start); nothing without bodies or ghosts.
    void StartTrail();
    // Single-body variant: ghosts "trail0".. directly under the manager.
    void SetTarget(eng::GameObject* obj);

    // The group of ghosts of the current hero, or null.
    eng::GameObject* currentGroup() const;
    // The group built for hero `id`, or null.
    eng::GameObject* GroupOf(int id) const;
    size_t groupCount() const { return dics.size(); }

    void Awake() override;

private:
    eng::Routine DropTrails();
    eng::Routine DropSingleTrail();
    eng::GameObject* MakeGhost(const std::string& name, eng::Transform* parent, eng::SkinnedBody* body);

    static inline eng::Ref<Trail_manager> instance_;

    eng::Vec3 v3_position_game_obj_target_before{0};
    std::vector<eng::Vec3> last_v3;
    std::vector<eng::Ref<eng::SkinnedBody>> targets;
    std::unordered_map<int, eng::Ref<eng::GameObject>> dics;
    eng::Ref<eng::GameObject> currentParent;
    std::vector<eng::Ref<eng::GameObject>> singleGhosts_;
    eng::RoutineId dropRoutine_ = 0;
    eng::RoutineId singleRoutine_ = 0;
};
