/*
 * Builds the breakable crate, the rocket and knife shots, their aim markers and the floating
 * health bar out of primitives, colliders and controller components. Shots and markers are
 * returned as templates whose build step runs once per instance, while BuildCrate and
 * AttachHealthBar create their objects at once. Each builder makes the states it needs up front,
 * hides those not yet wanted, and hands them to a component such as CrashCrate, RocketController
 * or HealthBar. Materials kept in function statics are shared by the objects that use them, so
 * changing one changes them all. Crates and shots call SetupPropLayers first, because their
 * triggers depend on its collision matrix.
 */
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
#include "engine/render/Particles.h"
#include "game/Content/Fighters.h"
#include "game/Controller/Projectiles.h"
#include "game/Core/AssetManager.h"
#include "game/Core/CrashCrate.h"
#include "game/Core/CrateItem.h"
#include "game/Core/ItemSpin.h"
#include "game/Core/ThreatMarker.h"
#include "game/UI/HealthBar.h"
#include "game/Core/GameLayers.h"

namespace Kovalt::Content {

namespace {

constexpr float kCrateSize = 1.2f;

// Planks with a darker frame and a little grain, shared by every crate.
std::shared_ptr<eng::Material> CrateMaterial() {
    // Painted on the first call and kept for the life of the program; later crates and their
    // boards get the same pointer.
    static std::shared_ptr<eng::Material> mat = [] {
        const int n = 64;
        auto tex = std::make_shared<eng::Texture>(n, n);
        const eng::Color frame{0.36f, 0.22f, 0.11f, 1}, plank{0.72f, 0.5f, 0.28f, 1}, gap{0.45f, 0.29f, 0.14f, 1};
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                eng::Color c = plank;
                // The remainder runs from 0 to 10, so grain stays within -0.04 to 0.04. At x = 10,
                // y = 1 it is 73 % 11 = 7, giving 0.04 * 2 / 5 = 0.016. Green and blue move less
                // than red, which keeps the variation warm.
                const float grain = 0.04f * float(((x * 7 + y * 3) % 11) - 5) / 5.0f;
                c.r += grain;
                c.g += grain * 0.7f;
                c.b += grain * 0.4f;
                // From here on the later test wins and replaces the whole colour, grain included.
                // Gaps fall on rows 0, 16, 32 and 48, but row 0 is then painted over by the frame.
                if (y % 16 == 0) c = gap;                                      // the gaps between planks
                if (x < 6 || x >= n - 6 || y < 6 || y >= n - 6) c = frame;     // the frame
                // The band follows the diagonal where x equals y and is 7 texels wide in each row:
                // at y = 30 it covers x = 27 to 33.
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

// Common path for the drawn parts here: a child object with a local pose and a mesh, but no
// collider. Collision is added separately by the callers that want it. The material is taken by
// value and moved on, so a caller's shared pointer stays valid for its next part.
eng::GameObject* Drawn(eng::World& world, const char* name, eng::Transform* parent, eng::PrimitiveType type,
                       const eng::Vec3& pos, const eng::Vec3& scale, std::shared_ptr<eng::Material> mat,
                       const eng::Vec3& euler = eng::Vec3(0), eng::MeshDetail detail = eng::MeshDetail::Full) {
    eng::GameObject* go = world.CreateObject(name, parent);
    go->transform().SetLocalPosition(pos);
    go->transform().SetLocalScale(scale);
    // A zero angle leaves the new object's rotation untouched.
    if (euler != eng::Vec3(0)) go->transform().SetLocalEulerAngles(euler);
    go->AddComponent<eng::MeshRenderer>(type, std::move(mat), detail);
    return go;
}

// A glowing material: the colour, and part of it as emission so the item
// stands out of the floor whatever the light.
std::shared_ptr<eng::Material> Glow(const eng::Color& c, float glow = 0.45f) {
    // Emission is the base colour times glow: a red of 0.91 at 0.5 emits 0.455. The material is
    // new on each call, so callers keep the result in a static to share it.
    auto m = eng::Material::Lit(c);
    m->SetColor(eng::prop::EmissionColor, eng::Color(c.r * glow, c.g * glow, c.b * glow, 1));
    return m;
}

// The look of each item, drawn under `visual` (about 0.7 units tall).
void DrawItem(eng::World& world, eng::Transform* visual, ItemType type) {
    using P = eng::PrimitiveType;
    // There is no default branch: a type outside these four draws nothing and leaves the visual
    // empty.
    switch (type) {
        case ItemType::Attack: {  // a sword, point up
            static auto blade = Glow({0.85f, 0.88f, 0.92f, 1}, 0.35f), guard = Glow({0.91f, 0.3f, 0.24f, 1}),
                        grip = Glow({0.4f, 0.22f, 0.12f, 1}, 0.2f);
            // The parts overlap slightly so no seam shows: the blade spans y from -0.19 to 0.43,
            // the guard from -0.24 to -0.16 and the grip from -0.38 to -0.22.
            Drawn(world, "blade", visual, P::Box, {0, 0.12f, 0}, {0.12f, 0.62f, 0.04f}, blade);
            Drawn(world, "guard", visual, P::Box, {0, -0.2f, 0}, {0.38f, 0.08f, 0.1f}, guard);
            Drawn(world, "grip", visual, P::Box, {0, -0.3f, 0}, {0.07f, 0.16f, 0.07f}, grip);
            break;
        }
        case ItemType::Shield: {  // a round shield with a boss
            static auto face = Glow({0.29f, 0.64f, 0.87f, 1}), boss = Glow({0.96f, 0.95f, 0.91f, 1}, 0.3f);
            // A cylinder's axis is its local y, so the 90 degree turn about x stands the disc
            // upright, facing along z. The coin below does the same.
            Drawn(world, "face", visual, P::Cylinder, {0, 0, 0}, {0.62f, 0.04f, 0.62f}, face, {90, 0, 0});
            // Centred at -0.05 and 0.12 deep, the boss sticks out on the -z side only.
            Drawn(world, "boss", visual, P::Sphere, {0, 0, -0.05f}, {0.2f, 0.2f, 0.12f}, boss);
            break;
        }
        case ItemType::Health: {  // a red cross
            static auto cross = Glow({0.91f, 0.3f, 0.24f, 1}, 0.5f);
            // Both bars are 0.16 deep and cross at the same centre, so their front faces coincide;
            // sharing one material keeps that overlap invisible.
            Drawn(world, "bar_v", visual, P::Box, {0, 0, 0}, {0.18f, 0.56f, 0.16f}, cross);
            Drawn(world, "bar_h", visual, P::Box, {0, 0, 0}, {0.56f, 0.18f, 0.16f}, cross);
            break;
        }
        case ItemType::Coin: {  // a gold coin on its edge
            static auto gold = Glow({0.96f, 0.73f, 0.23f, 1}, 0.5f), rim = Glow({0.8f, 0.55f, 0.12f, 1}, 0.4f);
            Drawn(world, "coin", visual, P::Cylinder, {0, 0, 0}, {0.5f, 0.05f, 0.5f}, gold, {90, 0, 0});
            // The cylinder is two units tall at scale 1, so the coin's face lies at z = -0.05. The
            // mark reaches from -0.045 to -0.075: its back is sunk into the coin and its front
            // stands clear of it.
            Drawn(world, "mark", visual, P::Box, {0, 0, -0.06f}, {0.1f, 0.26f, 0.03f}, rim);
            break;
        }
    }
}

// A translucent flat colour drawn over the floor.
std::shared_ptr<eng::Material> Decal(const eng::Color& c) {
    // The translucency comes from the alpha of the colour passed in; the queue makes it draw with
    // the transparent objects, after the opaque floor.
    auto m = eng::Material::Unlit(c);
    m->renderQueue = eng::RenderQueue::Transparent;
    return m;
}

// A disc marker: the root is what the shots scale (to size x 0.01 x size);
// the discs hang about 50 local units under it, which the 0.01 height turns into
// the half unit between the aim point and the floor.
eng::Template AreaTemplate(const char* name, eng::Color outer, eng::Color inner, eng::Color arrow) {
    eng::Template t;
    t.name = name;
    t.active = false;
    // The colours are captured by value because the template is built long after this call has
    // returned.
    t.build = [outer, inner, arrow](eng::GameObject& root) {
        eng::World& world = root.world();
        root.SetLayer(eng::Layers::kIgnoreRaycast);
        // Made anew in each build, unlike the static materials of the shots, because the colours
        // differ from template to template.
        auto outerMat = Decal(outer), innerMat = Decal(inner);
        // With the root's height scale at 0.01 this centre lies 0.49 under the aim point. For an
        // aim point 0.51 above the floor that is 0.02 over it, enough to keep the disc from
        // fighting the floor for depth.
        eng::GameObject* o = Drawn(world, "Disc", &root.transform(), eng::PrimitiveType::Cylinder, {0, -49, 0},
                                   {1, 0.5f, 1}, outerMat);
        o->GetComponent<eng::MeshRenderer>()->castShadows = false;
        // One local unit higher than the outer disc, so 0.01 higher once scaled: the core rests on
        // top of the disc instead of sharing its depth.
        eng::GameObject* i = Drawn(world, "Core", &root.transform(), eng::PrimitiveType::Cylinder, {0, -48, 0},
                                   {0.55f, 0.5f, 0.55f}, innerMat);
        i->GetComponent<eng::MeshRenderer>()->castShadows = false;
        // Off screen, an arrow at the edge points at the disc.
        root.AddComponent<ThreatMarker>()->color = arrow;
    };
    // The template starts inactive, so an instance shows nothing until its user switches it on.
    return t;
}

// The physics half common to rocket and knife. The zone is a trigger, so it reports what it
// touches without pushing it, and with gravity off the flight is left to the controller that
// receives the returned body.
eng::Rigidbody* ShotBody(eng::GameObject& root) {
    root.SetLayer(GameLayers::kProjectile);
    auto* zone = root.AddComponent<eng::SphereCollider>();
    zone->isTrigger = true;
    zone->radius = 0.55f;
    auto* rb = root.AddComponent<eng::Rigidbody>();
    rb->useGravity = false;
    rb->mass = 1;
    rb->angularDrag = 0;
    // Smooths the drawn position between physics steps, which matters for something this fast.
    rb->interpolation = eng::RigidbodyInterpolation::Interpolate;
    return rb;
}

// A stream behind a flying shot: emitted steadily (no burst), backward
// along the shot's -z.
eng::ParticleEmitterDef ShotStream(float rate, int maxParticles, bool playOnAwake) {
    // Settings common to both trails; the callers fill in lifetime, speed, size and colour. Keep
    // maxParticles above rate times the longest lifetime, or the cap thins the stream.
    eng::ParticleEmitterDef d;
    d.burstCount = 0;
    d.rate = rate;
    d.duration = 1;
    d.looping = true;
    d.direction = {0, 0, -1};
    d.maxParticles = maxParticles;
    d.playOnAwake = playOnAwake;
    return d;
}

// At 90 per second and at most 0.55 seconds each, about 50 particles are alive at once, well under
// the cap of 80.
eng::ParticleEmitterDef FlameTrail() {
    eng::ParticleEmitterDef d = ShotStream(90, 80, true);
    d.lifetime = {0.25f, 0.55f};
    d.speed = {0.3f, 1.2f};
    d.size = {0.22f, 0.36f};
    d.coneAngle = 14;
    // Three keys count; the fourth entry repeats the last one to fill the array.
    d.sizeKeyCount = 3;
    d.sizeOverLife = {{{0, 0.8f}, {0.3f, 1.3f}, {1, 2.2f}, {1, 2.2f}}};
    d.colorKeyCount = 4;
    // Pale yellow turns orange, then grey smoke, and alpha ends at 0 so that particles fade out
    // instead of popping.
    d.colorOverLife = {{{0, {1, 0.95f, 0.55f, 1}},
                        {0.18f, {1, 0.55f, 0.15f, 0.95f}},
                        {0.5f, {0.45f, 0.42f, 0.4f, 0.6f}},
                        {1, {0.55f, 0.55f, 0.55f, 0}}}};
    d.drag = 1.5f;
    return d;
}

// 140 per second for at most 0.2 seconds keeps about 28 alive, under the cap of 40. It does not
// play on awake, so the streak has to be started through the emitter that KnifeController is
// given.
eng::ParticleEmitterDef KnifeStreak() {
    eng::ParticleEmitterDef d = ShotStream(140, 40, false);
    d.lifetime = {0.12f, 0.2f};
    d.speed = {0, 0.1f};
    d.size = {0.1f, 0.14f};
    d.coneAngle = 5;
    d.sizeKeyCount = 2;
    d.sizeOverLife = {{{0, 1}, {1, 0.3f}, {1, 0.3f}, {1, 0.3f}}};
    d.colorKeyCount = 2;
    d.colorOverLife = {{{0, {0.92f, 0.96f, 1, 0.85f}}, {1, {0.6f, 0.8f, 1, 0}}, {1, {1, 1, 1, 0}}, {1, {1, 1, 1, 0}}}};
    return d;
}

}  // namespace

eng::Template RocketTemplate(float blastRadius) {
    eng::Template t;
    t.name = "rocket";
    t.active = false;
    // Only blastRadius is captured; everything else is created per instance.
    t.build = [blastRadius](eng::GameObject& root) {
        // Called in the build, not when the template is made: a template may be kept for long, and
        // the matrix can change before it is used.
        SetupPropLayers();
        eng::World& world = root.world();
        eng::Rigidbody* rb = ShotBody(root);
        using P = eng::PrimitiveType;
        // Created by the first rocket built and shared by all later ones.
        static auto hull = Glow({0.78f, 0.78f, 0.74f, 1}, 0.25f), nose = Glow({0.91f, 0.3f, 0.24f, 1}, 0.5f),
                    fin = Glow({0.3f, 0.3f, 0.34f, 1}, 0.2f), flame = eng::Material::Unlit({1, 0.8f, 0.35f, 1});
        // The drawn parts hang under one node, apart from the root that carries the collider, body
        // and controller. They are modelled with +z as the direction of flight.
        eng::GameObject* body = world.CreateObject("Body", &root.transform());
        // A rocket is a few dozen pixels long at the fight camera.
        constexpr auto kSmall = eng::MeshDetail::Small;
        // Turned to lie along z, the hull spans -0.32 to 0.32; the nose, centred at 0.33, overlaps
        // its front end.
        Drawn(world, "hull", &body->transform(), P::Cylinder, {0, 0, 0}, {0.2f, 0.32f, 0.2f}, hull, {90, 0, 0}, kSmall);
        Drawn(world, "nose", &body->transform(), P::Sphere, {0, 0, 0.33f}, {0.2f, 0.2f, 0.3f}, nose, {}, kSmall);
        Drawn(world, "fin_h", &body->transform(), P::Box, {0, 0, -0.27f}, {0.46f, 0.03f, 0.16f}, fin);
        Drawn(world, "fin_v", &body->transform(), P::Box, {0, 0, -0.27f}, {0.03f, 0.46f, 0.16f}, fin);
        Drawn(world, "exhaust", &body->transform(), P::Sphere, {0, 0, -0.36f}, {0.16f, 0.16f, 0.16f}, flame, {}, kSmall)
            ->GetComponent<eng::MeshRenderer>()->castShadows = false;
        eng::GameObject* trail = world.CreateObject("Trail", &root.transform());
        // Just inside the exhaust sphere, which spans z from -0.44 to -0.28, so the flames appear
        // to come out of it.
        trail->transform().SetLocalPosition({0, 0, -0.4f});
        trail->AddComponent<eng::ParticleEmitter>(FlameTrail());
        // The emitter plays on awake, so keeping its object inactive holds the flames back until
        // the object is switched on.
        trail->SetActive(false);
        auto* rc = root.AddComponent<Controller::RocketController>();
        rc->RocketRgb = rb;
        rc->trail = trail;
        // A bit mask, not a layer index: the shift selects the one layer of the hero's body parts.
        rc->layers = 1u << GameLayers::kPlayer;
        rc->radius = blastRadius;
    };
    return t;
}

eng::Template KnifeTemplate() {
    eng::Template t;
    t.name = "knife";
    t.active = false;
    t.build = [](eng::GameObject& root) {
        SetupPropLayers();
        eng::World& world = root.world();
        eng::Rigidbody* rb = ShotBody(root);
        using P = eng::PrimitiveType;
        static auto steel = Glow({0.88f, 0.9f, 0.95f, 1}, 0.35f), grip = Glow({0.25f, 0.16f, 0.1f, 1}, 0.1f),
                    guard = Glow({0.75f, 0.6f, 0.25f, 1}, 0.3f);
        // A node of its own, given to the controller separately, so the model can be handled apart
        // from the root and the streak.
        eng::GameObject* blade = world.CreateObject("Blade", &root.transform());
        // The edge spans z from -0.05 to 0.25, with the guard at its rear end and the grip behind
        // that, so the point leads.
        Drawn(world, "edge", &blade->transform(), P::Box, {0, 0, 0.1f}, {0.07f, 0.015f, 0.3f}, steel);
        Drawn(world, "guard", &blade->transform(), P::Box, {0, 0, -0.06f}, {0.16f, 0.03f, 0.03f}, guard);
        Drawn(world, "grip", &blade->transform(), P::Box, {0, 0, -0.15f}, {0.04f, 0.04f, 0.15f}, grip);
        eng::GameObject* streak = world.CreateObject("Streak", &root.transform());
        streak->transform().SetLocalPosition({0, 0, -0.1f});
        auto* em = streak->AddComponent<eng::ParticleEmitter>(KnifeStreak());
        auto* kc = root.AddComponent<Controller::KnifeController>();
        kc->RocketRgb = rb;
        // KnifeController takes the emitter itself, whereas RocketController takes the trail's
        // object.
        kc->trail = em;
        kc->blade = blade;
    };
    return t;
}

eng::Template RocketAreaTemplate() {
    // The colours are disc, core and screen-edge arrow; the first two are translucent, the arrow
    // is opaque.
    return AreaTemplate("rocketAreaNotify", {0.95f, 0.2f, 0.15f, 0.38f}, {1, 0.45f, 0.25f, 0.3f}, {1, 0.25f, 0.2f, 1});
}

eng::Template KnifeAreaTemplate() {
    return AreaTemplate("knifeAreaNotify", {1, 0.72f, 0.15f, 0.38f}, {1, 0.88f, 0.4f, 0.3f}, {1, 0.85f, 0.25f, 1});
}

namespace {

std::shared_ptr<eng::Material> Flat(const eng::Color& c) { return eng::Material::Unlit(c); }

// Really a thin box, so it has depth along z. The bar's layers must be spaced by more than that
// thickness or they would cut into each other.
eng::GameObject* Quad(eng::World& world, const char* name, eng::Transform* parent, const eng::Vec3& pos,
                      const eng::Vec3& size, std::shared_ptr<eng::Material> mat) {
    eng::GameObject* q = Drawn(world, name, parent, eng::PrimitiveType::Box, pos, size, std::move(mat));
    q->GetComponent<eng::MeshRenderer>()->castShadows = false;
    return q;
}

// A fill of `width` x `h`, `z` towards the viewer (the panel faces away from the camera).
UI::BarFill* Fill(eng::World& world, const char* name, eng::Transform* parent, float width, float h, float y, float z,
                  std::shared_ptr<eng::Material> mat) {
    eng::GameObject* go = world.CreateObject(name, parent);
    go->transform().SetLocalPosition({0, y, z});
    auto* f = go->AddComponent<UI::BarFill>();
    f->width = width;
    // The quad is a child of the fill's own object, so it can be resized or shifted while that
    // object stays put.
    f->quad = Quad(world, "fill", &go->transform(), {0, 0, 0}, {width, h, 0.01f}, std::move(mat));
    // Set last, once width and quad are both in place. A new fill therefore starts full.
    f->SetFillAmount(1);
    return f;
}

}  // namespace

// Builds the bar as a child of the character, so it follows it. The panel holds the health and
// shield fills, while the warning hangs beside the panel under the root. The UI layer is applied
// at the very end, because a recursive call reaches only the children that exist by then.
eng::GameObject* AttachHealthBar(eng::World& world, eng::GameObject& character, float height, BarStyle style) {
    // Green (red for enemies) on a near-black track, the loss held a moment in
    // a dim red that reads as gone, not as health; the hero's bar is the
    // largest and rimmed in off-white so it stands out of the crowd.
    static auto frame = Flat({0.06f, 0.08f, 0.12f, 1}), heroMain = Flat({0.18f, 0.8f, 0.44f, 1}),
                enemyMain = Flat({0.91f, 0.3f, 0.24f, 1}), ghost = Flat({0.62f, 0.3f, 0.29f, 1}),
                shieldMain = Flat({0.29f, 0.64f, 0.87f, 1}), shieldGhost = Flat({0.75f, 0.88f, 0.97f, 1}),
                warn = Flat({0.96f, 0.73f, 0.23f, 1}), rim = Flat({0.96f, 0.95f, 0.91f, 1});
    const bool hero = style == BarStyle::Hero;
    // Boss is tested first, then hero; what remains is a common enemy.
    const float w = style == BarStyle::Boss ? 2.2f : hero ? 2.1f : 1.25f;
    const float h = style == BarStyle::Boss ? 0.24f : hero ? 0.28f : 0.16f;
    const float sh = h * 0.55f, border = hero ? 0.05f : 0.04f;

    eng::GameObject* root = world.CreateObject("HealthBar", &character.transform());
    root->transform().SetLocalPosition({0, height, 0});
    auto* hb = root->AddComponent<UI::HealthBar>();

    eng::GameObject* panel = world.CreateObject("Panel", &root->transform());
    if (hero) {
        const float r = 0.035f;
        // The rim lies behind the frame and is larger by r on each side. For the hero it measures
        // 2.27 by 0.45 against the frame's 2.2 by 0.38, leaving a border of 0.035 visible.
        Quad(world, "rim", &panel->transform(), {0, 0, 0.006f}, {w + 2 * (border + r), h + 2 * (border + r), 0.01f}, rim);
    }
    Quad(world, "frame", &panel->transform(), {0, 0, 0}, {w + 2 * border, h + 2 * border, 0.01f}, frame);
    // Layers are 0.01 thick and step by 0.012, which leaves a gap of 0.002. The ghost lies between
    // frame and main fill, so it shows only where the main fill has shrunk away.
    hb->ghostHealthBar = Fill(world, "ghost", &panel->transform(), w, h, 0, -0.012f, ghost);
    hb->mainHealthBar = Fill(world, "main", &panel->transform(), w, h, 0, -0.024f, hero ? heroMain : enemyMain);
    // The shield strip is a child of this panel, so hiding the panel hides it too; the warning is
    // not and stays independent.
    hb->bar = panel;

    eng::GameObject* sp = world.CreateObject("Shield", &panel->transform());
    // Half the bar, one border and half the strip. For the hero: 0.14 + 0.05 + 0.077 = 0.267. The
    // strip's frame then starts at 0.14, so the two frames share one border instead of doubling
    // it.
    const float sy = h * 0.5f + border + sh * 0.5f;
    sp->transform().SetLocalPosition({0, sy, 0});
    Quad(world, "frame", &sp->transform(), {0, 0, 0}, {w + 2 * border, sh + 2 * border, 0.01f}, frame);
    hb->shieldGhostBar = Fill(world, "ghost", &sp->transform(), w, sh, 0, -0.012f, shieldGhost);
    hb->shieldHealthBar = Fill(world, "main", &sp->transform(), w, sh, 0, -0.024f, shieldMain);
    hb->shieldGhostBar->SetFillAmount(0);  // no shield to begin with
    // Needed for both fills, because Fill() leaves them full.
    hb->shieldHealthBar->SetFillAmount(0);
    hb->shield = sp;
    sp->SetActive(false);

    eng::GameObject* warning = world.CreateObject("Warning", &root->transform());
    // Above the shield strip even when that is hidden, so the mark does not jump when a shield
    // appears: for the hero 0.28 + 0.154 + 0.35 = 0.784.
    warning->transform().SetLocalPosition({0, h + sh + 0.35f, 0});
    Quad(world, "mark", &warning->transform(), {0, 0, -0.03f}, {0.22f, 0.22f, 0.01f}, warn)
        ->transform()
        .SetLocalEulerAngles({0, 0, 45});
    warning->SetActive(false);
    hb->warning = warning;
    // Not part of the body: no afterimage, flash or shadow of it.
    root->SetLayerRecursive(eng::Layers::kUI);
    return root;
}

// Assigns these four entries and leaves the rest of the catalogue alone. The rocket gets the
// default blast radius.
void AddPropTemplates(Kovalt::AssetManager& assets) {
    assets.rocket = RocketTemplate();
    assets.knife = KnifeTemplate();
    assets.rocketAreaNotify = RocketAreaTemplate();
    assets.knifeAreaNotify = KnifeAreaTemplate();
}

const Kovalt::AssetManager& PropAssets() {
    // Filled on first use and kept until the program ends, so callers may hold on to the
    // reference.
    static const Kovalt::AssetManager assets = [] {
        Kovalt::AssetManager a;
        AddPropTemplates(a);
        return a;
    }();
    return assets;
}

void SetupPropLayers() {
    using eng::Layers;
    using eng::Physics;
    // Every crate and shot template asks; the matrix is only rewritten when
    // something else changed it since.
    static uint32_t setUp = 0;
    // Tells the first call apart from later ones; the version alone could not, since it might
    // equal the initial 0 of setUp.
    static bool once = false;
    if (once && Physics::MatrixVersion() == setUp) return;
    // Runs before the writes below, so the fighters' own setup cannot undo the exceptions made for
    // props.
    SetupFighterLayers();
    const int ch = CharacterLayer();
    const int all[] = {Layers::kDefault, GameLayers::kGround,     GameLayers::kPlayer, GameLayers::kEnemy,
                       GameLayers::kDeath,   GameLayers::kProjectile, GameLayers::kItem,   ch};
    // Starts by closing every listed pair, including item with item, shot with shot and item with
    // shot; the few wanted pairs are reopened afterwards. Reversing that order would close them
    // again. A new layer that props must ignore has to be added to the list.
    for (int l : all) {
        Physics::IgnoreLayerCollision(GameLayers::kItem, l, true);
        Physics::IgnoreLayerCollision(GameLayers::kProjectile, l, true);
    }
    // Only the hero's body parts break crates and take items.
    Physics::IgnoreLayerCollision(GameLayers::kItem, GameLayers::kPlayer, false);
    // Projectiles stop on the scenery and on the hero's body parts.
    Physics::IgnoreLayerCollision(GameLayers::kProjectile, Layers::kDefault, false);
    Physics::IgnoreLayerCollision(GameLayers::kProjectile, GameLayers::kGround, false);
    Physics::IgnoreLayerCollision(GameLayers::kProjectile, GameLayers::kPlayer, false);
    // Read after the last write, so that this function's own changes do not count as someone
    // else's on the next call.
    setUp = Physics::MatrixVersion();
    once = true;
}

eng::GameObject* BuildCrate(eng::World& world, eng::GameObject* parent, const eng::Vec3& localPosition) {
    SetupPropLayers();
    const float s = kCrateSize, h = s * 0.5f;

    eng::GameObject* root = world.CreateObject("Crate", parent ? &parent->transform() : nullptr);
    // The root is the crate's centre, so it is raised by half the size, 0.6, to stand the crate on
    // the given point.
    root->transform().SetLocalPosition(localPosition + eng::Vec3(0, h, 0));
    root->SetLayer(GameLayers::kItem);
    // The trigger reaches past the solid box, so a hand or foot of the hero
    // standing against the crate is inside it.
    auto* trigger = root->AddComponent<eng::BoxCollider>();
    trigger->isTrigger = true;
    // With s = 1.2 this is 2.1 by 1.6 by 2.1: 0.45 beyond each side and 0.2 beyond top and bottom.
    trigger->size = {s + 0.9f, s + 0.4f, s + 0.9f};
    auto* crate = root->AddComponent<CrashCrate>();

    // The intact crate.
    eng::GameObject* solid = world.CreateObject("Solid", &root->transform());
    // The solid box is on Default, not Item, because shots ignore Item but meet Default: they pass
    // through the trigger and stop on the box.
    solid->SetLayer(eng::Layers::kDefault);
    auto* box = solid->AddComponent<eng::BoxCollider>();
    box->size = {s, s, s};
    eng::GameObject* whole = Drawn(world, "Whole", &solid->transform(), eng::PrimitiveType::Box, {0, 0, 0}, {s, s, s},
                                   CrateMaterial());
    crate->wholeCrate = eng::Ref<eng::MeshRenderer>(whole->GetComponent<eng::MeshRenderer>());
    crate->boxCollider = eng::Ref<eng::BoxCollider>(box);

    // The broken pieces: the crate comes apart into its six boards, each a
    // body of its own.
    eng::GameObject* fractured = world.CreateObject("Fractured", &root->transform());
    fractured->SetLayer(GameLayers::kDeath);
    // The board's centre is moved in by half its thickness, to 0.555, so its outer face is flush
    // with the whole crate at 0.6.
    const float t = 0.09f, in = h - t * 0.5f;
    const struct {
        eng::Vec3 at, size;
    } boards[] = {{{in, 0, 0}, {t, s, s}},         {{-in, 0, 0}, {t, s, s}},
                  {{0, in, 0}, {s - 2 * t, t, s}}, {{0, -in, 0}, {s - 2 * t, t, s}},
                  {{0, 0, in}, {s - 2 * t, s - 2 * t, t}}, {{0, 0, -in}, {s - 2 * t, s - 2 * t, t}}};
    for (const auto& b : boards) {
        // The table shortens some boards to 1.02 so that they meet at the edges without
        // overlapping. The 0.98 opens a small gap as well, so the bodies do not start in contact
        // and shove each other apart.
        eng::GameObject* p = Drawn(world, "Board", &fractured->transform(), eng::PrimitiveType::Box, b.at,
                                   b.size * 0.98f, CrateMaterial());
        p->SetLayer(GameLayers::kDeath);
        p->AddComponent<eng::BoxCollider>()->size = {1, 1, 1};  // the unit box, scaled with the board
        auto* rb = p->AddComponent<eng::Rigidbody>();
        rb->mass = 0.5f;
        rb->drag = 0.2f;
        rb->angularDrag = 0.6f;
        rb->interpolation = eng::RigidbodyInterpolation::Interpolate;
    }
    // Hidden only after all boards are attached, so the whole set can be revealed by switching on
    // this one parent.
    fractured->SetActive(false);
    crate->fracturedCrate = eng::Ref<eng::GameObject>(fractured);

    // The breaking sound.
    auto* src = root->AddComponent<eng::AudioSource>();
    src->spatialBlend = 1;
    src->minDistance = 6;
    src->maxDistance = 60;
    // Without an audio system the source is still created and handed over, just with no clip.
    if (auto* audio = world.GetSystem<eng::AudioSystem>()) src->clip = audio->clips().Get("crateBreakSound");
    crate->crashAudioClip = eng::Ref<eng::AudioSource>(src);

    // The items, in the order the draw picks them.
    const std::array<ItemType, 4> kinds = {ItemType::Attack, ItemType::Shield, ItemType::Health, ItemType::Coin};
    // All four items are built for every crate and stay hidden; their order in crate->items
    // follows this list.
    for (ItemType k : kinds) {
        eng::GameObject* item = world.CreateObject("Item", &root->transform());
        item->SetLayer(GameLayers::kItem);
        item->transform().SetLocalPosition({0, 0.1f, 0});
        auto* zone = item->AddComponent<eng::SphereCollider>();
        zone->isTrigger = true;
        zone->radius = 0.8f;
        item->AddComponent<CrateItem>()->type = k;
        eng::GameObject* visual = world.CreateObject("Visual", &item->transform());
        visual->transform().SetLocalPosition({0, 0.15f, 0});
        // Enlarges the drawing of about 0.7 units to about 1; the pickup zone is on the item and
        // keeps its radius of 0.8.
        visual->transform().SetLocalScale(eng::Vec3(1.4f));
        // Placed on the visual, not the item, so the zone and the floor plates are not under the
        // component's transform.
        visual->AddComponent<ItemSpin>();
        DrawItem(world, &visual->transform(), k);
        // A dark plate with a rim of the item's colour on the floor under it,
        // so the item reads on any floor, a yellow one too.
        static const std::array<std::shared_ptr<eng::Material>, 4> rims = {
            Decal({0.96f, 0.5f, 0.15f, 0.85f}), Decal({0.29f, 0.64f, 0.87f, 0.85f}),
            Decal({0.91f, 0.3f, 0.24f, 0.85f}), Decal({0.96f, 0.73f, 0.23f, 0.85f})};
        static const auto plate = Decal({0.08f, 0.1f, 0.16f, 0.8f});
        // The colour is looked up by the enum's numeric value, so the table must keep the order of
        // ItemType and grow with it.
        Drawn(world, "Rim", &item->transform(), eng::PrimitiveType::Cylinder, {0, -0.085f, 0}, {1.15f, 0.005f, 1.15f},
              rims[size_t(k)])
            ->GetComponent<eng::MeshRenderer>()
            ->castShadows = false;
        // Slightly higher and 0.2 narrower than the rim disc, so it covers the middle and leaves a
        // coloured ring 0.1 wide.
        Drawn(world, "Plate", &item->transform(), eng::PrimitiveType::Cylinder, {0, -0.08f, 0}, {0.95f, 0.005f, 0.95f},
              plate)
            ->GetComponent<eng::MeshRenderer>()
            ->castShadows = false;
        item->SetActive(false);
        crate->items.emplace_back(item);
    }
    return root;
}

}  // namespace Kovalt::Content
