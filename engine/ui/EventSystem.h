#pragma once
// UI pointer events: the EventSystem (an engine System) turns the frame's
// pointer input into calls on the UI.
//
// A pointer going down is offered first to the UI trees (UICanvas): the
// topmost active graphic with raycastTarget under it takes it, and the first
// PointerHandler on that object or its ancestors gets enter and down, drags,
// up, then click when released over it, then exit. A press that lands on a
// graphic without a handler is simply swallowed. Only a press that no UI
// graphic took reaches the PointerReceivers (the joystick), the one with the
// highest sortOrder whose HitTest holds.
//
// A pointer is captured by what it went down on until it goes up. Moves are
// coalesced: at most one drag per pointer per frame, and after the frame's
// events every receiver that still holds a pointer hears OnPointerHeld, so
// a finger that stays still is still seen. When the application is paused
// (focus lost, minimised) every capture is cancelled: receivers get
// OnPointerCancel, UI elements their up and exit without a click, and the
// rest of that touch is ignored. At the end of each frame the EventSystem
// draws the UI trees into the renderer's Canvas2D.
#include <array>
#include <vector>

#include "engine/core/World.h"
#include "engine/platform/Input.h"
#include "engine/ui/Canvas.h"

namespace eng {

struct PointerData {
    int pointerId = 0;
    Vec2 position{0};       // canvas units
    Vec2 pressPosition{0};  // where it went down
};

class PointerReceiver : public Component {
public:
    // True when a pointer going down at `p` (canvas units) belongs to this receiver.
    virtual bool HitTest(Vec2 p) const = 0;
    // Higher wins when several receivers contain the point.
    int sortOrder = 0;
    bool interactable = true;
    // Follows one pointer at a time: while one is down on it, another going
    // down passes it by (to the next receiver under it, or none).
    bool onePointer = false;

    virtual void OnPointerDown(const PointerData&) {}
    virtual void OnDrag(const PointerData&) {}
    virtual void OnPointerUp(const PointerData&) {}
    // Once a frame, after the frame's events, while a pointer is down on it.
    virtual void OnPointerHeld(const PointerData&) {}
    // The touch was taken away (the application paused, or the receiver
    // went away while held); by default a release.
    virtual void OnPointerCancel(const PointerData& e) { OnPointerUp(e); }

    void OnEnable() override;
    void OnDisable() override;
};

// Pointer events of a UI element (Button implements these).
class PointerHandler {
public:
    virtual ~PointerHandler() = default;
    virtual void OnPointerEnter(const PointerData&) {}
    virtual void OnPointerExit(const PointerData&) {}
    virtual void OnPointerDown(const PointerData&) {}
    virtual void OnPointerUp(const PointerData&) {}
    virtual void OnPointerClick(const PointerData&) {}
    virtual void OnDrag(const PointerData&) {}
};

class EventSystem : public System {
public:
    void BeginFrame(World& world) override;
    void EndFrame(World& world) override;  // draws the UI
    void OnApplicationPause(World& world, bool paused) override;
    void Add(PointerReceiver* r);
    void Remove(PointerReceiver* r);
    // Delivers one event now (tests and tools use this; BeginFrame uses it too).
    void Dispatch(PointerEvent::Type type, int pointerId, Vec2 canvasPosition);
    // Ends every touch in progress without a click or a release.
    void CancelAll();

private:
    std::vector<Ref<PointerReceiver>> receivers_;
    struct Capture {
        Ref<PointerReceiver> receiver;
        Ref<Component> ui;        // the UI handler's component, when the UI took the press
        bool uiPress = false;     // the UI took it (handler or not)
        bool inside = false;      // the pointer is over the handler's element
        PointerData data;
        bool active = false;
    };
    void UiMove(Capture& c);
    void Cancel(Capture& c);
    bool Holds(const PointerReceiver* r) const;  // a pointer is down on it
    World* world_ = nullptr;
    std::array<Capture, 11> captures_{};
    std::array<bool, 11> pendingMove_{};
    std::array<Vec2, 11> pendingPos_{};
};

}  // namespace eng
