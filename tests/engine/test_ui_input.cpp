// Pointer input through the event system into the dynamic joystick.
#include <gtest/gtest.h>

#include "engine/core/World.h"
#include "engine/platform/Input.h"
#include "engine/ui/DynamicJoystick.h"
#include "engine/ui/EventSystem.h"

using namespace eng;

TEST(CanvasMapping, LetterboxesPortraitCanvas) {
    // A 1920x1080 landscape window shows the 9:16 canvas as a centred column.
    Vec2 win(1920, 1080);
    Vec4 vp = Canvas::Viewport(win);
    EXPECT_NEAR(vp.z, 607.5f, 1e-3);
    EXPECT_NEAR(vp.x, (1920 - 607.5f) / 2, 1e-3);
    // The bar comes off before the scale is undone: (960 - 656.25) / 0.5625 = 540 across and 540 /
    // 0.5625 = 960 down, the middle of the canvas.
    Vec2 c = Canvas::WindowToCanvas(Vec2(960, 540), win);
    EXPECT_NEAR(c.x, 540, 1e-2);
    EXPECT_NEAR(c.y, 960, 1e-2);
    Vec2 back = Canvas::CanvasToWindow(c, win);
    EXPECT_NEAR(back.x, 960, 1e-2);
    // Top left of the window column is canvas (0, 0); its bottom is y 1920.
    Vec2 tl = Canvas::WindowToCanvas(Vec2(vp.x, 0), win);
    EXPECT_NEAR(tl.x, 0, 1e-2);
    EXPECT_NEAR(tl.y, 0, 1e-2);
    EXPECT_NEAR(Canvas::WindowToCanvas(Vec2(vp.x, 1080), win).y, 1920, 1e-2);
}

TEST(Joystick, FollowsFingerWithinRangeAndDeadZone) {
    World w;
    w.AddSystem(std::make_unique<EventSystem>());
    auto* js = w.CreateObject("joystick")->AddComponent<DynamicJoystick>();
    js->ringRadius = 100;
    js->deadZone = 0.1f;
    Input::Reset();
    // With the window as large as the canvas the mapping is 1:1, so the distances below compare
    // directly with ringRadius.
    Input::SetWindowSize(1080, 1920);

    // The order matters: BeginFrame opens the new input frame, the event is pushed into it, and
    // only then does Step let the EventSystem hand it to the joystick.
    auto frame = [&](PointerEvent::Type t, Vec2 canvas) {
        Input::BeginFrame();
        Input::PushPointer(t, 0, Canvas::CanvasToWindow(canvas, Input::WindowSize()));
        w.Step(1 / 60.0f);
    };
    frame(PointerEvent::Type::Down, {500, 500});
    EXPECT_TRUE(js->ringVisible());
    EXPECT_EQ(js->Direction(), Vec2(0));
    // 5 units of a 100 unit radius is 0.05, below the dead zone of 0.1.
    frame(PointerEvent::Type::Move, {505, 500});  // inside the dead zone
    EXPECT_EQ(js->Direction(), Vec2(0));
    // 50 / 100 gives 0.5 exactly: the dead zone cuts small offsets off but does not rescale the
    // larger ones, which would give about 0.44.
    frame(PointerEvent::Type::Move, {550, 500});
    EXPECT_NEAR(js->Direction().x, 0.5f, 1e-3);
    // Canvas y grows downwards while Direction has up as positive, so a finger 300 units higher on
    // screen gives +1.
    frame(PointerEvent::Type::Move, {500, 200});  // far up the screen: clamped to length 1
    EXPECT_NEAR(js->Direction().y, 1.0f, 1e-3);
    EXPECT_NEAR(glm::length(js->Direction()), 1.0f, 1e-3);
    frame(PointerEvent::Type::Up, {500, 200});
    EXPECT_FALSE(js->ringVisible());
    EXPECT_EQ(js->Direction(), Vec2(0));
}

TEST(EventSystemTest, CoalescesMovesAndCapturesPointer) {
    struct Counter : PointerReceiver {
        int downs = 0, drags = 0, ups = 0;
        Vec2 last{0};
        // Takes presses in the left half of the canvas only, so a test can place a pointer inside
        // or outside by its x.
        bool HitTest(Vec2 p) const override { return p.x < 540; }
        void OnPointerDown(const PointerData&) override { ++downs; }
        void OnDrag(const PointerData& e) override {
            ++drags;
            last = e.position;
        }
        void OnPointerUp(const PointerData&) override { ++ups; }
    };
    World w;
    w.AddSystem(std::make_unique<EventSystem>());
    auto* c = w.CreateObject()->AddComponent<Counter>();
    Input::Reset();
    Input::SetWindowSize(1080, 1920);
    Input::BeginFrame();
    Input::PushPointer(PointerEvent::Type::Down, 0, {100, 100});
    Input::PushPointer(PointerEvent::Type::Move, 0, {110, 100});
    Input::PushPointer(PointerEvent::Type::Move, 0, {900, 100});  // leaves the area: still captured
    w.Step(1 / 60.0f);
    EXPECT_EQ(c->downs, 1);
    EXPECT_EQ(c->drags, 1) << "one drag per pointer per frame";
    // The single drag carries the newest position, 900, and not the 110 of the move it replaced.
    EXPECT_NEAR(c->last.x, 900, 1e-3);
    Input::BeginFrame();
    // The lift is at x 900, where HitTest is false; it still arrives because the receiver has held
    // pointer 0 since its press.
    Input::PushPointer(PointerEvent::Type::Up, 0, {900, 100});
    Input::PushPointer(PointerEvent::Type::Down, 1, {1000, 100});  // outside: nobody takes it
    w.Step(1 / 60.0f);
    EXPECT_EQ(c->ups, 1);
    EXPECT_EQ(c->downs, 1);
}

TEST(Joystick, TheFirstFingerOwnsItASecondDoesNotTakeItOver) {
    World w;
    w.AddSystem(std::make_unique<EventSystem>());
    auto* js = w.CreateObject("joystick")->AddComponent<DynamicJoystick>();
    js->ringRadius = 100;
    Input::Reset();
    Input::SetWindowSize(1080, 1920);
    struct Touch {
        PointerEvent::Type type;
        int finger;
        Vec2 canvas;
    };
    // Takes a list so that several fingers can act within one frame, in the order given.
    auto frame = [&](std::initializer_list<Touch> touches) {
        Input::BeginFrame();
        for (const Touch& t : touches)
            Input::PushPointer(t.type, t.finger, Canvas::CanvasToWindow(t.canvas, Input::WindowSize()));
        w.Step(1 / 60.0f);
    };
    using T = PointerEvent::Type;
    frame({{T::Down, 1, {500, 500}}});
    frame({{T::Move, 1, {550, 500}}});
    ASSERT_NEAR(js->Direction().x, 0.5f, 1e-3);
    // A second finger lands, drags and lifts: the stick stays with the first.
    frame({{T::Down, 2, {200, 1500}}});
    // Finger 2 moves first in this frame, so a joystick that listened to any finger would show it.
    // Only finger 1 counts: (560 - 500) / 100 = 0.6.
    frame({{T::Move, 2, {100, 1200}}, {T::Move, 1, {560, 500}}});
    EXPECT_NEAR(js->Direction().x, 0.6f, 1e-3);
    EXPECT_NEAR(js->ringPosition().x, 500, 1e-3) << "the ring stays under the first finger";
    frame({{T::Up, 2, {100, 1200}}});
    EXPECT_TRUE(js->pressed()) << "the second finger's lift does not release it";
    EXPECT_NEAR(js->Direction().x, 0.6f, 1e-3);
    frame({{T::Up, 1, {560, 500}}});
    EXPECT_FALSE(js->pressed());
    // Once free, any finger takes it.
    frame({{T::Down, 2, {300, 800}}, {T::Move, 2, {300, 750}}});
    // The press and the move share one frame, and the ring still centres on the press point, x
    // 300.
    EXPECT_TRUE(js->pressed());
    EXPECT_NEAR(js->ringPosition().x, 300, 1e-3);
}
