#include "engine/ui/EventSystem.h"

#include <algorithm>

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
    // A receiver that goes away while it holds a pointer gets its release.
    for (auto& c : captures_) {
        if (c.active && c.receiver.get() == r) {
            c.active = false;
            r->OnPointerUp(c.data);
            c.receiver.Reset();
        }
    }
}

void EventSystem::Dispatch(PointerEvent::Type type, int id, Vec2 p) {
    if (id < 0 || id >= int(captures_.size())) return;
    Capture& c = captures_[id];
    switch (type) {
        case PointerEvent::Type::Down: {
            if (c.active) return;  // already down
            PointerReceiver* best = nullptr;
            for (auto& ref : receivers_) {
                PointerReceiver* r = ref.get();
                if (!r || !r->isActiveAndEnabled() || !r->interactable || !r->HitTest(p)) continue;
                if (!best || r->sortOrder > best->sortOrder) best = r;
            }
            if (!best) return;
            c.active = true;
            c.receiver = Ref<PointerReceiver>(best);
            c.data = {id, p, p};
            best->OnPointerDown(c.data);
            break;
        }
        case PointerEvent::Type::Move: {
            if (!c.active) return;
            c.data.position = p;
            if (PointerReceiver* r = c.receiver.get()) r->OnDrag(c.data);
            break;
        }
        case PointerEvent::Type::Up: {
            if (!c.active) return;
            c.active = false;
            c.data.position = p;
            if (PointerReceiver* r = c.receiver.get()) r->OnPointerUp(c.data);
            c.receiver.Reset();
            break;
        }
    }
}

void EventSystem::BeginFrame(World&) {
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
        flushMove(e.pointerId);
        Dispatch(e.type, e.pointerId, p);
    }
    for (int id = 0; id < int(pendingMove_.size()); ++id) flushMove(id);
}

}  // namespace eng
