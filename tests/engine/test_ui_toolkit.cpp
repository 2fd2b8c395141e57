// The UI toolkit: rectangle layout, graphics, the press routing between
// buttons and the joystick, lookups by name, the sprite atlas and the
// rewarded-video stand-in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/TempDir.h"
#include "engine/core/World.h"
#include "engine/platform/Input.h"
#include "engine/platform/Paths.h"
#include "engine/render/Canvas2D.h"
#include "engine/services/RewardedVideo.h"
#include "engine/ui/Builder.h"
#include "engine/ui/Button.h"
#include "engine/ui/DynamicJoystick.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/SpriteAtlas.h"
#include "engine/ui/UICanvas.h"

using namespace eng;

namespace {

// Shared set-up: a world with an EventSystem and one root canvas, in a window of the canvas' own
// size so that positions map 1:1. The world owns the system and the objects; the pointers here are
// borrowed and end with it.
struct UiTest : ::testing::Test {
    World world;
    EventSystem* events = nullptr;
    GameObject* root = nullptr;
    void SetUp() override {
        // Input is static and outlives each test, so fingers and events left by an earlier one
        // have to be cleared before the first frame.
        Input::Reset();
        Input::SetWindowSize(1080, 1920);
        events = world.AddSystem(std::make_unique<EventSystem>());
        root = ui::CanvasRoot(world, "Canvas");
    }
    // One frame with a pointer event at canvas position p.
    void Pointer(PointerEvent::Type t, Vec2 p, int id = 0) {
        Input::BeginFrame();
        Input::PushPointer(t, id, Canvas::CanvasToWindow(p, Input::WindowSize()));
        world.Step(1 / 60.0f);
    }
    // Press and release go into separate frames, so the button sees a full press before the lift
    // that makes the click.
    void Tap(Vec2 p) {
        Pointer(PointerEvent::Type::Down, p);
        Pointer(PointerEvent::Type::Up, p);
    }
};

// One layout case: the values to set on a RectTransform and the rectangle they must give.
// expectMin and expectMax are in canvas units, which equal the parent's own units because it sits
// unscaled at the canvas' top left.
struct Rc {
    Vec2 anchorMin, anchorMax, pivot, pos, size;
    Vec3 scale;
    Vec2 expectMin, expectMax;  // canvas rect
};

// The anchors pick a point or span of the parent, sizeDelta is added to that span, and the pivot
// says which point of the rectangle the position places. In the stretched case the size is 1000 -
// 100 = 900 by 800 - 100 = 700, centred, so 50..950 by 50..750. In the last, the centre is 1000 +
// 134 = 1134 and half the width is 110, so 1024..1244.
TEST_F(UiTest, RectTransformPlacesByAnchorsPivotSizeAndScale) {
    // Under a 1000 x 800 parent at the canvas' top left.
    GameObject* parent = ui::Node(root, "Parent", {0, 0}, {0, 0}, {1000, 800});
    const Rc cases[] = {
        // pinned top-left, 100 x 50 at (10, 20)
        {{0, 0}, {0, 0}, {0, 0}, {10, 20}, {100, 50}, {1, 1, 1}, {10, 20}, {110, 70}},
        // pinned centre with a centre pivot
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {1, 1, 1}, {400, 350}, {600, 450}},
        // bottom-right corner, pivot bottom-right, inset by (-20, -30)
        {{1, 1}, {1, 1}, {1, 1}, {-20, -30}, {100, 100}, {1, 1, 1}, {880, 670}, {980, 770}},
        // stretched across with 50 taken off each side
        {{0, 0}, {1, 1}, {0.5f, 0.5f}, {0, 0}, {-100, -100}, {1, 1, 1}, {50, 50}, {950, 750}},
        // scaled 2x about a centre pivot
        {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {100, 100}, {2, 2, 1}, {400, 300}, {600, 500}},
        // a right-edge bar off screen: anchored x 134 with a centre pivot
        {{1, 0.5f}, {1, 0.5f}, {0.5f, 0.5f}, {134, 0}, {220, 80}, {1, 1, 1}, {1024, 360}, {1244, 440}},
    };
    for (const Rc& c : cases) {
        GameObject* go = world.CreateObject("e", &parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchorMin = c.anchorMin;
        rt->anchorMax = c.anchorMax;
        rt->pivot = c.pivot;
        rt->anchoredPosition = c.pos;
        rt->sizeDelta = c.size;
        // Scale lives on the ordinary transform and not in the RectTransform. Size() stays
        // unscaled: the 100 x 100 case covers 200 x 200 only once LocalToCanvas has been applied.
        go->transform().SetLocalScale(c.scale);
        const Affine2 m = rt->LocalToCanvas();
        // Local space runs from (0, 0) to Size() whatever the pivot. Two mapped corners describe
        // the whole rectangle only because none of these cases rotates.
        const Vec2 lo = m.Apply({0, 0}), hi = m.Apply(rt->Size());
        EXPECT_NEAR(lo.x, c.expectMin.x, 1e-3f);
        EXPECT_NEAR(lo.y, c.expectMin.y, 1e-3f);
        EXPECT_NEAR(hi.x, c.expectMax.x, 1e-3f);
        EXPECT_NEAR(hi.y, c.expectMax.y, 1e-3f);
        EXPECT_TRUE(rt->ContainsCanvasPoint((c.expectMin + c.expectMax) * 0.5f));
        EXPECT_FALSE(rt->ContainsCanvasPoint(c.expectMax + Vec2(1)));
    }
}

TEST_F(UiTest, NestedScaleAndRotationCarryToChildren) {
    // ui::Node uses its anchor as the pivot too, so this panel scales and turns about its centre,
    // (540, 960).
    GameObject* panel = ui::Node(root, "Panel", {0.5f, 0.5f}, {0, 0}, {400, 400});
    panel->transform().SetLocalScale(Vec3(0.5f));
    GameObject* child = ui::Node(panel, "Child", {0, 0}, {0, 0}, {100, 100});
    // The panel spans 440..640 x 860..1060; its top-left child is half size.
    EXPECT_NEAR(child->GetComponent<RectTransform>()->CanvasCenter().x, 440 + 25, 1e-3f);
    EXPECT_NEAR(child->GetComponent<RectTransform>()->CanvasCenter().y, 860 + 25, 1e-3f);
    // A quarter turn about the panel's centre (counter-clockwise on screen)
    // moves the top-left child to the bottom-left.
    panel->transform().SetLocalScale(Vec3(1));
    panel->transform().SetLocalEulerAngles({0, 0, 90});
    // Unturned, the child's centre would be (390, 810), which is (-150, -150) from the panel's
    // centre. The turn makes that (-150, +150), hence (390, 1110).
    const Vec2 c = child->GetComponent<RectTransform>()->CanvasCenter();
    EXPECT_NEAR(c.x, 340 + 50, 1e-2f);
    EXPECT_NEAR(c.y, 1160 - 50, 1e-2f);
}

// Counts each pointer callback and then passes it on to Button. Without the forwarding the hover
// state and onClick would stop working, and the tests need both the counts and the clicks.
struct Probe : Button {
    int enters = 0, exits = 0, downs = 0, ups = 0, clicks = 0;
    void OnPointerEnter(const PointerData& e) override { ++enters, Button::OnPointerEnter(e); }
    void OnPointerExit(const PointerData& e) override { ++exits, Button::OnPointerExit(e); }
    void OnPointerDown(const PointerData& e) override { ++downs, Button::OnPointerDown(e); }
    void OnPointerUp(const PointerData& e) override { ++ups, Button::OnPointerUp(e); }
};

// A pause (focus lost, minimised) takes every finger away: a held button
// lets go without a click, a held joystick centres, and what those fingers
// do afterwards is ignored until they come down again.
TEST_F(UiTest, APauseCancelsEveryTouch) {
    auto* stick = world.CreateObject("Stick")->AddComponent<DynamicJoystick>();
    auto* b = ui::MakeButton<Probe>(root, "Play", {0.5f, 0.5f}, {0, 0}, {300, 120}, Color(1));
    int clicked = 0;
    b->onClick.Add([&] { ++clicked; });
    // Finger 1 is on the button, which spans 390..690 by 900..1020. Finger 2 lands below it, where
    // only the joystick can take the press, so the pause finds two receivers holding different
    // fingers.
    Pointer(PointerEvent::Type::Down, {540, 960}, 1);
    Pointer(PointerEvent::Type::Down, {540, 1500}, 2);
    Pointer(PointerEvent::Type::Move, {540, 1400}, 2);
    ASSERT_TRUE(stick->pressed());
    ASSERT_NE(stick->Direction().y, 0.0f);
    world.SetApplicationPaused(true);
    // No Step has run since the pause: the cancelling takes place inside SetApplicationPaused and
    // does not wait for the next frame.
    EXPECT_FALSE(stick->pressed());
    EXPECT_EQ(stick->Direction(), Vec2(0));
    EXPECT_EQ(b->ups, 1);
    EXPECT_EQ(b->exits, 1);
    world.SetApplicationPaused(false);
    Pointer(PointerEvent::Type::Move, {540, 1300}, 2);
    EXPECT_FALSE(stick->pressed());
    // This lift is right over the button and would be a click if the press were still remembered.
    // The counts below stay as the pause left them, so the lift is not delivered a second time
    // either.
    Pointer(PointerEvent::Type::Up, {540, 960}, 1);
    Pointer(PointerEvent::Type::Up, {540, 1300}, 2);
    EXPECT_EQ(clicked, 0);
    EXPECT_EQ(b->ups, 1);
    // A new touch works as ever.
    Tap({540, 960});
    EXPECT_EQ(clicked, 1);
}

// The EventSystem gives a press to one receiver, and UI graphics come before the joystick. Each
// part presses, checks who took it and lifts again, so that no finger is still held when the next
// part starts.
TEST_F(UiTest, APressOnAButtonNeverReachesTheJoystick) {
    auto* stick = world.CreateObject("Stick")->AddComponent<DynamicJoystick>();
    auto* b = ui::MakeButton<Probe>(root, "Play", {0.5f, 0.5f}, {0, 0}, {300, 120}, Color(1));
    int clicked = 0;
    b->onClick.Add([&] { ++clicked; });

    Pointer(PointerEvent::Type::Down, {540, 960});
    EXPECT_FALSE(stick->pressed());
    EXPECT_EQ(b->downs, 1);
    EXPECT_EQ(b->enters, 1);
    Pointer(PointerEvent::Type::Up, {540, 960});
    EXPECT_EQ(clicked, 1);
    EXPECT_EQ(b->ups, 1);
    // Lifting a finger also ends the hover, so an exit arrives although the release was on the
    // button.
    EXPECT_EQ(b->exits, 1);

    // Off the button: the joystick takes it.
    Pointer(PointerEvent::Type::Down, {540, 1500});
    EXPECT_TRUE(stick->pressed());
    Pointer(PointerEvent::Type::Up, {540, 1500});
    EXPECT_EQ(clicked, 1);

    // Hidden, the button takes nothing.
    b->gameObject()->SetActive(false);
    Pointer(PointerEvent::Type::Down, {540, 960});
    EXPECT_TRUE(stick->pressed());
    // Lifted while the button is still hidden, so the joystick has let go before the button comes
    // back.
    Pointer(PointerEvent::Type::Up, {540, 960});
    b->gameObject()->SetActive(true);

    // Not interactable: still swallows the press, but no click.
    b->interactable = false;
    Tap({540, 960});
    EXPECT_FALSE(stick->pressed());
    // Two presses in all: the first one and this one. The press made while the button was hidden
    // was not counted.
    EXPECT_EQ(b->downs, 2);
    EXPECT_EQ(clicked, 1);
}

// Both buttons are centred on (540, 960). The larger spans 340..740 across and the smaller
// 440..640, so x 690 hits only the larger. Of siblings, the one created later is on top.
TEST_F(UiTest, ReleasingOutsideTheButtonIsNoClickAndTheTopmostWins) {
    auto* under = ui::MakeButton<Probe>(root, "Under", {0.5f, 0.5f}, {0, 0}, {400, 400}, Color(1));
    auto* over = ui::MakeButton<Probe>(root, "Over", {0.5f, 0.5f}, {0, 0}, {200, 200}, Color(1));
    int underClicks = 0, overClicks = 0;
    under->onClick.Add([&] { ++underClicks; });
    over->onClick.Add([&] { ++overClicks; });
    Tap({540, 960});
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 0);
    Tap({540 + 150, 960});  // only the larger one is there
    EXPECT_EQ(underClicks, 1);

    Pointer(PointerEvent::Type::Down, {540, 960});
    Pointer(PointerEvent::Type::Move, {540, 1400});  // dragged off: exit
    // The first exit came from the lift that ended the tap on this button, the second from the
    // drag off it. The exit comes during the drag, before the finger is lifted.
    EXPECT_EQ(over->exits, 2);
    EXPECT_FALSE(over->hovered());
    Pointer(PointerEvent::Type::Up, {540, 1400});
    EXPECT_EQ(overClicks, 1);

    // A plain panel above both swallows the press; nothing is clicked.
    ui::Rect(root, "Blocker", {0.5f, 0.5f}, {0, 0}, {1080, 1920}, Color(0, 0, 0, 0.5f));
    Tap({540, 960});
    EXPECT_EQ(overClicks, 1);
    EXPECT_EQ(underClicks, 1);
    // A higher canvas is above a lower one whatever the creation order.
    GameObject* low = ui::CanvasRoot(world, "Low", -5);
    auto* lowBtn = ui::MakeButton<Probe>(low, "LowBtn", {0.5f, 0.5f}, {0, 0}, {100, 100}, Color(1));
    Tap({540, 960});
    EXPECT_EQ(lowBtn->downs, 0);
}

// Both popups have a child named Close, so the name alone would be ambiguous; the path picks it by
// its parent. An object under a hidden parent counts as not there, even though it was never hidden
// itself.
TEST_F(UiTest, ObjectsAreFoundByNameAndPathThroughActiveTrees) {
    GameObject* popup = ui::Node(root, "ShopPopup", {0.5f, 0.5f}, {0, 0}, {800, 800});
    auto* close = ui::MakeButton<Button>(popup, "Close", {1, 0}, {-60, 60}, {100, 100}, Color(1));
    GameObject* other = ui::Node(root, "DailyPopup", {0.5f, 0.5f}, {0, 0}, {800, 800});
    ui::MakeButton<Button>(other, "Close", {0, 0}, {0, 0}, {100, 100}, Color(1));
    EXPECT_EQ(UICanvas::FindObject(world, "ShopPopup/Close"), close->gameObject());
    EXPECT_NE(UICanvas::FindObject(world, "DailyPopup/Close"), close->gameObject());
    const Vec2 c = close->GetComponent<RectTransform>()->CanvasCenter();
    // The popup spans 400 either way from (540, 960). The button's top-right corner is 60 in from
    // the popup's, and its centre another 50 in: (830, 670).
    EXPECT_NEAR(c.x, 540 + 400 - 60 - 50, 1e-3f);
    EXPECT_NEAR(c.y, 960 - 400 + 60 + 50, 1e-3f);
    popup->SetActive(false);
    EXPECT_EQ(UICanvas::FindObject(world, "ShopPopup/Close"), nullptr);
    EXPECT_EQ(UICanvas::FindObject(world, "Nothing"), nullptr);
}

// Bounding box of the vertices drawn by one graphic.
struct Box {
    // Starts inside out, so the first vertex sets both corners. With nothing drawn it stays that
    // way, so look at vertices before trusting lo and hi.
    Vec2 lo{1e9f}, hi{-1e9f};
    size_t vertices = 0;
};
// Draws all canvases of the world into a fresh Canvas2D. The box belongs to a single graphic only
// while the test shows just that one.
Box Drawn(World& world) {
    Canvas2D canvas;
    UICanvas::DrawAll(world, canvas);
    Box b;
    for (const Vertex2D& v : canvas.vertices()) {
        b.lo = glm::min(b.lo, v.position);
        b.hi = glm::max(b.hi, v.position);
    }
    b.vertices = canvas.vertices().size();
    return b;
}

TEST_F(UiTest, FilledImagesCoverTheirShare) {
    // Covers 100..300 on both axes, which the shares below divide. Horizontal from origin 1 with
    // 0.25 keeps the right 50 of 200 units: 250..300. Vertical from origin 0 grows from the
    // bottom, so half of it is y 200..300.
    Image* img = ui::Rect(root, "Bar", {0, 0}, {100, 100}, {200, 200}, Color(1));
    img->type = ImageType::Filled;
    struct Case {
        ImageFill method;
        int origin;
        float amount;
        Vec2 lo, hi;
    } cases[] = {
        {ImageFill::Horizontal, 0, 0.5f, {100, 100}, {200, 300}},
        {ImageFill::Horizontal, 1, 0.25f, {250, 100}, {300, 300}},
        {ImageFill::Vertical, 0, 0.5f, {100, 200}, {300, 300}},
        // a quarter from the top, clockwise: the top-right quarter
        {ImageFill::Radial360, 2, 0.25f, {200, 100}, {300, 200}},
        // half from the bottom, clockwise: the left half
        {ImageFill::Radial360, 0, 0.5f, {100, 100}, {200, 300}},
    };
    for (const Case& c : cases) {
        img->fillMethod = c.method;
        img->fillOrigin = c.origin;
        img->fillAmount = c.amount;
        Box b = Drawn(world);
        EXPECT_NEAR(b.lo.x, c.lo.x, 1e-2f) << int(c.method) << " " << c.origin;
        EXPECT_NEAR(b.lo.y, c.lo.y, 1e-2f) << int(c.method) << " " << c.origin;
        EXPECT_NEAR(b.hi.x, c.hi.x, 1e-2f) << int(c.method) << " " << c.origin;
        EXPECT_NEAR(b.hi.y, c.hi.y, 1e-2f) << int(c.method) << " " << c.origin;
    }
    // An empty fill must emit no vertices at all, not a quad of zero width.
    img->fillAmount = 0;
    EXPECT_EQ(Drawn(world).vertices, 0u);
    // Filled again first, so that the zero below can only come from hiding the object.
    img->fillAmount = 1;
    img->gameObject()->SetActive(false);
    EXPECT_EQ(Drawn(world).vertices, 0u);
}

// A valid tag is replaced by an entry of the atlas' inline list and advances by 1.08 times the
// font size: 44 * 1.08 = 47.52. A tag whose index is not a number stays as plain characters, which
// makes that label wider than the one with the sprite.
TEST_F(UiTest, RichTextDrawsTheCoinSpriteAfterTheNumber) {
    Text* plain = ui::Label(root, "Plain", "600", 44, {0, 0}, {0, 0}, {600, 60});
    Text* rich = ui::Label(root, "Rich", "600<sprite=0>", 44, {0, 0}, {0, 100}, {600, 60});
    Text* broken = ui::Label(root, "Broken", "600<sprite=x>", 44, {0, 0}, {0, 200}, {600, 60});
    const float w = plain->Measure().x;
    EXPECT_GT(w, 0);
    EXPECT_NEAR(rich->Measure().x, w + 44 * 1.08f, 0.5f);  // one sprite advance
    EXPECT_GT(broken->Measure().x, rich->Measure().x);   // not a tag: drawn as text
    // The sprite is a quad of the atlas texture.
    Canvas2D canvas;
    // Hidden so that the batches come from the rich label alone.
    plain->gameObject()->SetActive(false);
    broken->gameObject()->SetActive(false);
    UICanvas::DrawAll(world, canvas);
    ASSERT_NE(SpriteAtlas::Default(), nullptr);
    bool sprite = false;
    for (const auto& b : canvas.batches()) sprite |= b.texture == &SpriteAtlas::Default()->texture();
    EXPECT_TRUE(sprite);
}

TEST(SpriteAtlasTest, ShippedAtlasHasTheIconsAndBrokenIndexesAreNamed) {
    SpriteAtlas* atlas = SpriteAtlas::Default();
    ASSERT_NE(atlas, nullptr);
    for (const char* name : {"panel", "coin", "video", "sword", "heart", "gear", "pause", "cross", "lock", "star",
                             "gift", "calendar", "ring", "disc", "boss"})
        EXPECT_NE(atlas->Find(name), nullptr) << name;
    EXPECT_EQ(atlas->Inline(0), atlas->Find("coin"));
    // The shipped inline list has a single entry, so index 1 is past its end and gives null.
    EXPECT_EQ(atlas->Inline(1), nullptr);
    EXPECT_GT(atlas->Find("panel")->border.x, 0);

    testutil::TempDir tmp("atlas");
    const auto dir = tmp.path();
    // The image is the real one, so each failure in the table can only come from the JSON beside
    // it.
    const std::string png = ContentDir() + "/ui/atlas.png";
    struct Case {
        const char* json;
        const char* message;
    } cases[] = {
        {"[1, 2]", "not a JSON object"},
        {R"({"sprites": {"a": {"rect": [0, 0, 5000, 10]}}})", "\"a\" lies outside"},
        {R"({"sprites": {"a": {"rect": [0, 0]}}})", "\"a\" needs \"rect\""},
        {R"({"sprites": {"a": {"rect": [0, 0, 8, 8]}}, "inline": ["b"]})", "inline sprite \"b\""},
        // Wrong types name the sprite instead of aborting.
        {R"({"sprites": {"a": {"rect": [0, "0", 8, 8]}}})", "\"a\" needs \"rect\""},
        {R"({"sprites": {"a": {"rect": [0, 0, 8, 8], "border": [1, 1, null, 1]}}})", "\"a\" has a malformed \"border\""},
        {R"({"sprites": {"a": 7}})", "\"a\" needs \"rect\""},
        {R"({"sprites": {"a": {"rect": [0, 0, 8, 8]}}, "inline": 3})", "\"inline\" must be a list"},
        {R"({"sprites": {"a": {"rect": [0, 0, 1e999, 8]}}})", "not valid JSON (number overflow"},
    };
    for (const Case& c : cases) {
        const std::string path = (dir / "atlas.json").string();
        // The unnamed stream is destroyed at the end of this statement, which writes and closes
        // the file before Load reads it. Each case overwrites the one before.
        std::ofstream(path) << c.json;
        // Declared inside the loop, so a message from an earlier case cannot satisfy the checks of
        // this one.
        std::string err;
        EXPECT_EQ(SpriteAtlas::Load(png, path, &err), nullptr);
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
        EXPECT_NE(err.find(path), std::string::npos) << err;
    }
    std::string err;
    // The atlas.json still there is the last broken case, yet the error names the missing image.
    EXPECT_EQ(SpriteAtlas::Load((dir / "none.png").string(), (dir / "atlas.json").string(), &err), nullptr);
    EXPECT_NE(err.find("none.png"), std::string::npos);
}

TEST(SpriteAtlasTest, WithoutPixelsTheSpritesAndSizeAreTheSame) {
    const std::string dir = ContentDir() + "/ui/";
    std::string err;
    auto full = SpriteAtlas::Load(dir + "atlas.png", dir + "atlas.json", &err);
    // The final false asks for an atlas without its pixel data; the size and the sprite table must
    // still be filled in.
    auto bare = SpriteAtlas::Load(dir + "atlas.png", dir + "atlas.json", &err, false);
    ASSERT_NE(full, nullptr) << err;
    ASSERT_NE(bare, nullptr) << err;
    // Four bytes per pixel. The cast makes the whole product size_t instead of int.
    EXPECT_EQ(full->texture().pixels().size(), size_t(full->texture().width()) * full->texture().height() * 4);
    EXPECT_TRUE(bare->texture().pixels().empty());
    EXPECT_EQ(bare->texture().width(), full->texture().width());
    EXPECT_EQ(bare->texture().height(), full->texture().height());
    for (const char* name : {"panel", "coin", "boss"}) {
        const Sprite* a = full->Find(name);
        const Sprite* b = bare->Find(name);
        ASSERT_TRUE(a && b) << name;
        EXPECT_EQ(a->uv0, b->uv0);
        EXPECT_EQ(a->uv1, b->uv1);
        EXPECT_EQ(a->size, b->size);
        EXPECT_EQ(a->border, b->border);
    }
    // Leaving the pixels out does not skip the check of the image: a JSON file in its place is
    // still refused.
    EXPECT_EQ(SpriteAtlas::Load(dir + "atlas.json", dir + "atlas.json", &err, false), nullptr) << "not an image";
}

TEST(SpriteAtlasTest, AnotherInlineListSharesTheSpritesAndTexture) {
    const SpriteAtlas* atlas = SpriteAtlas::Default();
    ASSERT_NE(atlas, nullptr);
    auto video = atlas->WithInline({"video", "no such sprite", "coin"});
    ASSERT_NE(video, nullptr);
    // Compared by address: the new atlas refers to the same texture and does not hold a copy.
    EXPECT_EQ(&video->texture(), &atlas->texture());
    ASSERT_NE(video->Inline(0), nullptr);
    EXPECT_EQ(video->Inline(0)->uv0, atlas->Find("video")->uv0);
    // Skipping the unknown name closes the gap, so coin moves from place 2 of the request to index
    // 1, and index 2 is past the end.
    EXPECT_EQ(video->Inline(1), video->Find("coin")) << "unknown names are skipped";
    EXPECT_EQ(video->Inline(2), nullptr);
    EXPECT_EQ(atlas->Inline(0), atlas->Find("coin")) << "the original keeps its list";
}

TEST(RewardedVideoTest, ModesReportAvailabilityAndRewardAfterTheVideo) {
    using Mode = SimulatedVideoService::Mode;
    Mode m;
    EXPECT_TRUE(SimulatedVideoService::ParseMode("simulated", m));
    EXPECT_EQ(m, Mode::Simulated);
    EXPECT_FALSE(SimulatedVideoService::ParseMode("sometimes", m));

    struct Log {
        int avail = 0, unavail = 0, rewarded = 0, closed = 0, failed = 0;
    };
    // The callbacks keep a reference to the log, so it has to be alive whenever the service is
    // stepped or shown.
    auto watch = [](SimulatedVideoService& s, Log& log) {
        s.onRewardedVideoAvailabilityChanged.Add([&log](bool a) { a ? ++log.avail : ++log.unavail; });
        s.onRewardedVideoAdRewarded.Add([&log](std::string_view) { ++log.rewarded; });
        s.onRewardedVideoAdClosed.Add([&log] { ++log.closed; });
        s.onRewardedVideoAdShowFailed.Add([&log](std::string_view) { ++log.failed; });
    };
    {
        SimulatedVideoService s(Mode::Instant);
        Log log;
        watch(s, log);
        s.Init("85460dcd");
        EXPECT_EQ(s.appKey(), "85460dcd");
        EXPECT_TRUE(s.IsRewardedVideoAvailable());
        // In this mode the reward and the close both arrive inside the call, with no Step, and the
        // next video is ready straight away.
        s.ShowRewardedVideo();
        EXPECT_EQ(log.rewarded, 1);
        EXPECT_EQ(log.closed, 1);
        EXPECT_TRUE(s.IsRewardedVideoAvailable());
    }
    {
        SimulatedVideoService s(Mode::Never);
        Log log;
        watch(s, log);
        s.Init("k");
        // Ten seconds is well beyond the longest load time of the simulated mode, so this is a
        // refusal and not a slow load. Showing anyway reports a failure and gives no reward.
        s.Step(10);
        EXPECT_FALSE(s.IsRewardedVideoAvailable());
        s.ShowRewardedVideo();
        EXPECT_EQ(log.rewarded, 0);
        EXPECT_EQ(log.failed, 1);
    }
    {
        SimulatedVideoService s(Mode::Simulated, 7);
        // Rules out a random failure to fill, which would make the steps below depend on chance.
        s.noFillChance = 0;
        Log log;
        watch(s, log);
        s.Init("k");
        s.Step(0.9f);
        EXPECT_FALSE(s.IsRewardedVideoAvailable());  // loads in 1 to 3 s
        // 0.9 + 2.2 = 3.1 seconds in all, past the longest load, whatever time was drawn.
        s.Step(2.2f);
        EXPECT_TRUE(s.IsRewardedVideoAvailable());
        s.ShowRewardedVideo();
        EXPECT_TRUE(s.playing());
        EXPECT_FALSE(s.IsRewardedVideoAvailable());
        s.Step(2.9f);
        EXPECT_EQ(log.rewarded, 0);
        s.OnApplicationPause(true);  // a paused app plays nothing
        // These 5 seconds must not count. Played time goes from 2.9 to 3.1 across the pause, and
        // the reward falls due in between; counting the pause would have given it here.
        s.Step(5);
        EXPECT_EQ(log.rewarded, 0);
        s.OnApplicationPause(false);
        s.Step(0.2f);
        EXPECT_EQ(log.rewarded, 1);
        EXPECT_TRUE(s.playing());  // until the player closes it
        // After the reward this only closes the video. The same call before the end, further down,
        // closes it without a reward.
        s.Skip();
        EXPECT_EQ(log.closed, 1);
        s.Step(3.1f);
        EXPECT_TRUE(s.IsRewardedVideoAvailable());  // the next one has loaded
        // Closed before its end: no reward.
        s.ShowRewardedVideo();
        s.Step(1);
        s.Skip();
        EXPECT_EQ(log.rewarded, 1);
        // No fill: the show fails and a new video loads.
        s.Step(3.1f);
        // Set after the video has loaded, so the failure comes at the moment of showing. The
        // chance is still 1 when the next video becomes available, which shows that it does not
        // hold up loading.
        s.noFillChance = 1;
        s.ShowRewardedVideo();
        EXPECT_EQ(log.failed, 1);
        EXPECT_FALSE(s.playing());
        s.Step(3.1f);
        EXPECT_TRUE(s.IsRewardedVideoAvailable());
    }
}

}  // namespace

namespace {

// Guards against a canvas or event system that keeps hold of a graphic after it has gone. The
// object ends with as many components as it began with, so a count alone would not reveal the
// swap.
TEST_F(UiTest, AGraphicSwappedForAnotherIsTheOneDrawnAndPressed) {
    Image* first = ui::Rect(root, "Swap", {0.5f, 0.5f}, {0, 0}, {200, 200}, Color(1, 0, 0, 1));
    GameObject* go = first->gameObject();
    auto* b = go->AddComponent<Probe>();
    // A plain rectangle is two triangles, six vertices.
    EXPECT_EQ(Drawn(world).vertices, 6u);
    world.Destroy(first);
    // Destroy only marks the component. Without this frame the old image would still be on the
    // object when the new one is added.
    world.Step(1 / 60.0f);  // the destroy happens at the end of the frame
    Image* second = go->AddComponent<Image>();  // as many components as before
    second->color = Color(0, 1, 0, 1);
    Canvas2D canvas;
    UICanvas::DrawAll(world, canvas);
    ASSERT_EQ(canvas.vertices().size(), 6u);
    EXPECT_EQ(canvas.vertices()[0].color, Color(0, 1, 0, 1));
    // The button has no area of its own here and is pressed through the graphic beside it, so this
    // shows that the hit test also uses the new image.
    Tap({540, 960});
    EXPECT_EQ(b->downs, 1);
}

}  // namespace
