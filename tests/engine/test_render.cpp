// Renderer pieces that need no GPU: camera maths, letterboxing, materials,
// primitive meshes, pose baking, text layout and the null renderer's frame.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/platform/Paths.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas2D.h"
#include "engine/render/Font.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Renderer.h"
#include "engine/render/SkinnedBody.h"

using namespace eng;

namespace {

// The default tag makes the new camera a candidate for Camera::Main(). Pass another tag for a
// camera that should rank below the tagged ones.
Camera* MakeCamera(World& w, const Vec3& pos, const Vec3& target, const char* tag = "MainCamera") {
    GameObject* go = w.CreateObject("Camera");
    go->tag = tag;
    go->transform().SetPosition(pos);
    go->transform().LookAt(target);
    return go->AddComponent<Camera>();
}

}  // namespace

TEST(RenderCamera, LeftHandedViewPutsPlusXOnTheRight) {
    World w;
    Camera* cam = MakeCamera(w, Vec3(0, 5, -10), Vec3(0));
    Vec3 centre = cam->WorldToViewportPoint(Vec3(0));
    EXPECT_NEAR(centre.x, 0.5f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.5f, 1e-4f);
    // From (0, 5, -10) to the origin is sqrt(25 + 100), about 11.18. The z of a viewport point is
    // thus a distance in world units and not a 0 to 1 depth.
    EXPECT_NEAR(centre.z, std::sqrt(125.0f), 1e-3f);  // distance along the view axis
    EXPECT_GT(cam->WorldToViewportPoint(Vec3(1, 0, 0)).x, 0.5f);
    EXPECT_GT(cam->WorldToViewportPoint(Vec3(0, 1, 0)).y, 0.5f);
    // Behind the camera: negative depth.
    EXPECT_LT(cam->WorldToViewportPoint(Vec3(0, 5, -20)).z, 0.0f);
}

TEST(RenderCamera, ViewportAndScreenRoundTrip) {
    World w;
    Camera* cam = MakeCamera(w, Vec3(2, 4, -6), Vec3(1, 0, 3));
    cam->aspect = 9.0f / 16.0f;
    // 540 by 960 agrees with the 9:16 aspect. The left edge of 100 is there to catch a conversion
    // that forgets the rectangle's origin.
    cam->pixelRect = PixelRect{100, 0, 540, 960};
    const Vec3 points[] = {{0, 0, 0}, {3, 1, 2}, {-2, 0.5f, 8}};
    for (const Vec3& p : points) {
        Vec3 vp = cam->WorldToViewportPoint(p);
        // The way back works because vp.z still carries the depth. From x and y alone, just a ray
        // could be recovered.
        Vec3 back = cam->ViewportToWorldPoint(vp);
        EXPECT_NEAR(glm::length(back - p), 0.0f, 1e-3f);
        Vec3 sp = cam->WorldToScreenPoint(p);
        EXPECT_NEAR(sp.x, 100 + vp.x * 540, 1e-2f);
        Ray ray = cam->ScreenPointToRay(Vec2(sp));
        // The ray through the point's screen position passes through the point.
        Vec3 toP = p - ray.origin;
        // With a direction of unit length, the dot product is the distance along the ray to the
        // spot nearest p. If that spot is p itself, the ray passes through it; a positive value
        // puts it in front of the origin.
        float along = glm::dot(toP, ray.direction);
        EXPECT_NEAR(glm::length(ray.GetPoint(along) - p), 0.0f, 1e-3f);
        EXPECT_GT(along, 0.0f);
    }
}

TEST(RenderCamera, MainPrefersTheTaggedCameraThenDepth) {
    World w;
    Camera* plain = MakeCamera(w, Vec3(0), Vec3(0, 0, 1), "Untagged");
    // Depth 10 is higher than that of both tagged cameras below, so picking by depth alone would
    // keep choosing this one.
    plain->depth = 10;
    EXPECT_EQ(Camera::Main(), plain);
    Camera* low = MakeCamera(w, Vec3(0), Vec3(0, 0, 1));
    Camera* high = MakeCamera(w, Vec3(0), Vec3(0, 0, 1));
    low->depth = -1;
    high->depth = 2;
    EXPECT_EQ(Camera::Main(), high);
    // An inactive object's camera drops out of the choice, and the next tagged one takes over
    // despite its depth of -1.
    high->gameObject()->SetActive(false);
    EXPECT_EQ(Camera::Main(), low);
}

TEST(RenderView, LetterboxKeepsPortraitNineBySixteen) {
    struct Case {
        int w, h;
        PixelRect expect;
    };
    // The sizes are whole pixels. For 1920x1080 the width is 1080 * 9 / 16 = 607.5, rounded to
    // 608, and the left bar is (1920 - 608) / 2 = 656. For 1000x1000 the width 562.5 becomes 563,
    // and the bar of 218.5 is cut to 218.
    const Case cases[] = {
        {1080, 1920, {0, 0, 1080, 1920}},     // exact
        {1920, 1080, {656, 0, 608, 1080}},    // landscape: bars left and right
        {1000, 1000, {218, 0, 563, 1000}},    // square
        {540, 1200, {0, 120, 540, 960}},      // taller than 9:16: bars top and bottom
    };
    for (const Case& c : cases) {
        PixelRect r = Renderer::Letterbox(c.w, c.h);
        EXPECT_FLOAT_EQ(r.x, c.expect.x) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.y, c.expect.y) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.width, c.expect.width) << c.w << "x" << c.h;
        EXPECT_FLOAT_EQ(r.height, c.expect.height) << c.w << "x" << c.h;
    }
}

TEST(RenderMaterial, PropertiesByNameAndIdWithDefaults) {
    Material m(ShaderKind::Lit);
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color(0, 0, 0, 1));
    EXPECT_FLOAT_EQ(m.GetFloat("_Opacity"), 1.0f);
    EXPECT_EQ(m.GetTexture("main_texture"), nullptr);

    // Setting by hash and reading by name must reach the same slot, so code may keep the id and
    // skip hashing the string.
    m.SetColor(StringToHash("_EmissionColor"), Color(1, 0, 0, 1));
    EXPECT_EQ(m.GetColor("_EmissionColor"), Color(1, 0, 0, 1));
    m.SetColor("color", Color(0.5f));
    EXPECT_EQ(m.GetColor("_Color"), Color(0.5f));  // "color" and "_Color" are one property
    m.SetFloat(prop::Opacity, 0.3f);
    EXPECT_FLOAT_EQ(m.GetFloat("_Opacity"), 0.3f);
    auto tex = Texture::Checker(8, 2, Color(1), Color(0, 0, 0, 1));
    m.SetTexture("main_texture", tex);
    EXPECT_EQ(m.mainTexture(), tex);
}

TEST(RenderMaterial, HasPropertyFollowsTheShader) {
    auto lit = Material::Lit(Color(1));
    auto ghost = Material::Fresnel(Color(0, 1, 1, 1), 0.5f);
    EXPECT_TRUE(lit->HasProperty("_Opacity"));
    EXPECT_FALSE(ghost->HasProperty("_Opacity"));
    EXPECT_TRUE(ghost->HasProperty("color_fresnel_emission"));
    EXPECT_TRUE(ghost->HasProperty("alpha"));
    EXPECT_EQ(ghost->renderQueue, RenderQueue::Transparent);
    EXPECT_EQ(lit->renderQueue, RenderQueue::Opaque);
    // A value set by hand counts as a property from then on, even under a name that the shader
    // kind does not list.
    ghost->SetFloat("custom", 2);
    EXPECT_TRUE(ghost->HasProperty("custom"));
}

TEST(RenderMaterial, OwnMaterialIsCopiedOnceAndLeavesTheSharedOneAlone) {
    World w;
    auto shared = Material::Lit(Color(1, 1, 1, 1));
    auto* a = w.CreateObject("a")->AddComponent<MeshRenderer>(PrimitiveType::Box, shared);
    auto* b = w.CreateObject("b")->AddComponent<MeshRenderer>(PrimitiveType::Box, shared);
    // The first call to material() gives this renderer its own copy. Code that means to change
    // every user of a material has to go through the shared one instead.
    Material& own = a->material();
    own.SetColor("_EmissionColor", Color(1, 0, 0, 1));
    EXPECT_EQ(&a->material(), &own);  // same copy on the second call
    EXPECT_EQ(shared->GetColor("_EmissionColor"), Color(0, 0, 0, 1));
    // b never asked for its own material, so it still points at the shared object.
    EXPECT_EQ(b->sharedMaterial(), shared);
    EXPECT_EQ(a->mesh(), b->mesh());  // primitives are shared
}

TEST(RenderMesh, PrimitivesHaveTheirSizesAndFaceOutwards) {
    struct Case {
        PrimitiveType type;
        Vec3 min, max;
    };
    // Capsule and cylinder are 2 high and 1 across, so a y scale of 1 gives two units of height.
    // The plane is 10 by 10 and flat at y 0.
    const Case cases[] = {
        {PrimitiveType::Box, Vec3(-0.5f), Vec3(0.5f)},
        {PrimitiveType::Sphere, Vec3(-0.5f), Vec3(0.5f)},
        {PrimitiveType::Capsule, Vec3(-0.5f, -1, -0.5f), Vec3(0.5f, 1, 0.5f)},
        {PrimitiveType::Cylinder, Vec3(-0.5f, -1, -0.5f), Vec3(0.5f, 1, 0.5f)},
        {PrimitiveType::Plane, Vec3(-5, 0, -5), Vec3(5, 0, 5)},
    };
    for (const Case& c : cases)
    for (MeshDetail detail : {MeshDetail::Full, MeshDetail::Small}) {
        const Mesh& m = *Mesh::Primitive(c.type, detail);
        EXPECT_LT(glm::length(m.bounds().min - c.min), 1e-3f) << int(c.type);
        EXPECT_LT(glm::length(m.bounds().max - c.max), 1e-3f) << int(c.type);
        // Small parts are cut more coarsely, never more finely.
        EXPECT_LE(m.indices.size(), Mesh::Primitive(c.type)->indices.size());
        ASSERT_EQ(m.indices.size() % 3, 0u);
        // Front faces appear counter-clockwise on screen; in our left-handed
        // frame the right-hand cross product of their edges points inwards.
        int wrong = 0, checked = 0;
        for (size_t i = 0; i < m.indices.size(); i += 3) {
            const Vertex& a = m.vertices[m.indices[i]];
            const Vertex& b = m.vertices[m.indices[i + 1]];
            const Vertex& d = m.vertices[m.indices[i + 2]];
            Vec3 n = glm::cross(b.position - a.position, d.position - a.position);
            // Where corners coincide, as at a sphere's pole, the triangle has no area and its
            // cross product has no usable direction.
            if (glm::length(n) < 1e-8f) continue;  // degenerate pole triangles
            ++checked;
            // The sum of the three vertex normals stands for "outwards". The cross product must
            // point against it, so a positive or zero dot product marks a wrongly wound triangle.
            if (glm::dot(n, a.normal + b.normal + d.normal) >= 0) ++wrong;
        }
        // Without this, a mesh whose triangles were all skipped would pass with no wrong ones.
        EXPECT_GT(checked, 0);
        EXPECT_EQ(wrong, 0) << "primitive " << int(c.type) << " detail " << int(detail);
    }
}

TEST(RenderSkinnedBody, BakeCopiesThePoseInTheRootFrame) {
    World w;
    GameObject* root = w.CreateObject("Body");
    auto* body = root->AddComponent<SkinnedBody>();
    GameObject* bone = w.CreateObject("Arm", &root->transform());
    bone->transform().SetLocalPosition(Vec3(1, 2, 0));
    auto* part = bone->AddComponent<MeshRenderer>(PrimitiveType::Box, Material::Lit(Color(1, 0, 0, 1)));
    GameObject* hidden = w.CreateObject("Hidden", &root->transform());
    hidden->AddComponent<MeshRenderer>(PrimitiveType::Sphere, Material::Lit(Color(1)));
    // An inactive part must be left out of the bake, which is why parts() holds one entry below.
    hidden->SetActive(false);

    // The root is moved and turned so that a bake in world space would land far from (1, 2, 0) and
    // fail the check on the centre.
    root->transform().SetPositionAndRotation(Vec3(10, 0, 5), math::Euler(0, 90, 0));
    Mesh baked;
    body->BakeMesh(baked);
    ASSERT_EQ(body->parts().size(), 1u);
    EXPECT_EQ(baked.vertices.size(), part->mesh()->vertices.size());
    // The root's pose is taken out: the box sits at the bone's local offset.
    EXPECT_LT(glm::length(baked.bounds().center() - Vec3(1, 2, 0)), 1e-4f);
    // The material's colour is written into the vertices, so one baked mesh can hold parts of
    // different colours.
    EXPECT_EQ(baked.vertices[0].color, Color(1, 0, 0, 1));

    // A new pose re-bakes into the same storage.
    const Vertex* storage = baked.vertices.data();
    uint64_t version = baked.version();
    bone->transform().SetLocalRotation(math::Euler(0, 0, 90));
    bone->transform().SetLocalScale(Vec3(1, 3, 1));
    body->BakeMesh(baked);
    EXPECT_EQ(baked.vertices.data(), storage);
    // The address says nothing about new contents, so the version has to grow with each bake.
    EXPECT_GT(baked.version(), version);
    // Rolled 90 degrees about z, the part's long (y) axis now lies along x.
    EXPECT_NEAR(baked.bounds().extents().x, 1.5f, 1e-4f);
    EXPECT_NEAR(baked.bounds().extents().y, 0.5f, 1e-4f);
}

TEST(RenderText, MeasureScalesWithSizeAndLines) {
    Font* font = Font::Default();
    ASSERT_NE(font, nullptr) << "DejaVu Sans is missing: " << FontFile();
    Canvas2D canvas;
    Vec2 one = canvas.MeasureText("Tarnvale", 40);
    Vec2 two = canvas.MeasureText("Tarnvale", 80);
    EXPECT_GT(one.x, 40.0f);
    EXPECT_NEAR(two.x, one.x * 2, 1e-3f);
    EXPECT_NEAR(two.y, one.y * 2, 1e-3f);
    EXPECT_LT(canvas.MeasureText("ii", 40).x, canvas.MeasureText("WW", 40).x);
    // The width is that of the widest line and not the sum of both, while the height grows with
    // each line.
    Vec2 lines = canvas.MeasureText("ab\ncdef", 40);
    EXPECT_NEAR(lines.x, canvas.MeasureText("cdef", 40).x, 1e-3f);
    EXPECT_GT(lines.y, one.y * 1.8f);
    EXPECT_EQ(canvas.MeasureText("", 40).x, 0.0f);
}

TEST(RenderText, MetricsWithoutPixelsAreThoseOfTheBakedAtlas) {
    std::string err;
    auto baked = Font::Load(FontFile(), 64, &err);
    // The last argument leaves out the pixels. Layout must not change with it, so the comparisons
    // below are exact and have no tolerance.
    auto metrics = Font::Load(FontFile(), 64, &err, false);
    ASSERT_NE(baked, nullptr) << err;
    ASSERT_NE(metrics, nullptr) << err;
    EXPECT_EQ(baked->atlas().size(), size_t(baked->atlasWidth()) * baked->atlasHeight());
    EXPECT_TRUE(metrics->atlas().empty());
    EXPECT_EQ(metrics->atlasWidth(), baked->atlasWidth());
    EXPECT_EQ(metrics->atlasHeight(), baked->atlasHeight());
    EXPECT_EQ(metrics->ascent(), baked->ascent());
    EXPECT_EQ(metrics->lineHeight(), baked->lineHeight());
    // Every glyph of the range (the controls without a glyph share the missing one).
    for (uint32_t cp = 32; cp < 256; ++cp) {
        const Glyph& a = baked->glyph(cp);
        const Glyph& b = metrics->glyph(cp);
        EXPECT_TRUE(a.x0 == b.x0 && a.y0 == b.y0 && a.x1 == b.x1 && a.y1 == b.y1 && a.qx0 == b.qx0 &&
                    a.qy0 == b.qy0 && a.qx1 == b.qx1 && a.qy1 == b.qy1 && a.advance == b.advance)
            << "U+" << std::hex << cp;
    }
    // The baked atlas has ink where the glyphs are.
    const Glyph& w = baked->glyph('W');
    int ink = 0;
    // The glyph's corners are pixel positions in the atlas, which is stored row by row: pixel (x,
    // y) is at y * width + x. Values above 128 count as ink, which leaves out the faint edges.
    for (int y = int(w.y0); y < int(w.y1); ++y)
        for (int x = int(w.x0); x < int(w.x1); ++x) ink += baked->atlas()[size_t(y) * baked->atlasWidth() + x] > 128;
    EXPECT_GT(ink, 100);
}

TEST(RenderText, Utf8Decoding) {
    struct Case {
        const char* text;
        uint32_t expect;
    };
    // C3 A9 carries the bits 3 and 0x29, and 3 * 64 + 0x29 = 0xE9. A lead byte cut off from its
    // follower and a follower without a lead both give U+FFFD, the replacement character.
    const Case cases[] = {{"A", 'A'}, {"\xC3\xA9", 0xE9}, {"\xE2\x82\xAC", 0x20AC}, {"\xC3", 0xFFFD}, {"\x80", 0xFFFD}};
    for (const Case& c : cases) {
        size_t i = 0;
        EXPECT_EQ(Font::NextCodepoint(c.text, i), c.expect) << c.text;
    }
}

TEST(RenderCanvas, AlignmentAndFillShapeTheQuads) {
    ASSERT_NE(Font::Default(), nullptr);
    Canvas2D canvas;
    canvas.DrawText("Hello", Vec2(540, 960), 60, Color(1), TextAlign::MiddleCenter);
    ASSERT_FALSE(canvas.vertices().empty());
    // The bounds start inside out, so the first vertex replaces both of them.
    Vec2 lo(1e9f), hi(-1e9f);
    for (const Vertex2D& v : canvas.vertices()) {
        lo = glm::min(lo, v.position);
        hi = glm::max(hi, v.position);
    }
    // Ink is centred on the point (within the glyphs' side bearings).
    EXPECT_NEAR((lo.x + hi.x) * 0.5f, 540, 6);
    EXPECT_NEAR((lo.y + hi.y) * 0.5f, 960, 12);

    canvas.Clear();
    // A fill of 0.25 keeps 100 of the 400 units, so the right edge is 100 + 100 = 200. The u
    // coordinate stops at 0.25 as well: the picture is cropped, not squeezed.
    canvas.DrawImage(Rect{100, 200, 400, 50}, nullptr, Color(1), 0.25f);
    // A quad is two separate triangles of three vertices each, without an index list.
    ASSERT_EQ(canvas.vertices().size(), 6u);
    float maxX = 0, maxU = 0;
    for (const Vertex2D& v : canvas.vertices()) {
        maxX = std::max(maxX, v.position.x);
        maxU = std::max(maxU, v.uv.x);
    }
    EXPECT_FLOAT_EQ(maxX, 200);
    EXPECT_FLOAT_EQ(maxU, 0.25f);
    canvas.Clear();
    canvas.DrawImage(Rect{0, 0, 10, 10}, nullptr, Color(1), 0);
    EXPECT_TRUE(canvas.vertices().empty());
}

TEST(RenderCanvas, ScreenPixelsMapThroughTheLetterbox) {
    Canvas2D canvas;
    // A 1920 x 1080 window: the view is 608 x 1080 starting at x 656.
    canvas.SetView(Renderer::Letterbox(1920, 1080), 1080);
    Vec2 topLeft = canvas.ScreenToCanvas(Vec2(656, 0));
    // Each axis is scaled on its own, because 608 is a rounded width: (960 - 656) / 608 * 1080 =
    // 540 and 540 / 1080 * 1920 = 960. A single factor for both would miss one of them.
    Vec2 centre = canvas.ScreenToCanvas(Vec2(960, 540));
    EXPECT_NEAR(topLeft.x, 0, 1e-3f);
    EXPECT_NEAR(topLeft.y, 0, 1e-3f);
    EXPECT_NEAR(centre.x, 540, 1e-3f);
    EXPECT_NEAR(centre.y, 960, 1e-3f);
}

TEST(ImmediateLabelBox, TheTextIsAlignedInItsBox) {
    World w;
    auto* label = w.CreateObject("label")->AddComponent<ImmediateLabel>();
    label->rect = Rect{10, 20, 100, 40};
    struct Case {
        TextAlign align;
        // The anchor is the box's corner or middle that the alignment names: for the middle, 10 +
        // 100 / 2 = 60 and 20 + 40 / 2 = 40.
        Vec2 at;
    } cases[] = {{TextAlign::UpperLeft, {10, 20}}, {TextAlign::MiddleCenter, {60, 40}},
                 {TextAlign::LowerRight, {110, 60}}, {TextAlign::UpperRight, {110, 20}}};
    for (const Case& c : cases) {
        label->alignment = c.align;
        EXPECT_EQ(label->Anchor(), c.at) << int(c.align);
    }
    label->rect = Rect{540, 1750, 0, 0};
    label->alignment = TextAlign::MiddleCenter;
    EXPECT_EQ(label->Anchor(), Vec2(540, 1750)) << "an empty box is a point";
}

TEST(RenderNull, FrameSetsCamerasAndRunsLabelsWithoutDrawing) {
    World w;
    auto* renderer = w.AddSystem<Renderer>(std::make_unique<NullRenderer>());
    Camera* cam = MakeCamera(w, Vec3(0, 5, -10), Vec3(0));
    // A deliberately wrong aspect, so that the 9:16 found after the step must have been set by the
    // renderer.
    cam->aspect = 1;
    auto* label = w.CreateObject("fps")->AddComponent<ImmediateLabel>();
    label->SetText("%.1f ms", 16.7);
    EXPECT_EQ(label->text, "16.7 ms");
    size_t drawn = 0;
    struct Probe : Component {
        size_t* out;
        void LateUpdate() override {
            // Commands recorded during the frame are still there before render.
            *out = Canvas2D::Main()->vertices().size();
        }
    };
    // The pointer has to be set before Step, because LateUpdate writes through it without a check.
    w.CreateObject("probe")->AddComponent<Probe>()->out = &drawn;
    Canvas2D::Main()->DrawRect(Rect{0, 0, 10, 10}, Color(1));
    w.Step(1.0f / 60);
    // Six vertices are the one rectangle drawn above. The label has added no text yet at this
    // point of the frame.
    EXPECT_EQ(drawn, 6u);
    EXPECT_FLOAT_EQ(cam->aspect, 9.0f / 16.0f);
    EXPECT_FLOAT_EQ(cam->pixelRect.height, 1920);
    EXPECT_EQ(renderer->stats().drawCalls, 0);
    EXPECT_TRUE(renderer->canvas().vertices().empty());  // the next frame starts empty
    EXPECT_EQ(Renderer::Main(), renderer);
}

// ---- steady-state frames allocate nothing ---------------------------------------
// Counts the test binary's heap allocations through a replaced operator new
// (left out under AddressSanitizer, which replaces it itself).

#if defined(__SANITIZE_ADDRESS__)
#define TV_COUNT_ALLOCATIONS 0
#else
#define TV_COUNT_ALLOCATIONS 1
#endif

namespace {
// Atomic, because any thread of the process may allocate while a test runs.
std::atomic<long> g_allocations{0};
}  // namespace

// Read by the GL smoke test too; -1 when not counting.
long RenderTestAllocations() { return TV_COUNT_ALLOCATIONS ? g_allocations.load() : -1; }

#if TV_COUNT_ALLOCATIONS
__attribute__((noinline)) void* operator new(std::size_t n) {
    // Relaxed order is enough for a plain count, as no other data is published through it.
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    // malloc(0) may return null, which would look like a lack of memory, while operator new must
    // return a real address for size 0. Hence at least one byte is requested.
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
// Both forms of delete must end in free, since the memory came from malloc. The compiler may call
// either this one or the sized one below.
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif

TEST(RenderNull, SteadyFrameDoesNotAllocate) {
    if (!TV_COUNT_ALLOCATIONS) GTEST_SKIP() << "allocation counting is off under AddressSanitizer";
    World w;
    auto* renderer = w.AddSystem<Renderer>(std::make_unique<NullRenderer>());
    MakeCamera(w, Vec3(0, 5, -10), Vec3(0));
    for (int i = 0; i < 20; ++i)
        w.CreateObject("box")->AddComponent<MeshRenderer>(PrimitiveType::Box, Material::Lit(Color(1)));
    auto* label = w.CreateObject("fps")->AddComponent<ImmediateLabel>();
    // Three warm-up frames let the buffers grow to their working size, so that the frame measured
    // afterwards can reuse them.
    for (int i = 0; i < 3; ++i) {
        label->SetText("%.1f ms (%d fps)", 16.6, 60 + i);
        renderer->DrawBillboard(Billboard{});
        renderer->canvas().DrawRect(Rect{0, 0, 5, 5}, Color(1));
        renderer->Render(w);
    }
    long before = g_allocations.load();
    // If the replaced operator new were not in use, the count would stay at zero and the final
    // check would pass without testing anything.
    EXPECT_GT(before, 0);  // the counter works
    // The new text is as long as those of the warm-up, so the label's string needs no more room.
    label->SetText("%.1f ms (%d fps)", 16.7, 59);
    renderer->DrawBillboard(Billboard{});
    renderer->canvas().DrawRect(Rect{0, 0, 5, 5}, Color(1));
    // The warm-up frames did not draw this text, so the canvas must have spare room for its quads
    // too.
    renderer->canvas().DrawText("12 coins", Vec2(10, 10), 40, Color(1));
    renderer->Render(w);
    EXPECT_EQ(g_allocations.load() - before, 0);
}
