/*
 * Fills a world with a fixed demo scene that touches many renderer features: sky, fog, sunlight,
 * shadows, textures, emission, fading, billboards and a baked mesh. The builder sets the render
 * settings first, then creates objects through two helpers, one for a single primitive and one for
 * a jointed figure. Two small components add motion and a timing readout once the world runs. The
 * afterimage comes after the fighter because it copies that figure's pose and placement.
 */
#include "tests/engine/SampleScene.h"

#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas2D.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedBody.h"

namespace eng {

namespace {

// Smoothed frame time, frame rate in the top-left corner.
class FrameTimeOverlay : public Component {
public:
    void Awake() override {
        label_ = GetComponent<ImmediateLabel>();
        // Reuses a label already on the object; Update relies on label_ being set here.
        if (!label_) label_ = gameObject()->AddComponent<ImmediateLabel>();
        label_->rect = Rect{};
        label_->fontSize = Canvas2D::kReferenceWidth * 2 / 50;
        label_->color = Color(1, 0, 0, 1);
        label_->alignment = TextAlign::UpperLeft;
    }
    void Update() override {
        // Moves a tenth of the way to the latest frame time. From 0, steady 16 ms frames read 1.6,
        // then 3.04, so the first readings show too high a frame rate.
        delta_ += (Time::UnscaledDeltaTime() - delta_) * 0.1f;
        float ms = delta_ * 1000.0f, fps = delta_ > 0 ? 1.0f / delta_ : 0.0f;
        float dpi = Renderer::Main() ? Renderer::Main()->dpi() : 96.0f;
        label_->SetText("%.1f ms (%.0f fps) - %.1f dpi", double(ms), double(fps), double(dpi));
    }

private:
    ImmediateLabel* label_ = nullptr;
    float delta_ = 0;
};

// A few embers drifting up around the hero.
class Embers : public Component {
public:
    // Stores nothing per ember: each position follows from its index and the clock, and the
    // billboards are submitted again on every call.
    void LateUpdate() override {
        Renderer* r = Renderer::Main();
        if (!r) return;
        float t = float(Time::Now());
        for (int i = 0; i < 14; ++i) {
            // Neighbouring embers sit about 137.5 degrees apart, so they spread around the circle
            // without lining up, and the time term turns them all together.
            float a = float(i) * 2.39996f + t * 0.6f;
            // Height climbs 0.5 per second and wraps at 2.5, so one rise takes 5 s. At time 0
            // ember 7 has 2.59, which wraps to 0.09.
            float h = std::fmod(float(i) * 0.37f + t * 0.5f, 2.5f);
            Vec3 p = transform().position() + Vec3(std::cos(a) * 1.4f, 0.3f + h, std::sin(a) * 1.4f);
            // Alpha falls from 0.8 at the bottom to 0.4 halfway and 0 at the top, which hides the
            // jump back down.
            r->DrawBillboard(Billboard{p, 0.2f, 0, Color(1.0f, 0.45f, 0.1f, 0.8f * (1 - h / 2.5f)), true});
        }
    }
};

// Position and scale are local to the parent; they are world values only without one.
MeshRenderer* Prim(World& w, const char* name, PrimitiveType type, const Vec3& pos, const Vec3& scale,
                   std::shared_ptr<Material> mat, Transform* parent = nullptr) {
    GameObject* go = w.CreateObject(name, parent);
    go->transform().SetLocalPosition(pos);
    go->transform().SetLocalScale(scale);
    return go->AddComponent<MeshRenderer>(type, std::move(mat));
}

// A fighter: hips, chest, head, arms and legs on a small bone tree.
GameObject* Fighter(World& w, const Vec3& pos, const Color& body, const Color& limbs) {
    GameObject* root = w.CreateObject("Fighter");
    root->transform().SetPosition(pos);
    root->AddComponent<SkinnedBody>();
    auto skin = Material::Lit(body), limb = Material::Lit(limbs), head = Material::Lit(Color(0.95f, 0.78f, 0.62f, 1));
    // Every body part hangs below the hips, directly or through a limb joint, so moving the root
    // or the hips carries the whole figure.
    Transform* hips = &w.CreateObject("Hips", &root->transform())->transform();
    hips->SetLocalPosition(Vec3(0, 1.0f, 0));
    Prim(w, "Pelvis", PrimitiveType::Box, Vec3(0), Vec3(0.45f, 0.25f, 0.25f), limb, hips);
    Prim(w, "Chest", PrimitiveType::Capsule, Vec3(0, 0.45f, 0), Vec3(0.5f, 0.32f, 0.3f), skin, hips);
    Prim(w, "Head", PrimitiveType::Sphere, Vec3(0, 0.98f, 0), Vec3(0.32f), head, hips);
    // Runs for -1 and 1 only. The sign mirrors the joint positions, while the pitch angles differ
    // per side to give a fighting stance instead of a symmetric one.
    for (int side = -1; side <= 1; side += 2) {
        Transform* arm = &w.CreateObject(side < 0 ? "LeftArm" : "RightArm", hips)->transform();
        arm->SetLocalPosition(Vec3(0.33f * float(side), 0.62f, 0));
        arm->SetLocalRotation(math::Euler(side < 0 ? -35.0f : 40.0f, 0, 18.0f * float(side)));
        // Offset below its joint, so turning the joint swings the arm from the shoulder instead of
        // about its own middle.
        Prim(w, "UpperArm", PrimitiveType::Capsule, Vec3(0, -0.25f, 0), Vec3(0.14f, 0.25f, 0.14f), skin, arm);
        Prim(w, "Fist", PrimitiveType::Sphere, Vec3(0, -0.55f, 0), Vec3(0.16f), head, arm);
        Transform* leg = &w.CreateObject(side < 0 ? "LeftThigh" : "RightThigh", hips)->transform();
        leg->SetLocalPosition(Vec3(0.13f * float(side), -0.1f, 0));
        leg->SetLocalRotation(math::Euler(side < 0 ? 22.0f : -18.0f, 0, 0));
        // A capsule reaches 1 unit each way at scale 1, so 0.42 with an offset of -0.42 puts its
        // top at the hip joint. A straight leg would end at 1.0 - 0.1 - 0.84 = 0.06 above the
        // floor.
        Prim(w, "Leg", PrimitiveType::Capsule, Vec3(0, -0.42f, 0), Vec3(0.17f, 0.42f, 0.17f), limb, leg);
    }
    return root;
}

}  // namespace

void BuildSampleScene(World& w) {
    Theme theme;
    theme.skyTop = Color(0.20f, 0.42f, 0.78f, 1);
    theme.skyHorizon = Color(0.86f, 0.82f, 0.74f, 1);
    theme.skyBottom = Color(0.55f, 0.52f, 0.48f, 1);
    theme.fogColor = Color(0.80f, 0.79f, 0.74f, 1);
    theme.fogStart = 12;
    theme.fogEnd = 55;
    RenderSettings::Current().ApplyTheme(theme);
    // Matches the floor, which lies at height 0; move both together or shadows will not meet the
    // ground.
    RenderSettings::Current().shadowPlaneHeight = 0;

    GameObject* cam = w.CreateObject("Main Camera");
    cam->tag = "MainCamera";
    cam->transform().SetPosition(Vec3(0, 7.5f, -11));
    // Must follow SetPosition, since the direction is taken from where the camera stands. It looks
    // down by about 19 degrees: 5.3 lower over 15 forward.
    cam->transform().LookAt(Vec3(0, 2.2f, 4.0f));
    cam->AddComponent<Camera>()->fieldOfView = 55;

    GameObject* sun = w.CreateObject("Sun");
    sun->transform().SetRotation(math::Euler(52, -35, 0));
    auto* light = sun->AddComponent<DirectionalLight>();
    light->color = Color(1.0f, 0.95f, 0.86f, 1);
    light->intensity = 1.05f;

    auto floor = Material::Lit(Color(1));
    floor->SetMainTexture(Texture::Checker(256, 32, Color(0.58f, 0.64f, 0.46f, 1), Color(0.50f, 0.57f, 0.40f, 1)));
    MeshRenderer* ground = Prim(w, "Floor", PrimitiveType::Plane, Vec3(0), Vec3(8, 1, 8), floor);
    ground->castShadows = false;

    // The hero, a capsule standing on the floor.
    Prim(w, "Hero", PrimitiveType::Capsule, Vec3(0, 1, 0), Vec3(1), Material::Lit(Color(0.90f, 0.30f, 0.15f, 1)));
    w.CreateObject("Embers")->AddComponent<Embers>();

    auto stone = Material::Lit(Color(0.62f, 0.60f, 0.58f, 1));
    auto crate = Material::Lit(Color(0.70f, 0.50f, 0.28f, 1));
    // Boxes are centred on their position, so y is half the height to rest on the floor: 0.5 for
    // size 1, and 0.6 for the 1.2 crate.
    Prim(w, "Crate", PrimitiveType::Box, Vec3(-3.2f, 0.5f, 1.5f), Vec3(1), crate)->transform().SetRotation(math::Euler(0, 25, 0));
    Prim(w, "Crate", PrimitiveType::Box, Vec3(3.4f, 0.6f, 3.0f), Vec3(1.2f), crate)->transform().SetRotation(math::Euler(0, -15, 0));
    Prim(w, "Block", PrimitiveType::Box, Vec3(-5.5f, 1.0f, 9.0f), Vec3(2.5f, 2.0f, 2.0f), stone);
    // A wall segment, dither-faded as scenery close to the camera is.
    Prim(w, "Wall", PrimitiveType::Box, Vec3(2.4f, 1.1f, 7.0f), Vec3(1.6f, 2.2f, 1.0f), stone)
        ->material().SetFloat("_Opacity", 0.45f);
    for (int i = 0; i < 6; ++i) {
        // Rows stand at z 4, 11, 18, 25, 32 and 39. Seen from z -11 they are 15 to 50 away in
        // depth, between fog start 12 and end 55, so each row looks hazier than the last.
        float z = 4.0f + float(i) * 7.0f;
        Prim(w, "Pillar", PrimitiveType::Cylinder, Vec3(-7.5f, 2.0f, z), Vec3(1.1f, 2.0f, 1.1f), stone);
        Prim(w, "Pillar", PrimitiveType::Cylinder, Vec3(7.5f, 2.0f, z), Vec3(1.1f, 2.0f, 1.1f), stone);
    }
    Prim(w, "Orb", PrimitiveType::Sphere, Vec3(2.2f, 2.4f, -0.8f), Vec3(0.6f), [] {
        auto m = Material::Lit(Color(0.25f, 0.55f, 0.95f, 1));
        m->SetColor(prop::EmissionColor, Color(0.05f, 0.15f, 0.35f, 1));
        return m;
    }());

    // An enemy fighter and an afterimage of it, baked from its pose.
    GameObject* enemy = Fighter(w, Vec3(-1.2f, 0, 4.2f), Color(0.25f, 0.35f, 0.65f, 1), Color(0.2f, 0.2f, 0.25f, 1));
    enemy->transform().SetRotation(math::Euler(0, 200, 0));
    auto baked = std::make_shared<Mesh>();
    // Captures the pose at this moment; pose the fighter before this call for the afterimage to
    // show it.
    enemy->GetComponent<SkinnedBody>()->BakeMesh(*baked);
    GameObject* ghost = w.CreateObject("Afterimage");
    // The offset is along world axes, not turned with the enemy: (-1.2, 0, 4.2) becomes (-0.3, 0,
    // 3.5), a little nearer the camera.
    ghost->transform().SetPositionAndRotation(enemy->transform().position() + Vec3(0.9f, 0, -0.7f),
                                              enemy->transform().rotation());
    auto* g = ghost->AddComponent<MeshRenderer>();
    g->SetMesh(baked);
    g->SetSharedMaterial(Material::Fresnel(Color(0.35f, 0.75f, 1.0f, 1), 0.6f));
    g->castShadows = false;

    w.CreateObject("FPS")->AddComponent<FrameTimeOverlay>();
}

}  // namespace eng
