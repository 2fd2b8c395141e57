#pragma once
// UiDemo: takes the running game to one screen so it can be looked at or
// photographed (--ui-demo NAME with --screenshot). Once the main menu is up it
// plays the steps that lead there: start the level, earn a few coins and a
// combo, end it, let the hero fall, open a popup.
#include <string>
#include <string_view>
#include <vector>

namespace eng {
class World;
}

namespace Kovalt::UI {

class UiDemo {
public:
    // "loading", "main", "hud", "win", "revive", "lose", "skin", "daily", "shop", "settings", "pause", "pause-confirm".
    static const std::vector<std::string>& Names();
    explicit UiDemo(std::string name) : name_(std::move(name)) {}
    // Call once a frame, before the world steps.
    void Drive(eng::World& world, float dt);

private:
    std::string name_;
    float menuTime_ = -1;  // seconds since the main menu came up
    int step_ = 0;
};

}  // namespace Kovalt::UI
