// The section builder: the template that turns a parsed SectionLayout into
// floor, walls, scenery, crates, enemies and the connection. The parser is
// Sections.cpp.
#include <cmath>
#include <map>
#include <memory>
#include <tuple>

#include "engine/core/GameObject.h"
#include "engine/core/Layers.h"
#include "engine/physics/Physics.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"
#include "game/Content/Arena.h"
#include "game/Content/Props.h"
#include "game/Content/Sections.h"
#include "game/Content/Stage.h"
#include "game/Controller/PlayerCamera.h"
#include "game/Controller/MapModule.h"
#include "game/Core/DitherFade.h"
#include "game/Core/GameLayers.h"
#include "game/Manager/DataManager.h"

namespace Kovalt::Content {

using eng::Vec2;
using eng::Vec3;

FadeRange FadeRangeAt(float height) {
    // Where the fight camera stands over the hero's feet: up and back along
    // the boom from the pivot.
    const float pitch = Stage::kBoomPitch * 3.14159265f / 180;
    const float up = Controller::PlayerCamera::kFightPivotHeight +
                     Controller::PlayerCamera::kFightBoomLength * std::sin(pitch) - height;
    const float back = Controller::PlayerCamera::kFightBoomLength * std::cos(pitch);
    return {(back - 1) * (back - 1) + up * up, (back + 1) * (back + 1) + up * up};
}

namespace {

eng::Color Tint(const eng::Color& c, const eng::Color& t) { return {c.r * t.r, c.g * t.g, c.b * t.b, c.a}; }
eng::Color Shade(const eng::Color& c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

struct Builder {
    Builder(eng::World& w, eng::GameObject& r) : world(w), root(r) {}
    eng::World& world;
    eng::GameObject& root;
    eng::Color tint{1, 1, 1, 1};
    // Keyed by colour and emission.
    std::map<std::tuple<float, float, float, float, float, float>, std::shared_ptr<eng::Material>> materials;

    // Materials are shared between pieces of one colour (faded pieces copy theirs).
    std::shared_ptr<eng::Material> Lit(const eng::Color& c, const eng::Color& emission = {0, 0, 0, 1}) {
        auto key = std::make_tuple(c.r, c.g, c.b, emission.r, emission.g, emission.b);
        auto& m = materials[key];
        if (!m) {
            m = eng::Material::Lit(c);
            if (emission.r + emission.g + emission.b > 0) m->SetColor(eng::prop::EmissionColor, emission);
        }
        return m;
    }

    eng::GameObject* Object(const char* name, eng::Transform* parent, Vec3 local, float yaw = 0) {
        eng::GameObject* go = world.CreateObject(name, parent ? parent : &root.transform());
        go->transform().SetLocalPosition(local);
        if (yaw != 0) go->transform().SetLocalRotation(eng::math::Euler(0, yaw, 0));
        return go;
    }
    // A drawn primitive under `parent`, scaled to `scale`.
    eng::MeshRenderer* Mesh(eng::GameObject* parent, eng::PrimitiveType type, Vec3 local, Vec3 scale,
                            std::shared_ptr<eng::Material> m, bool fade = false) {
        eng::GameObject* go = world.CreateObject("mesh", &parent->transform());
        go->transform().SetLocalPosition(local);
        go->transform().SetLocalScale(scale);
        auto* r = go->AddComponent<eng::MeshRenderer>(type, std::move(m));
        if (fade) {
            // Faded as a whole piece stands between the fight camera and the
            // hero: at the least opacity from a unit in front of the hero
            // (towards the camera) on, whole again a unit behind it. The
            // camera's distance to a point depends on its height, so the
            // thresholds are those of this mesh's centre height.
            auto* f = go->AddComponent<DitherFade>();
            const FadeRange range = FadeRangeAt(parent->transform().localPosition().y + local.y);
            f->minDistance = range.minDistance;
            f->maxDistance = range.maxDistance;
        }
        return r;
    }
    eng::BoxCollider* Box(eng::GameObject* go, Vec3 size, Vec3 center, int layer) {
        go->SetLayer(layer);
        auto* c = go->AddComponent<eng::BoxCollider>();
        c->size = size;
        c->center = center;
        return c;
    }

    void Floor(const SectionLayout& l) {
        const eng::Color a = Tint(l.floorColor, tint);
        const eng::Color b = Tint({l.floorColor.r * 0.88f, l.floorColor.g * 0.88f, l.floorColor.b * 0.88f, 1}, tint);
        auto mat = eng::Material::Lit({1, 1, 1, 1});
        mat->SetMainTexture(eng::Texture::Checker(256, 8, a, b));
        auto edge = Lit(Tint({l.floorColor.r * 0.7f, l.floorColor.g * 0.7f, l.floorColor.b * 0.7f, 1}, tint));
        // Pieces overlap (a cross, a ring's rim): each one's drawn top sits a
        // hair under the one before, so where two meet one of them wins
        // instead of both fighting over the same depth in stripes.
        float sink = 0;
        for (const auto& f : l.floor) {
            eng::GameObject* go = Object("Floor", nullptr, {f.at.x, 0, f.at.y});
            const float top = -sink;
            sink += kFloorPieceStep;
            if (f.disc) {
                // The collision of a round floor: four squares turned 22.5 degrees apart.
                for (int k = 0; k < 4; ++k) {
                    eng::GameObject* part = Object("FloorPart", &go->transform(), {0, 0, 0}, 22.5f * float(k));
                    Box(part, {2 * f.radius, 1, 2 * f.radius}, {0, -0.5f, 0}, GameLayers::kGround);
                }
                go->SetLayer(GameLayers::kGround);
                Mesh(go, eng::PrimitiveType::Cylinder, {0, top - 0.5f, 0}, {2 * f.radius, 0.5f, 2 * f.radius}, mat)
                    ->castShadows = false;
                Mesh(go, eng::PrimitiveType::Cylinder, {0, -2.0f, 0}, {2 * f.radius - 0.6f, 1.0f, 2 * f.radius - 0.6f},
                     edge)
                    ->castShadows = false;
            } else {
                Box(go, {f.size.x, 1, f.size.y}, {0, -0.5f, 0}, GameLayers::kGround);
                Mesh(go, eng::PrimitiveType::Box, {0, top - 0.5f, 0}, {f.size.x, 1, f.size.y}, mat)->castShadows = false;
                Mesh(go, eng::PrimitiveType::Box, {0, -2.0f, 0}, {f.size.x - 0.6f, 2, f.size.y - 0.6f}, edge)
                    ->castShadows = false;
            }
        }
    }

    void Wall(const SectionLayout::Wall& w, const eng::Color& colour) {
        const Vec2 d = w.to - w.from;
        const float len = glm::length(d);
        const float yaw = glm::degrees(std::atan2(d.x, d.y));
        const Vec2 mid = (w.from + w.to) * 0.5f;
        eng::GameObject* go = Object(w.height <= 1.2f ? "Rail" : "Wall", nullptr, {mid.x, 0, mid.y}, yaw);
        if (w.height <= 1.2f) {
            Box(go, {0.3f, w.height, len}, {0, w.height * 0.5f, 0}, eng::Layers::kDefault);
            auto m = Lit(colour);
            Mesh(go, eng::PrimitiveType::Box, {0, w.height - 0.1f, 0}, {0.22f, 0.2f, len}, m);
            const int posts = std::max(2, int(len / 2.5f) + 1);
            for (int i = 0; i < posts; ++i) {
                const float z = -len * 0.5f + len * float(i) / float(posts - 1);
                Mesh(go, eng::PrimitiveType::Box, {0, w.height * 0.5f, z}, {0.2f, w.height, 0.2f}, m);
            }
        } else {
            Box(go, {0.8f, w.height, len}, {0, w.height * 0.5f, 0}, eng::Layers::kDefault);
            Mesh(go, eng::PrimitiveType::Box, {0, w.height * 0.5f, 0}, {0.8f, w.height, len}, Lit(colour), true);
            // A cap stone along the top.
            Mesh(go, eng::PrimitiveType::Box, {0, w.height + 0.1f, 0}, {1.0f, 0.2f, len + 0.2f},
                 Lit(Shade(colour, 0.8f)), true);
        }
    }

    void Piece(const SectionLayout::Piece& p, const SectionLayout& l) {
        const eng::Color c = p.hasColor ? Tint(p.color, tint) : Tint(l.wallColor, tint);
        const Vec3 s = p.size;
        eng::GameObject* go = Object(p.kind.c_str(), nullptr, {p.at.x, 0, p.at.y}, p.yaw);
        if (p.kind == "pillar") {
            Box(go, {s.x, s.y, s.z}, {0, s.y * 0.5f, 0}, eng::Layers::kDefault);
            Mesh(go, eng::PrimitiveType::Cylinder, {0, s.y * 0.5f, 0}, {s.x, s.y * 0.5f, s.z}, Lit(c), true);
            Mesh(go, eng::PrimitiveType::Box, {0, 0.2f, 0}, {s.x * 1.3f, 0.4f, s.z * 1.3f}, Lit(Shade(c, 0.85f)), true);
            Mesh(go, eng::PrimitiveType::Box, {0, s.y - 0.2f, 0}, {s.x * 1.3f, 0.4f, s.z * 1.3f}, Lit(Shade(c, 0.85f)), true);
        } else if (p.kind == "rock") {
            go->SetLayer(eng::Layers::kDefault);
            auto* col = go->AddComponent<eng::SphereCollider>();
            col->radius = std::min({s.x, s.y * 2, s.z}) * 0.5f;
            col->center = {0, s.y * 0.25f, 0};
            Mesh(go, eng::PrimitiveType::Sphere, {0, s.y * 0.3f, 0}, s, Lit(c), s.y > 2);
        } else if (p.kind == "block") {
            Box(go, s, {0, s.y * 0.5f, 0}, eng::Layers::kDefault);
            Mesh(go, eng::PrimitiveType::Box, {0, s.y * 0.5f, 0}, s, Lit(c), s.y > 2);
        } else if (p.kind == "tree") {
            const float trunk = std::max(0.3f, s.x * 0.18f);
            Box(go, {trunk, s.y, trunk}, {0, s.y * 0.5f, 0}, eng::Layers::kDefault);
            Mesh(go, eng::PrimitiveType::Cylinder, {0, s.y * 0.35f, 0}, {trunk, s.y * 0.35f, trunk},
                 Lit({0.42f, 0.3f, 0.2f, 1}));
            Mesh(go, eng::PrimitiveType::Sphere, {0, s.y * 0.78f, 0}, {s.x, s.y * 0.55f, s.z}, Lit(c), true);
        } else if (p.kind == "stall") {
            Box(go, s, {0, s.y * 0.5f, 0}, eng::Layers::kDefault);
            Mesh(go, eng::PrimitiveType::Box, {0, s.y * 0.3f, 0}, {s.x, s.y * 0.6f, s.z}, Lit({0.5f, 0.36f, 0.24f, 1}));
            Mesh(go, eng::PrimitiveType::Box, {0, s.y * 0.9f, 0}, {s.x * 1.15f, s.y * 0.12f, s.z * 1.2f}, Lit(c), true);
        }
    }

    // The way out: a gate, a bridge with rails and the jump pad at its end.
    eng::GameObject* Connection(const SectionLayout& l) {
        eng::GameObject* con = Object("Connection", nullptr, {0, 0, l.exit});
        const eng::Color wood = Tint({0.55f, 0.4f, 0.26f, 1}, tint);
        eng::GameObject* deck = Object("Bridge", &con->transform(), {0, 0, kBridgeLength * 0.5f});
        Box(deck, {kBridgeWidth, 1, kBridgeLength}, {0, -0.5f, 0}, GameLayers::kGround);
        Mesh(deck, eng::PrimitiveType::Box, {0, -0.3f, 0}, {kBridgeWidth, 0.6f, kBridgeLength}, Lit(wood))
            ->castShadows = false;
        const auto glow = Lit({1, 0.75f, 0.3f, 1}, {0.9f, 0.55f, 0.15f, 1});
        for (int i = 1; i < int(kBridgeLength / 6); ++i)
            Mesh(deck, eng::PrimitiveType::Box, {0, 0.01f, -kBridgeLength * 0.5f + 6 * float(i)}, {1.6f, 0.04f, 0.5f},
                 glow)
                ->castShadows = false;
        const eng::Color railColour = Tint(l.wallColor, tint);
        // The rails run on along the pad to a low bar across the far end:
        // whoever crosses the pad without touching it (a dodge over it) stops
        // there instead of walking off into the void. The bar is lower than
        // the pad's flight at that point, so a launch clears it.
        const float railEnd = kBridgeLength + kPadLength + kEndBarGap;
        for (float side : {-1.0f, 1.0f}) {
            SectionLayout::Wall rail{{side * (kBridgeWidth * 0.5f + 0.15f), 0}, {side * (kBridgeWidth * 0.5f + 0.15f), railEnd}, 1.0f};
            const Vec2 d = rail.to - rail.from;
            const float len = glm::length(d);
            eng::GameObject* go = Object("Rail", &con->transform(), {rail.from.x, 0, len * 0.5f});
            Box(go, {0.3f, rail.height, len}, {0, rail.height * 0.5f, 0}, eng::Layers::kDefault);
            Mesh(go, eng::PrimitiveType::Box, {0, rail.height - 0.1f, 0}, {0.22f, 0.2f, len}, Lit(railColour));
            for (int i = 0; i <= int(len / 3); ++i)
                Mesh(go, eng::PrimitiveType::Box, {0, rail.height * 0.5f, -len * 0.5f + 3 * float(i)},
                     {0.2f, rail.height, 0.2f}, Lit(railColour));
            // Lamps along the rail.
            for (float z = 8; z < kBridgeLength - 2; z += 12) {
                eng::GameObject* lamp = Object("Lamp", &con->transform(), {side * (kBridgeWidth * 0.5f + 0.15f), 0, z});
                Mesh(lamp, eng::PrimitiveType::Box, {0, 1.2f, 0}, {0.16f, 2.4f, 0.16f}, Lit(railColour));
                Mesh(lamp, eng::PrimitiveType::Sphere, {0, 2.5f, 0}, {0.42f, 0.42f, 0.42f}, glow)->castShadows = false;
            }
            // The gate posts.
            eng::GameObject* post = Object("GatePost", &con->transform(), {side * (kBridgeWidth * 0.5f + 0.5f), 0, 0.3f});
            Box(post, {0.8f, 4, 0.8f}, {0, 2, 0}, eng::Layers::kDefault);
            Mesh(post, eng::PrimitiveType::Box, {0, 2, 0}, {0.8f, 4, 0.8f}, Lit(railColour), true);
        }
        eng::GameObject* bar = Object("EndBar", &con->transform(), {0, 0, railEnd});
        Box(bar, {kBridgeWidth + 0.6f, kEndBarHeight, 0.3f}, {0, kEndBarHeight * 0.5f, 0}, eng::Layers::kDefault);
        Mesh(bar, eng::PrimitiveType::Box, {0, kEndBarHeight - 0.1f, 0}, {kBridgeWidth + 0.6f, 0.2f, 0.22f}, Lit(railColour));
        for (float x : {-1.0f, 0.0f, 1.0f})
            Mesh(bar, eng::PrimitiveType::Box, {x * (kBridgeWidth * 0.5f), kEndBarHeight * 0.5f, 0},
                 {0.2f, kEndBarHeight, 0.2f}, Lit(railColour));
        eng::GameObject* lintel = Object("GateLintel", &con->transform(), {0, 4.2f, 0.3f});
        Mesh(lintel, eng::PrimitiveType::Box, {0, 0, 0}, {kBridgeWidth + 2, 0.5f, 0.9f}, glow, true);

        // Arrows on the floor from the start marker to the gate: once the way
        // opens they show where it is.
        for (float z = l.start.y + 4; z < l.exit - 2; z += 4) {
            eng::GameObject* arrow = Object("WayArrow", &con->transform(), {0, 0.02f, z - l.exit});
            for (float side : {-1.0f, 1.0f}) {
                eng::GameObject* half = Object("mesh", &arrow->transform(), {side * 0.38f, 0, -0.38f}, -side * 45);
                half->transform().SetLocalScale({0.28f, 0.03f, 1.2f});
                half->AddComponent<eng::MeshRenderer>(eng::PrimitiveType::Box, glow)->castShadows = false;
            }
        }

        // The pad: touching it launches the hero towards the next section.
        eng::GameObject* pad = Object("JumpPad", &con->transform(), {0, 0, kBridgeLength + kPadLength * 0.5f});
        pad->tag = "JumpUp";
        Box(pad, {kBridgeWidth, 0.4f, kPadLength}, {0, -0.15f, 0}, GameLayers::kGround);
        Mesh(pad, eng::PrimitiveType::Box, {0, -0.15f, 0}, {kBridgeWidth, 0.4f, kPadLength},
             Lit({0.3f, 0.9f, 1, 1}, {0.2f, 0.8f, 1.0f, 1}))
            ->castShadows = false;
        for (float x : {-1.6f, 0.0f, 1.6f})
            Mesh(pad, eng::PrimitiveType::Box, {x, 0.07f, 0}, {0.5f, 0.06f, 1.2f}, Lit({1, 1, 1, 1}, {1, 1, 1, 1}))
                ->castShadows = false;
        con->SetActive(false);
        return con;
    }

    // Bars across the way out while it is closed, so nobody walks off the
    // open end before the bridge is there.
    eng::GameObject* ClosedGate(const SectionLayout& l) {
        eng::GameObject* gate = Object("ClosedGate", nullptr, {0, 0, l.exit});
        const float width = kBridgeWidth + 1.4f;
        Box(gate, {width, 2.4f, 0.4f}, {0, 1.2f, 0}, eng::Layers::kDefault);
        const auto bar = Lit(Tint({0.3f, 0.28f, 0.3f, 1}, tint));
        for (float x = -width * 0.5f + 0.3f; x < width * 0.5f; x += 0.7f)
            Mesh(gate, eng::PrimitiveType::Box, {x, 1.2f, 0}, {0.12f, 2.4f, 0.12f}, bar);
        Mesh(gate, eng::PrimitiveType::Box, {0, 2.35f, 0}, {width, 0.16f, 0.16f}, bar);
        Mesh(gate, eng::PrimitiveType::Box, {0, 0.9f, 0}, {width, 0.12f, 0.12f}, bar);
        return gate;
    }
};

}  // namespace

AssetManager::SectionTemplate MakeSectionTemplate(std::shared_ptr<const SectionLayout> layout, int cratesFromLevel) {
    AssetManager::SectionTemplate t;
    t.name = layout->name;
    t.build = [layout, cratesFromLevel](eng::GameObject& root, const AssetManager::SectionOptions& options) {
        const SectionLayout& l = *layout;
        eng::World& world = root.world();
        Builder b{world, root};
        // Built hidden, up where sections wait; showing it drops it into place.
        eng::Vec3 at = root.transform().localPosition();
        root.transform().SetLocalPosition({at.x, Controller::MapModule::kHiddenHeight, at.z});
        b.tint = options.floorTint;

        b.Floor(l);
        const eng::Color wall = Tint(l.wallColor, b.tint);
        for (const auto& w : l.walls) b.Wall(w, wall);
        for (const auto& p : l.scenery) b.Piece(p, l);
        // The first levels teach one thing at a time: crates (and their
        // items) come in at a later level.
        auto* dm = Manager::DataManager::Instance();
        if (!dm || dm->userData.currentLevel + 1 >= cratesFromLevel)
            for (const Vec2& c : l.crates) BuildCrate(world, &root, {c.x, 0, c.y});

        eng::GameObject* start = b.Object("PlayerPosition", nullptr, {l.start.x, 0, l.start.y});
        eng::GameObject* con = b.Connection(l);
        eng::GameObject* gate = b.ClosedGate(l);

        for (const auto& s : l.enemies) {
            if (options.startArea || s.fromLv > options.enemyLv) continue;
            const eng::Template* fighter = Arena::EnemyTemplate(s.kind);
            if (!fighter) continue;  // the content check names unknown kinds at start-up
            eng::Vec2 look = l.start - s.at;
            const eng::Quat facing = glm::dot(look, look) > 1e-4f ? eng::math::LookRotation(Vec3(look.x, 0, look.y))
                                                                   : eng::Quat(1, 0, 0, 0);
            eng::GameObject* go = world.Instantiate(*fighter, &root.transform());
            go->transform().SetLocalPosition({s.at.x, 0, s.at.y});
            go->transform().SetLocalRotation(facing);
        }

        auto* module = root.AddComponent<Controller::MapModule>();
        module->connection = eng::Ref<eng::GameObject>(con);
        module->closedGate = eng::Ref<eng::GameObject>(gate);
        module->playerPosition = eng::Ref<eng::GameObject>(start);
    };
    return t;
}

}  // namespace Kovalt::Content
