#pragma once
// BasePopup: the base of the game's popups (daily reward, shop, pause,
// settings). Activating the popup's object plays the opening: the dimming
// background fades in to half alpha and the panel scales in from 1.3;
// OnClick_Close plays the reverse and deactivates the object at its end.
// Both run on unscaled time, so they play while the game is paused.
#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/core/Transform.h"
#include "engine/ui/Image.h"

namespace Kovalt::UI {

class BasePopup : public eng::Component {
public:
    float timeShow = 0.5f;
    float timeHide = 0.5f;
    eng::Ref<eng::Image> backgound;  // full-screen dimming; only its alpha animates
    eng::Ref<eng::Component> popup;  // the panel (its transform scales); any component of it

    void OnEnable() override;
    void OnClick_Close();

    virtual void OnShow() {}
    virtual void OnClose() {}

    // The panel's transform, or null when none is set.
    eng::Transform* popupTransform() const;
};

}  // namespace Kovalt::UI
