/*
 * Sends keyboard and gamepad presses to one focused target at a time. Enabled targets register in
 * a shared list, from which Focused() picks one. At the start of a frame KeyRouter reads the
 * input, moves the focus or runs the target's back and submit actions, and consumes what was
 * handled; at the end it draws a ring around the focused button. Buttons are triggered through
 * Button::Press, so a key passes the same interactable check as a click. Focus is looked up afresh
 * after a back action, because callbacks can open or close targets.
 */
#include "engine/ui/KeyTarget.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/platform/Application.h"
#include "engine/platform/Input.h"
#include "engine/render/Canvas2D.h"
#include "engine/ui/RectTransform.h"

namespace eng {

namespace {
// Enabled targets; a handful at most, so a scan is the cheapest lookup.
std::vector<Ref<KeyTarget>>& Targets() {
    static std::vector<Ref<KeyTarget>> t;
    return t;
}
// Grows with each enable, so a larger enabledAt_ means opened later.
uint64_t g_enableCount = 0;

// Does not ask for interactable: a greyed button can hold the focus, and pressing it counts as
// handled although onClick stays quiet.
bool Shown(const Button* b) { return b && b->isActiveAndEnabled(); }

Vec2 CenterOf(const Button* b) {
    const RectTransform* rt = b->gameObject()->GetComponent<RectTransform>();
    return rt ? rt->CanvasCenter() : Vec2(0);
}

// Walks the subtree but stops at a nested KeyTarget, whose buttons belong to that target. The root
// flag lets the starting object past this test, as it carries a KeyTarget itself.
void Collect(const GameObject& go, bool root, std::vector<Button*>& out) {
    if (!go.activeInHierarchy()) return;
    if (!root && go.GetComponent<KeyTarget>()) return;  // a target of its own
    if (Button* b = go.GetComponent<Button>(); b && b->enabled()) out.push_back(b);
    for (Transform* c : go.transform().children()) Collect(*c->gameObject(), false, out);
}

// One list reused by FocusedButton and Move to avoid allocating on each call; its contents last
// only until the next of them fills it.
std::vector<Button*>& Scratch() {
    static std::vector<Button*> v = [] {
        std::vector<Button*> s;
        s.reserve(32);
        return s;
    }();
    return v;
}
}  // namespace

void KeyTarget::OnEnable() {
    enabledAt_ = ++g_enableCount;
    focus_.Reset();  // a screen opens on its default
    auto& t = Targets();
    if (t.capacity() == 0) t.reserve(16);
    t.push_back(Ref<KeyTarget>(this));
}

void KeyTarget::OnDisable() {
    auto& t = Targets();
    t.erase(std::remove_if(t.begin(), t.end(), [this](const Ref<KeyTarget>& r) { return !r || r.get() == this; }),
            t.end());
}

KeyTarget* KeyTarget::Focused() {
    KeyTarget* best = nullptr;
    for (const Ref<KeyTarget>& r : Targets()) {
        KeyTarget* k = r.get();
        if (!k || !k->isActiveAndEnabled()) continue;
        // Layer decides first and opening order breaks ties: a layer 1 popup beats a layer 0
        // screen enabled after it, while of two on layer 1 the later one wins.
        if (!best || k->layer > best->layer || (k->layer == best->layer && k->enabledAt_ > best->enabledAt_))
            best = k;
    }
    return best;
}

void KeyTarget::ShownButtons(std::vector<Button*>& out) const {
    out.clear();
    Collect(*gameObject(), true, out);
    // Reading order: rows top to bottom (centres within 40 units share a row), then left to right.
    std::stable_sort(out.begin(), out.end(), [](Button* a, Button* b) {
        const Vec2 pa = CenterOf(a), pb = CenterOf(b);
        if (std::fabs(pa.y - pb.y) > 40) return pa.y < pb.y;
        return pa.x < pb.x;
    });
}

// Keeps the current focus while it is shown, then tries the defaults in order, the main button,
// and the first button in reading order. The choice is stored, so a hidden button loses the focus
// for good unless it is picked again.
Button* KeyTarget::FocusedButton() {
    if (!navigable) return nullptr;
    Button* f = focus_.get();
    if (f && Shown(f)) return f;
    for (const Ref<Button>& d : defaults)
        if (Shown(d.get())) return (focus_ = d).get();
    if (Shown(mainButton.get())) return (focus_ = mainButton).get();
    std::vector<Button*>& all = Scratch();
    ShownButtons(all);
    focus_ = all.empty() ? Ref<Button>() : Ref<Button>(all.front());
    return focus_.get();
}

bool KeyTarget::Move(Vec2 dir) {
    Button* from = FocusedButton();
    if (!from) return false;
    const Vec2 c = CenterOf(from);
    std::vector<Button*>& all = Scratch();
    // Filled only after FocusedButton has returned, since that call may use the same list.
    ShownButtons(all);
    Button* best = nullptr;
    float bestScore = 0;
    for (Button* b : all) {
        if (b == from) continue;
        const Vec2 d = CenterOf(b) - c;
        const float along = glm::dot(d, dir);
        const float across = std::fabs(d.x * dir.y - d.y * dir.x);
        // Moving right, an offset of (50, 90) passes because 90 is within 2 * 50, while (50, 110)
        // is refused.
        if (along < 1 || across > 2 * along) continue;  // not that way (outside a cone of about 63 degrees)
        // Moving right, a button at (100, 20) scores 140 and one at (120, 0) scores 120, so the
        // aligned one wins though it is farther.
        const float score = along + 2 * across;  // the nearest, straight ahead first
        if (!best || score < bestScore) {
            best = b;
            bestScore = score;
        }
    }
    if (!best) return false;
    focus_ = Ref<Button>(best);
    return true;
}

namespace {
bool PressShown(const Ref<Button>& b) {
    Button* button = b.get();
    if (!Shown(button)) return false;
    button->Press();
    return true;
}
}  // namespace

bool KeyTarget::Back() {
    // A callback replaces backButton altogether. The result tells the router whether to consume
    // the key.
    if (onBack) {
        onBack();
        return true;
    }
    return PressShown(backButton);
}

bool KeyTarget::Submit() {
    // The focused button comes before onSubmit, which is reached only when the target is not
    // navigable or shows no button.
    if (Button* f = FocusedButton()) {
        f->Press();
        return true;
    }
    if (onSubmit) {
        onSubmit();
        return true;
    }
    return PressShown(mainButton);
}

void KeyTarget::OnApplicationPause(bool paused) {
    // Targets that are covered by another one stay as they are.
    if (paused && backOnPause && Focused() == this) Back();
}

void KeyRouter::BeginFrame(World&) { Route(); }

void KeyRouter::EndFrame(World&) {
    if (Canvas2D* canvas = Canvas2D::Main()) DrawRing(*canvas);
}

void KeyRouter::Route() {
    // Runs before the keys are read, so a direction pressed in the same frame can bring the ring
    // back.
    for (const PointerEvent& e : Input::PointerEvents())
        if (e.type == PointerEvent::Type::Down) ringShown_ = false;  // a finger or the mouse took over

    KeyTarget* focus = KeyTarget::Focused();
    const bool nav = focus && focus->navigable;
    // East means back only on a navigable target; elsewhere it is left unconsumed for other uses.
    const bool back = Input::GetKeyDown(Key::Escape) || Input::GetPadButtonDown(PadButton::Start) ||
                      Input::GetPadButtonDown(PadButton::Back) || (nav && Input::GetPadButtonDown(PadButton::East));
    const bool submit = Input::GetKeyDown(Key::Return) || Input::GetPadButtonDown(PadButton::South);
    if (nav) {
        struct Way {
            Key key;
            PadButton pad;
            Vec2 dir;
        };
        static constexpr Way kWays[] = {{Key::Left, PadButton::DPadLeft, {-1, 0}},
                                        {Key::Right, PadButton::DPadRight, {1, 0}},
                                        {Key::Up, PadButton::DPadUp, {0, -1}},
                                        {Key::Down, PadButton::DPadDown, {0, 1}}};
        for (const Way& w : kWays) {
            if (!Input::GetKeyDown(w.key) && !Input::GetPadButtonDown(w.pad)) continue;
            // Consumed even when no button lies that way, so an arrow press does not leak past a
            // navigable target.
            Input::ConsumeKeyDown(w.key);
            Input::ConsumePadButtonDown(w.pad);
            ringShown_ = true;
            // With onPage set, left and right pass -1 and 1 to it, while up and down still move
            // the focus.
            if (focus->onPage && w.dir.y == 0) focus->onPage(int(w.dir.x));
            else focus->Move(w.dir);
        }
    }
    if (!back && !submit) return;
    ringShown_ = ringShown_ || nav;
    if (back) {
        if (!focus) {
            // With no target in focus only Escape asks to quit; the pad's back buttons do nothing
            // here.
            if (Input::GetKeyDown(Key::Escape)) Application::RequestQuit();
            Input::ConsumeKeyDown(Key::Escape);
        } else if (focus->Back()) {
            // Reached only if the target had a back action; otherwise the presses stay available
            // to later readers.
            Input::ConsumeKeyDown(Key::Escape);
            Input::ConsumePadButtonDown(PadButton::Start);
            Input::ConsumePadButtonDown(PadButton::Back);
            if (nav) Input::ConsumePadButtonDown(PadButton::East);
        }
    }
    // The back action may have moved the focus (a popup opened or closed).
    if (submit && (focus = KeyTarget::Focused()) && (focus->Submit() || focus->modal)) {
        // A modal target uses up the press even when Submit had nothing to run, which keeps it
        // from whatever lies behind.
        Input::ConsumeKeyDown(Key::Return);
        Input::ConsumePadButtonDown(PadButton::South);
    }
}

void KeyRouter::DrawRing(Canvas2D& canvas) {
    if (!ringShown_) return;
    KeyTarget* focus = KeyTarget::Focused();
    Button* b = focus ? focus->FocusedButton() : nullptr;
    const RectTransform* rt = b ? b->gameObject()->GetComponent<RectTransform>() : nullptr;
    if (!rt) return;
    // The button's rectangle as it is drawn now (scaled by its tweens), grown a little.
    const Affine2 m = rt->LocalToCanvas();
    const Vec2 s = rt->Size();
    // Starts inside out so the first corner sets both bounds. All four corners are needed because
    // a rotated button can have its extremes at any of them; the ring is the upright box around
    // it.
    Vec2 lo(1e9f), hi(-1e9f);
    for (Vec2 p : {Vec2(0), Vec2(s.x, 0), Vec2(0, s.y), s}) {
        lo = glm::min(lo, m.Apply(p));
        hi = glm::max(hi, m.Apply(p));
    }
    // The side bars stop short of the top and bottom ones, so a translucent colour is not laid
    // down twice at the corners.
    auto frame = [&canvas](Vec2 a, Vec2 z, float w, const Color& c) {
        canvas.DrawRect({a.x, a.y, z.x - a.x, w}, c);
        canvas.DrawRect({a.x, z.y - w, z.x - a.x, w}, c);
        canvas.DrawRect({a.x, a.y + w, w, z.y - a.y - 2 * w}, c);
        canvas.DrawRect({z.x - w, a.y + w, w, z.y - a.y - 2 * w}, c);
    };
    // Off-white on a dark rim: it reads on the gold, green and navy buttons alike.
    frame(lo - Vec2(22), hi + Vec2(22), 16, Color(0.055f, 0.08f, 0.15f, 0.85f));
    // The dark band spans 22 to 6 units outside the button and this one 18 to 10, leaving 4 dark
    // units on either side.
    frame(lo - Vec2(18), hi + Vec2(18), 8, Color(0.96f, 0.95f, 0.91f, 1));
}

}  // namespace eng
