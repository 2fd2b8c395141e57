#include "game/Content/Props.h"

#include <array>
#include <memory>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/Content/Fighters.h"
#include "game/Core/CrashCrate.h"

namespace Kovalt::Content {

namespace {

constexpr float kCrateSize = 1.2f;

// Planks with a darker frame and a little grain, shared by every crate.
std::shared_ptr<eng::Material> CrateMaterial() {
    static std::shared_ptr<eng::Material> mat = [] {
        const int n = 64;
        auto tex = std::make_shared<eng::Texture>(n, n);
        const eng::Color frame{0.36f, 0.22f, 0.11f, 1}, plank{0.72f, 0.5f, 0.28f, 1}, gap{0.45f, 0.29f, 0.14f, 1};
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                eng::Color c = plank;
                const float grain = 0.04f * float(((x * 7 + y * 3) % 11) - 5) / 5.0f;
                c.r += grain;
                c.g += grain * 0.7f;
                c.b += grain * 0.4f;
                if (y % 16 == 0) c = gap;                                      // the gaps between planks
                if (x < 6 || x >= n - 6 || y < 6 || y >= n - 6) c = frame;     // the frame
                if (std::abs(x - y) < 4 && x > 4 && x < n - 4) c = frame;      // the brace across
                tex->SetPixel(x, y, c);
            }
        }
        tex->filterLinear = true;
        auto m = eng::Material::Lit({1, 1, 1, 1});
        m->SetMainTexture(tex);
        return m;
    }();
    return mat;
}

eng::GameObject* Drawn(eng::World& world, const char* name, eng::Transform* parent, eng::PrimitiveType type,
                       const eng::Vec3& pos, const eng::Vec3& scale, std::shared_ptr<eng::Material> mat,
                       const eng::Vec3& euler = eng::Vec3(0)) {
    eng::GameObject* go = world.CreateObject(name, parent);
    go->transform().SetLocalPosition(pos);
    go->transform().SetLocalScale(scale);
    if (euler != eng::Vec3(0)) go->transform().SetLocalEulerAngles(euler);
    go->AddComponent<eng::MeshRenderer>(type, std::move(mat));
    return go;
}

// A glowing material: the colour, and part of it as emission so the item
// stands out of the floor whatever the light.
std::shared_ptr<eng::Material> Glow(const eng::Color& c, float glow = 0.45f) {
    auto m = eng::Material::Lit(c);
    m->SetColor(eng::prop::EmissionColor, eng::Color(c.r * glow, c.g * glow, c.b * glow, 1));
    return m;
}

// The look of each item, drawn under `visual` (about 0.7 units tall).
void DrawItem(eng::World& world, eng::Transform* visual, ItemType type) {
    using P = eng::PrimitiveType;
    switch (type) {
        case ItemType::Attack: {  // a sword, point up
            static auto blade = Glow({0.85f, 0.88f, 0.92f, 1}, 0.35f), guard = Glow({0.91f, 0.3f, 0.24f, 1}),
                        grip = Glow({0.4f, 0.22f, 0.12f, 1}, 0.2f);
            Drawn(world, "blade", visual, P::Box, {0, 0.12f, 0}, {0.12f, 0.62f, 0.04f}, blade);
            Drawn(world, "guard", visual, P::Box, {0, -0.2f, 0}, {0.38f, 0.08f, 0.1f}, guard);
            Drawn(world, "grip", visual, P::Box, {0, -0.3f, 0}, {0.07f, 0.16f, 0.07f}, grip);
            break;
        }
        case ItemType::Shield: {  // a round shield with a boss
            static auto face = Glow({0.29f, 0.64f, 0.87f, 1}), boss = Glow({0.96f, 0.95f, 0.91f, 1}, 0.3f);
            Drawn(world, "face", visual, P::Cylinder, {0, 0, 0}, {0.62f, 0.04f, 0.62f}, face, {90, 0, 0});
            Drawn(world, "boss", visual, P::Sphere, {0, 0, -0.05f}, {0.2f, 0.2f, 0.12f}, boss);
            break;
        }
        case ItemType::Health: {  // a red cross
            static auto cross = Glow({0.91f, 0.3f, 0.24f, 1}, 0.5f);
            Drawn(world, "bar_v", visual, P::Box, {0, 0, 0}, {0.18f, 0.56f, 0.16f}, cross);
            Drawn(world, "bar_h", visual, P::Box, {0, 0, 0}, {0.56f, 0.18f, 0.16f}, cross);
            break;
        }
        case ItemType::Coin: {  // a gold coin on its edge
            static auto gold = Glow({0.96f, 0.73f, 0.23f, 1}, 0.5f), rim = Glow({0.8f, 0.55f, 0.12f, 1}, 0.4f);
            Drawn(world, "coin", visual, P::Cylinder, {0, 0, 0}, {0.5f, 0.05f, 0.5f}, gold, {90, 0, 0});
            Drawn(world, "mark", visual, P::Box, {0, 0, -0.06f}, {0.1f, 0.26f, 0.03f}, rim);
            break;
        }
    }
}

}  // namespace

void SetupPropLayers() {
    using eng::Layers;
    using eng::Physics;
    SetupFighterLayers();
    const int ch = CharacterLayer();
    const int all[] = {Layers::kDefault, Layers::kGround,     Layers::kPlayer, Layers::kEnemy,
                       Layers::kDeath,   Layers::kProjectile, Layers::kItem,   ch};
    for (int l : all) {
        Physics::IgnoreLayerCollision(Layers::kItem, l, true);
        Physics::IgnoreLayerCollision(Layers::kProjectile, l, true);
    }
    // Only the hero's body parts break crates and take items.
    Physics::IgnoreLayerCollision(Layers::kItem, Layers::kPlayer, false);
    // Projectiles stop on the scenery and on the hero's body parts.
    Physics::IgnoreLayerCollision(Layers::kProjectile, Layers::kDefault, false);
    Physics::IgnoreLayerCollision(Layers::kProjectile, Layers::kGround, false);
    Physics::IgnoreLayerCollision(Layers::kProjectile, Layers::kPlayer, false);
}

eng::GameObject* BuildCrate(eng::World& world, eng::GameObject* parent, const eng::Vec3& localPosition) {
    SetupPropLayers();
    const float s = kCrateSize, h = s * 0.5f;

    eng::GameObject* root = world.CreateObject("Crate", parent ? &parent->transform() : nullptr);
    root->transform().SetLocalPosition(localPosition + eng::Vec3(0, h, 0));
    root->SetLayer(eng::Layers::kItem);
    // The trigger reaches past the solid box, so a hand or foot of the hero
    // standing against the crate is inside it.
    auto* trigger = root->AddComponent<eng::BoxCollider>();
    trigger->isTrigger = true;
    trigger->size = {s + 0.9f, s + 0.4f, s + 0.9f};
    auto* crate = root->AddComponent<CrashCrate>();

    // The intact crate.
    eng::GameObject* solid = world.CreateObject("Solid", &root->transform());
    solid->SetLayer(eng::Layers::kDefault);
    auto* box = solid->AddComponent<eng::BoxCollider>();
    box->size = {s, s, s};
    eng::GameObject* whole = Drawn(world, "Whole", &solid->transform(), eng::PrimitiveType::Box, {0, 0, 0}, {s, s, s},
                                   CrateMaterial());
    crate->wholeCrate = eng::Ref<eng::MeshRenderer>(whole->GetComponent<eng::MeshRenderer>());
    crate->boxCollider = eng::Ref<eng::BoxCollider>(box);

    // The broken pieces: the crate cut in eight, each a body of its own.
    eng::GameObject* fractured = world.CreateObject("Fractured", &root->transform());
    fractured->SetLayer(eng::Layers::kDeath);
    const float q = h * 0.5f, piece = h * 0.92f;
    for (int i = 0; i < 8; ++i) {
        const eng::Vec3 at((i & 1) ? q : -q, (i & 2) ? q : -q, (i & 4) ? q : -q);
        eng::GameObject* p = Drawn(world, "Piece", &fractured->transform(), eng::PrimitiveType::Box, at,
                                   {piece, piece, piece}, CrateMaterial());
        p->SetLayer(eng::Layers::kDeath);
        p->AddComponent<eng::BoxCollider>()->size = {1, 1, 1};  // the unit box, scaled with the piece
        auto* rb = p->AddComponent<eng::Rigidbody>();
        rb->mass = 0.4f;
        rb->drag = 0.2f;
        rb->angularDrag = 0.6f;
        rb->interpolation = eng::RigidbodyInterpolation::Interpolate;
    }
    fractured->SetActive(false);
    crate->fracturedCrate = eng::Ref<eng::GameObject>(fractured);

    // The breaking sound.
    auto* src = root->AddComponent<eng::AudioSource>();
    src->spatialBlend = 1;
    src->minDistance = 6;
    src->maxDistance = 60;
    if (auto* audio = world.GetSystem<eng::AudioSystem>()) src->clip = audio->clips().Get("crateBreakSound");
    crate->crashAudioClip = eng::Ref<eng::AudioSource>(src);

    // The items, in the order the draw picks them.
    const std::array<ItemType, 4> kinds = {ItemType::Attack, ItemType::Shield, ItemType::Health, ItemType::Coin};
    for (ItemType k : kinds) {
        eng::GameObject* item = world.CreateObject("Item", &root->transform());
        item->SetLayer(eng::Layers::kItem);
        item->transform().SetLocalPosition({0, 0.1f, 0});
        auto* zone = item->AddComponent<eng::SphereCollider>();
        zone->isTrigger = true;
        zone->radius = 0.8f;
        item->AddComponent<CrateItem>()->type = k;
        eng::GameObject* visual = world.CreateObject("Visual", &item->transform());
        visual->AddComponent<ItemSpin>();
        DrawItem(world, &visual->transform(), k);
        item->SetActive(false);
        crate->items.emplace_back(item);
    }
    return root;
}

}  // namespace Kovalt::Content
