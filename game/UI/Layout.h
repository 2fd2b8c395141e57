#pragma once
// The look shared by every screen and popup built in code: the palette, the
// anchors, the game's buttons with icon and caption, the notification dot,
// the dimming backdrop and the popup frame (title bar, close cross, Escape
// closes it).
#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/ui/Builder.h"
#include "engine/ui/KeyTarget.h"
#include "game/UI/UIButton.h"

namespace Kovalt::UI::layout {

using eng::Color;
using eng::GameObject;
using eng::Image;
using eng::TextAlign;
using eng::TextEffect;
using eng::Vec2;

// The palette.
inline const Color kNavy = eng::ui::Rgb(0x1E2A44, 0.92f);
inline const Color kGold = eng::ui::Rgb(0xF6B93B);
inline const Color kGreen = eng::ui::Rgb(0x2ECC71);
inline const Color kRed = eng::ui::Rgb(0xE74C3C);
inline const Color kSky = eng::ui::Rgb(0x4AA3DF);
inline const Color kText = eng::ui::Rgb(0xF5F1E8);
inline const Color kDark = eng::ui::Rgb(0x1E2A44);
inline const Color kQuiet = eng::ui::Rgb(0x3A4663);  // the plain button under a main one

inline constexpr Vec2 kTopLeft{0, 0}, kTop{0.5f, 0}, kTopRight{1, 0};
inline constexpr Vec2 kLeft{0, 0.5f}, kCenter{0.5f, 0.5f}, kRight{1, 0.5f};
inline constexpr Vec2 kBottom{0.5f, 1};

// Layers of the keys' focus: popups above screens.
inline constexpr int kScreenKeys = 0, kPopupKeys = 10;

// Light text gets a shadow over the scene; dark text on a light button none.
inline TextEffect Effect(Color text) {
    return text.r + text.g + text.b > 1.5f ? TextEffect::Shadow : TextEffect::None;
}

// A UIButton bound to `fn`, with an icon and/or a caption.
template <class Fn>
UIButton* Btn(GameObject* parent, std::string name, Vec2 anchor, Vec2 pos, Vec2 size, Color color, Fn fn,
              const char* icon = nullptr, const char* caption = nullptr, float captionSize = 48,
              Color captionColor = kText) {
    namespace ui = eng::ui;
    UIButton* b = ui::MakeButton<UIButton>(parent, std::move(name), anchor, pos, size, color);
    b->onClick.Add(fn);
    GameObject* go = b->gameObject();
    if (icon && caption) {
        const float s = size.y * 0.6f;
        ui::Icon(go, "Icon", icon, kLeft, {size.y * 0.3f, 0}, {s, s});
        ui::Label(go, "Label", caption, captionSize, kRight, {-20, 0}, {size.x - size.y * 0.3f - s - 30, size.y},
                  captionColor, TextAlign::MiddleCenter, Effect(captionColor));
    } else if (icon) {
        const float s = std::min(size.x, size.y) * 0.62f;
        ui::Icon(go, "Icon", icon, kCenter, {0, 0}, {s, s});
    } else if (caption) {
        ui::Label(go, "Label", caption, captionSize, kCenter, {0, 0}, size, captionColor, TextAlign::MiddleCenter,
                  Effect(captionColor));
    }
    return b;
}

// A red notification dot at the top-right corner of `parent`.
inline GameObject* Dot(GameObject* parent) {
    Image* d = eng::ui::Icon(parent, "Dot", "disc", kTopRight, {14, -14}, {44, 44}, kRed);
    return d->gameObject();
}

// A full-screen dimming backdrop that swallows presses.
inline Image* Backdrop(GameObject* parent, float alpha) {
    return eng::ui::Rect(parent, "Backdrop", kCenter, {0, 0}, {1080, 1920}, Color(0, 0, 0, alpha));
}

// Which screen answers Escape / Enter (and the controller's Start / South):
// the buttons it names are pressed as a tap would press them. A menu also
// takes the arrows (`Menu`): they move its focus ring, Enter presses the
// focused button, which starts on the first shown of `defaults`.
inline eng::KeyTarget* Keys(GameObject* screen, eng::Button* back, eng::Button* main, int layer = kScreenKeys) {
    auto* k = screen->GetComponent<eng::KeyTarget>();
    if (!k) k = screen->AddComponent<eng::KeyTarget>();
    k->layer = layer;
    k->backButton = back;
    k->mainButton = main;
    return k;
}

inline eng::KeyTarget* Menu(GameObject* screen, eng::Button* back, std::initializer_list<eng::Button*> defaults,
                            bool modal = true, int layer = kScreenKeys) {
    eng::KeyTarget* k = Keys(screen, back, nullptr, layer);
    k->modal = modal;
    k->navigable = true;
    k->defaults.clear();
    for (eng::Button* b : defaults) k->defaults.emplace_back(b);
    return k;
}

// A popup of type P (a BasePopup): backdrop, a panel of `size` with its title
// bar and close cross (also Escape), built hidden. Its content goes on the
// panel, `p->popup->gameObject()`.
template <class P>
P* BuildPopup(GameObject* root, const char* name, const char* title, Vec2 size = {900, 1100}) {
    namespace ui = eng::ui;
    GameObject* go = ui::FillNode(root, name);
    auto* p = go->AddComponent<P>();
    Image* bg = Backdrop(go, 0.5f);
    p->backgound = bg;
    Image* panel = ui::Panel(go, "Panel", kCenter, {0, 0}, size, kDark, 32);  // opaque: the menu stays behind the dimming
    p->popup = panel;
    Image* bar = ui::Panel(panel->gameObject(), "TitleBar", kTop, {0, 0}, {size.x, 140}, ui::Rgb(0x2B3A5E), 32);
    bar->raycastTarget = false;
    ui::Label(bar->gameObject(), "Title", title, 72, kCenter, {0, 0}, {size.x - 200, 130}, kText,
              TextAlign::MiddleCenter, TextEffect::Shadow);
    eng::Ref<P> ref(p);
    UIButton* close = Btn(panel->gameObject(), "Close", kTopRight, {20, -20}, {110, 110}, kRed, [ref] {
        if (P* pp = ref.get()) pp->OnClick_Close();
    }, "cross");
    eng::KeyTarget* keys = Keys(go, close, nullptr, kPopupKeys);
    keys->modal = true;
    keys->navigable = true;
    go->SetActive(false);
    return p;
}

}  // namespace Kovalt::UI::layout
