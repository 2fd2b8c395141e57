// The focus of a navigable key target: its default, the arrows and the
// d-pad over a grid of buttons, a nested target's buttons left out, paging,
// and the ring that the keys show and a pointer hides.
#include <gtest/gtest.h>

#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/ui/Builder.h"
#include "engine/ui/KeyTarget.h"

using namespace eng;

namespace {
struct KeyFocus : ::testing::Test {
    World world;
    GameObject* root = nullptr;
    KeyTarget* menu = nullptr;
    std::vector<std::string> clicks;

    void SetUp() override {
        Input::Reset();
        Application::ClearQuit();
        KeyRouter::ShowRing(false);
        root = ui::CanvasRoot(world, "Canvas");
        GameObject* screen = ui::FillNode(root, "Menu");
        menu = screen->AddComponent<KeyTarget>();
        menu->navigable = true;
        menu->modal = true;
        // A corner button over a 2 x 2 grid, and one button under it:
        //   F
        //     A B
        //     C D
        //      E
        for (auto [name, x, y] : {std::tuple{"F", 100.f, 100.f}, {"A", 300.f, 600.f}, {"B", 780.f, 600.f}, {"C", 300.f, 900.f},
                                  {"D", 780.f, 900.f}, {"E", 540.f, 1300.f}})
            Make(screen, name, {x, y});
    }
    void TearDown() override {
        Input::Reset();
        KeyRouter::ShowRing(false);
    }
    Button* Make(GameObject* parent, const std::string& name, Vec2 at) {
        auto* b = ui::MakeButton<Button>(parent, name, {0, 0}, at - Vec2(100, 60), {200, 120}, Color(1));
        b->onClick.Add([this, name] { clicks.push_back(name); });
        return b;
    }
    std::string Focus() {
        KeyTarget* t = KeyTarget::Focused();
        Button* b = t ? t->FocusedButton() : nullptr;
        return b ? b->gameObject()->name : "";
    }
    void Press(Key k) {
        Input::BeginFrame();
        Input::SetKey(k, true);
        KeyRouter::Route();
        Input::SetKey(k, false);
    }
    void Press(PadButton b) {
        Input::BeginFrame();
        Input::SetPadButton(b, true);
        KeyRouter::Route();
        Input::SetPadButton(b, false);
    }
};
}  // namespace

TEST_F(KeyFocus, ArrowsAndThePadMoveInReadingOrderAndEnterPresses) {
    EXPECT_EQ(Focus(), "F");  // no defaults: the first in reading order
    struct Step {
        Key key;
        PadButton pad;
        bool usePad;
        const char* expect;
    } steps[] = {
        {Key::Down, PadButton::DPadDown, false, "A"},
        {Key::Right, PadButton::DPadRight, false, "B"}, {Key::Right, PadButton::DPadRight, false, "B"},  // the edge
        {Key::Down, PadButton::DPadDown, true, "D"},    {Key::Left, PadButton::DPadLeft, false, "C"},
        {Key::Down, PadButton::DPadDown, false, "E"},   {Key::Up, PadButton::DPadUp, true, "C"},
        {Key::Left, PadButton::DPadLeft, false, "C"},  // F lies far more up than left: not that way
    };
    for (const Step& s : steps) {
        if (s.usePad) Press(s.pad);
        else Press(s.key);
        EXPECT_EQ(Focus(), s.expect) << s.expect;
    }
    Press(Key::Return);
    Press(PadButton::South);
    EXPECT_EQ(clicks, (std::vector<std::string>{"C", "C"}));
    EXPECT_TRUE(KeyRouter::RingShown());
}

TEST_F(KeyFocus, DefaultsComeFirstAndAHiddenFocusFallsBackToThem) {
    Button* d = menu->transform().FindDeep("D")->gameObject()->GetComponent<Button>();
    Button* e = menu->transform().FindDeep("E")->gameObject()->GetComponent<Button>();
    menu->defaults = {Ref<Button>(d), Ref<Button>(e)};
    menu->gameObject()->SetActive(false);
    menu->gameObject()->SetActive(true);  // shown again: back on its default
    EXPECT_EQ(Focus(), "D");
    d->gameObject()->SetActive(false);
    EXPECT_EQ(Focus(), "E");  // the first shown default
    Press(Key::Up);
    EXPECT_EQ(Focus(), "C");
    menu->gameObject()->SetActive(false);
    menu->gameObject()->SetActive(true);
    EXPECT_EQ(Focus(), "E");
}

TEST_F(KeyFocus, ANestedTargetKeepsItsButtonsAndTakesTheFocusAboveIt) {
    GameObject* question = ui::FillNode(menu->gameObject(), "Question");
    auto* q = question->AddComponent<KeyTarget>();
    q->navigable = true;
    q->modal = true;
    q->layer = 1;
    Make(question, "Yes", {300, 1600});
    Button* no = Make(question, "No", {780, 1600});
    q->defaults = {Ref<Button>(no)};
    q->backButton = no;
    EXPECT_EQ(Focus(), "No");
    Press(Key::Left);
    EXPECT_EQ(Focus(), "Yes");
    Press(PadButton::East);  // back, on a menu
    EXPECT_EQ(clicks, (std::vector<std::string>{"No"}));
    question->SetActive(false);
    // The menu's own buttons never included the question's.
    Press(Key::Down);
    Press(Key::Down);
    Press(Key::Down);
    EXPECT_EQ(Focus(), "E");
}

TEST_F(KeyFocus, PagingTakesLeftAndRightAndAPointerHidesTheRing) {
    int page = 0;
    menu->onPage = [&page](int step) { page += step; };
    Press(Key::Right);
    Press(Key::Right);
    Press(PadButton::DPadLeft);
    EXPECT_EQ(page, 1);
    EXPECT_EQ(Focus(), "F");  // paging does not move the focus
    Press(Key::Down);
    EXPECT_EQ(Focus(), "A");
    EXPECT_TRUE(KeyRouter::RingShown());
    Input::BeginFrame();
    Input::PushPointer(PointerEvent::Type::Down, 0, Vec2(10, 10));
    KeyRouter::Route();
    EXPECT_FALSE(KeyRouter::RingShown());
}
