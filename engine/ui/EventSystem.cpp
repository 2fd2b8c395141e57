/*
 * Routes each pointer from press to release to whatever it went down on. BeginFrame converts the
 * frame's events to canvas units and feeds them to Dispatch, which fills one Capture per pointer
 * id; a press tries the UI trees first and the registered receivers second. Later moves and
 * releases go by the capture alone, without a new search for a target. Callbacks may disable or
 * remove the very element being called, so captures are marked inactive before release calls, and
 * the UI reference is tested again between calls.
 */
#include "engine/ui/EventSystem.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/render/Canvas2D.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/UICanvas.h"

namespace eng {

void PointerReceiver::OnEnable() {
    if (auto* es = world().GetSystem<EventSystem>()) es->Add(this);
}

void PointerReceiver::OnDisable() {
    if (auto* es = world().GetSystem<EventSystem>()) es->Remove(this);
}

void EventSystem::Add(PointerReceiver* r) {
    for (auto& x : receivers_)
        if (x.get() == r) return;
    receivers_.emplace_back(r);
}

void EventSystem::Remove(PointerReceiver* r) {
    std::erase_if(receivers_, [r](const Ref<PointerReceiver>& x) { return !x || x.get() == r; });
    // A receiver that goes away while it holds a pointer has that touch cancelled.
    for (auto& c : captures_)
        if (c.active && c.receiver.get() == r) Cancel(c);
}

namespace {
// PointerHandler is not a Component, so this casts across to the other base of the same object; a
// null or plain component gives null.
PointerHandler* HandlerOf(Component* c) { return c ? dynamic_cast<PointerHandler*>(c) : nullptr; }

// The first handler on the graphic's object or its ancestors, as a component.
Component* FindHandler(Graphic* g) {
    for (Transform* t = &g->transform(); t; t = t->parent()) {
        // With a RectTransform present its handler() alone decides for this object; otherwise the
        // first matching component in the list is used.
        if (auto* rt = t->gameObject()->GetComponent<RectTransform>()) {
            if (auto* h = rt->handler()) return dynamic_cast<Component*>(h);
        } else {
            for (auto& comp : t->gameObject()->components())
                if (dynamic_cast<PointerHandler*>(comp.get())) return comp.get();
        }
        // The test comes after the lookup, so a handler on the canvas object itself still counts
        // but one above it does not.
        if (t->gameObject()->GetComponent<UICanvas>()) break;
    }
    return nullptr;
}

bool Over(Component* c, Vec2 p) {
    auto* rt = c ? c->GetComponent<RectTransform>() : nullptr;
    return rt && rt->ContainsCanvasPoint(p);
}
}  // namespace

void EventSystem::UiMove(Capture& c) {
    Component* comp = c.ui.get();
    PointerHandler* h = HandlerOf(comp);
    if (!h) return;
    // A disabled element counts as not under the pointer, so it hears an exit on the next move.
    // Drags go on either way, since the capture lasts until release.
    const bool over = comp->isActiveAndEnabled() && Over(comp, c.data.position);
    if (over != c.inside) {
        c.inside = over;
        if (over) h->OnPointerEnter(c.data);
        else h->OnPointerExit(c.data);
    }
    h->OnDrag(c.data);
}

void EventSystem::Cancel(Capture& c) {
    if (!c.active) return;
    // Cleared before the callbacks: if one of them disables the receiver, Remove finds no active
    // capture and the cancel is not sent twice.
    c.active = false;
    if (c.uiPress) {
        Component* comp = c.ui.get();
        if (PointerHandler* h = HandlerOf(comp)) {
            h->OnPointerUp(c.data);
            if (c.ui && c.inside) h->OnPointerExit(c.data);
        }
    } else if (PointerReceiver* r = c.receiver.get()) {
        r->OnPointerCancel(c.data);
    }
    // With the capture empty, further moves and the release of this finger return early in
    // Dispatch until it goes down again.
    c = Capture{};
}

void EventSystem::CancelAll() {
    for (auto& c : captures_) Cancel(c);
    pendingMove_.fill(false);
}

void EventSystem::OnApplicationPause(World& world, bool paused) {
    world_ = &world;
    if (paused) CancelAll();
}

bool EventSystem::Holds(const PointerReceiver* r) const {
    for (const Capture& c : captures_)
        if (c.active && !c.uiPress && c.receiver.get() == r) return true;
    return false;
}

void EventSystem::Dispatch(PointerEvent::Type type, int id, Vec2 p) {
    // Ids index captures_ directly, so only 0 to 10 are accepted.
    if (id < 0 || id >= int(captures_.size())) return;
    Capture& c = captures_[id];
    World* world = world_ ? world_ : World::Main();
    switch (type) {
        case PointerEvent::Type::Down: {
            if (c.active) return;  // already down
            if (world) {
                if (Graphic* g = UICanvas::Raycast(*world, p)) {
                    c = Capture{};
                    // The capture is filled in before the handler search, so a graphic without a
                    // handler still holds the pointer and its release reaches nothing else.
                    c.active = true;
                    c.uiPress = true;
                    c.data = {id, p, p};
                    Component* comp = FindHandler(g);
                    if (PointerHandler* h = HandlerOf(comp)) {
                        c.ui = Ref<Component>(comp);
                        c.inside = true;
                        h->OnPointerEnter(c.data);
                        // The enter call may have removed the element, hence the second look at
                        // c.ui.
                        if (c.ui) h->OnPointerDown(c.data);
                    }
                    return;
                }
            }
            PointerReceiver* best = nullptr;
            for (auto& ref : receivers_) {
                PointerReceiver* r = ref.get();
                if (!r || !r->isActiveAndEnabled() || !r->interactable || !r->HitTest(p)) continue;
                if (r->onePointer && Holds(r)) continue;
                // The comparison is strict, so equal orders go to the one registered first: with
                // orders 0, 5, 5 the second entry wins.
                if (!best || r->sortOrder > best->sortOrder) best = r;
            }
            if (!best) return;
            c = Capture{};
            c.active = true;
            c.receiver = Ref<PointerReceiver>(best);
            c.data = {id, p, p};
            best->OnPointerDown(c.data);
            break;
        }
        case PointerEvent::Type::Move: {
            if (!c.active) return;
            // Only position follows the finger; pressPosition keeps the starting point for the
            // whole touch.
            c.data.position = p;
            if (c.uiPress) UiMove(c);
            else if (PointerReceiver* r = c.receiver.get()) r->OnDrag(c.data);
            break;
        }
        case PointerEvent::Type::Up: {
            if (!c.active) return;
            // A receiver that disables itself inside OnPointerUp must not get a cancel as well, so
            // the capture is closed first.
            c.active = false;
            c.data.position = p;
            if (c.uiPress) {
                Component* comp = c.ui.get();
                if (PointerHandler* h = HandlerOf(comp)) {
                    // Measured before OnPointerUp, which may move or hide the element; the click
                    // depends on where it was at release.
                    const bool over = comp->isActiveAndEnabled() && Over(comp, p);
                    h->OnPointerUp(c.data);
                    if (over && c.ui) h->OnPointerClick(c.data);
                    // A finger leaves the screen: the element is no longer under it.
                    if (c.ui && c.inside) h->OnPointerExit(c.data);
                }
                c.ui.Reset();
                c.uiPress = false;
                c.inside = false;
            } else if (PointerReceiver* r = c.receiver.get()) {
                r->OnPointerUp(c.data);
            }
            c.receiver.Reset();
            break;
        }
    }
}

void EventSystem::EndFrame(World& world) {
    world_ = &world;
    if (Canvas2D* canvas = Canvas2D::Main()) UICanvas::DrawAll(world, *canvas);
}

void EventSystem::BeginFrame(World& world) {
    world_ = &world;
    Vec2 ws = Input::WindowSize();
    pendingMove_.fill(false);
    auto flushMove = [&](int id) {
        if (id >= 0 && id < int(pendingMove_.size()) && pendingMove_[id]) {
            pendingMove_[id] = false;
            Dispatch(PointerEvent::Type::Move, id, pendingPos_[id]);
        }
    };
    for (const PointerEvent& e : Input::PointerEvents()) {
        if (e.pointerId < 0 || e.pointerId >= int(captures_.size())) continue;
        Vec2 p = Canvas::WindowToCanvas(e.position, ws);
        if (e.type == PointerEvent::Type::Move) {
            pendingMove_[e.pointerId] = true;
            pendingPos_[e.pointerId] = p;
            continue;
        }
        // Sends the waiting move before a press or release, to keep their order: move to A, move
        // to B, up becomes one drag at B and then the up.
        flushMove(e.pointerId);
        Dispatch(e.type, e.pointerId, p);
    }
    // Pointers whose last event was a move still have it waiting here. Sending it before the held
    // calls gives those the newest position.
    for (int id = 0; id < int(pendingMove_.size()); ++id) flushMove(id);
    for (Capture& c : captures_)
        if (c.active && !c.uiPress)
            if (PointerReceiver* r = c.receiver.get()) r->OnPointerHeld(c.data);
}

}  // namespace eng
