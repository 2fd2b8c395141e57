#pragma once
// UI pointer events: the EventSystem (an engine System) turns the frame's
// pointer input into down / drag / up calls on PointerReceiver components.
// A pointer is captured by the receiver it went down on until it goes up.
// Moves are coalesced: at most one drag per pointer per frame.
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

    virtual void OnPointerDown(const PointerData&) {}
    virtual void OnDrag(const PointerData&) {}
    virtual void OnPointerUp(const PointerData&) {}

    void OnEnable() override;
    void OnDisable() override;
};

class EventSystem : public System {
public:
    void BeginFrame(World& world) override;
    void Add(PointerReceiver* r);
    void Remove(PointerReceiver* r);
    // Delivers one event now (tests and tools use this; BeginFrame uses it too).
    void Dispatch(PointerEvent::Type type, int pointerId, Vec2 canvasPosition);

private:
    std::vector<Ref<PointerReceiver>> receivers_;
    struct Capture {
        Ref<PointerReceiver> receiver;
        PointerData data;
        bool active = false;
    };
    std::array<Capture, 11> captures_{};
    std::array<bool, 11> pendingMove_{};
    std::array<Vec2, 11> pendingPos_{};
};

}  // namespace eng
