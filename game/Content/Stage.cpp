#include "game/Content/Stage.h"

#include <vector>

#include "engine/audio/AudioSource.h"
#include "engine/core/Layers.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Material.h"
#include "engine/render/SkinnedBody.h"
#include "engine/render/SpringArm.h"
#include "game/Content/Fighters.h"
#include "game/Controller/Character.h"
#include "game/Controller/PlayerCamera.h"
#include "game/Controller/PlayerInput.h"
#include "game/Core/AttackManager.h"
#include "game/Core/Trail_manager.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Core/GameLayers.h"

namespace Kovalt::Content {

Manager::GameplayManager* Stage::Build(eng::World& world, const StageOptions& opt) {
    SetupFighterLayers();

    eng::GameObject* sun = world.CreateObject("Sun");
    sun->transform().SetEulerAngles({55, -35, 0});
    sun->AddComponent<eng::DirectionalLight>();

    // The scene managers.
    eng::GameObject* managers = world.CreateObject("GameplayManager");
    auto* gm = managers->AddComponent<Manager::GameplayManager>();
    gm->aiMelee.layerCheck = 1u << GameLayers::kGround;
    gm->aiLargeRange.layerCheck = 1u << GameLayers::kGround;
    gm->aiLargeRange.capacity = {6, 8, 10};
    gm->aiLargeRange.radius = {5, 6.5f, 8};
    managers->AddComponent<Manager::CharacterManager>();
    eng::GameObject* attacks = world.CreateObject("AttackManager");
    auto* am = attacks->AddComponent<AttackManager>();
    am->attackInfoPrefab = eng::Template{"AttackInfo", [](eng::GameObject& g) { g.AddComponent<AttackInfo>(); }};

    // The joystick and the touch input.
    eng::GameObject* input = world.CreateObject("PlayerInput");
    auto* stick = input->AddComponent<Controller::TouchJoystick>();
    auto* pi = input->AddComponent<Controller::PlayerInput>();
    pi->dynamicJoystick = eng::Ref<Controller::TouchJoystick>(stick);

    // The afterimages of the hero's dodges and dashes.
    eng::GameObject* trails = world.CreateObject("Trail_manager");
    auto* tm = trails->AddComponent<Trail_manager>();
    tm->color_trail = {0.35f, 0.8f, 1.0f, 1};
    tm->mat = eng::Material::Fresnel(tm->color_trail, 0.4f);
    tm->trail_count = 5;
    tm->trail_alpha = 0.4f;
    tm->trail_interval_time = 0.04f;
    tm->trail_disappear_speed = 7;

    if (opt.camera) {
        // Rig > Pivot > Boom (the spring arm) > camera; the rig follows the hero.
        eng::GameObject* rig = world.CreateObject("Rig");
        eng::GameObject* pivot = world.CreateObject("Pivot", &rig->transform());
        eng::GameObject* boom = world.CreateObject("Boom", &pivot->transform());
        boom->transform().SetLocalEulerAngles({kBoomPitch, 0, 0});  // looks down the level's +z
        auto* arm = boom->AddComponent<eng::SpringArm>();
        arm->ProbeMask = (1u << eng::Layers::kDefault) | (1u << GameLayers::kGround);
        eng::GameObject* camObj = world.CreateObject("Main Camera", &boom->transform());
        camObj->tag = "MainCamera";
        camObj->transform().SetLocalEulerAngles({kCameraPitch, 0, 0});  // the hero a little below the centre
        auto* camera = camObj->AddComponent<eng::Camera>();
        camera->fieldOfView = kFieldOfView;
        camera->farClipPlane = 400;
        camObj->AddComponent<eng::AudioListener>();
        auto* pc = rig->AddComponent<Controller::PlayerCamera>();
        pc->Rig = eng::Ref<eng::GameObject>(rig);
        pc->Pivot = eng::Ref<eng::GameObject>(pivot);
        pc->Camera = eng::Ref<eng::Camera>(camera);
        pc->springArm = eng::Ref<eng::SpringArm>(arm);
        pc->PositionSmoothDamp = 0.1f;
        pc->heroSource = [] {
            auto* m = Manager::CharacterManager::Instance();
            return m ? m->player() : nullptr;
        };
    }
    return gm;
}

}  // namespace Kovalt::Content
