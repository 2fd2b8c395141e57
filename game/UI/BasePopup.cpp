/*
 * Plays a popup's opening and closing tweens: OnEnable and OnClick_Close each kill the running
 * tween before starting theirs, and the hide tween's completion switches the object off.
 */
#include "game/UI/BasePopup.h"

#include "engine/core/GameObject.h"
#include "engine/core/World.h"

namespace Kovalt::UI {

eng::Transform* BasePopup::popupTransform() const {
    eng::Component* c = popup.get();
    return c ? &c->transform() : nullptr;
}

void BasePopup::OnEnable() {
    eng::TweenSystem& tw = world().tweens();
    if (eng::Image* bg = backgound.get()) {
        // A reopened popup may still be fading, so the old tween is stopped before alpha restarts
        // from 0.
        tw.Kill(&bg->color);
        bg->color.a = 0;
        tw.Alpha(&bg->color, 0.5f, timeShow).SetEase(eng::Ease::Default).SetUpdate(true).SetLink(bg);
    }
    if (eng::Transform* t = popupTransform()) {
        tw.Kill(t);
        t->SetLocalScale(eng::Vec3(1.3f));
        tw.Scale(*t, eng::Vec3(1), timeShow).SetEase(eng::Ease::OutQuad).SetUpdate(true);
    }
    OnShow();
}

void BasePopup::OnClick_Close() {
    eng::TweenSystem& tw = world().tweens();
    if (eng::Image* bg = backgound.get()) {
        tw.Kill(&bg->color);
        tw.Alpha(&bg->color, 0, timeHide).SetEase(eng::Ease::Default).SetUpdate(true).SetLink(bg);
    }
    // The callback holds a Ref rather than a raw pointer, so an object destroyed during the tween
    // is found null and skipped.
    eng::Ref<eng::GameObject> self(gameObject());
    if (eng::Transform* t = popupTransform()) {
        tw.Kill(t);
        tw.Scale(*t, eng::Vec3(0.1f), timeHide)
            .SetEase(eng::Ease::InQuad)
            .SetUpdate(true)
            .OnComplete([self] {
                if (eng::GameObject* go = self.get()) go->SetActive(false);
            });
    } else {
        gameObject()->SetActive(false);
    }
    OnClose();
}

}  // namespace Kovalt::UI
