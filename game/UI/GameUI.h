#pragma once
// The screens of the game scene, built in code: one call puts the GUI
// manager, the main menu, the HUD, the end-of-level screens, the hero
// selection screen, the four popups and the on-screen joystick into the
// scene and wires them to each other.
//
//     Kovalt::UI::BuildGameUI(world, playerInput);
//
// The joystick is made here (a UI element, so it is drawn and switched with
// the screens) and handed to `playerInput`. See docs/ui.md for the layout and
// the names of the buttons.
namespace eng {
class World;
}
namespace Kovalt::Controller {
class PlayerInput;
}
namespace Kovalt::Manager {
class GuiManager;
}

namespace Kovalt::UI {

Kovalt::Manager::GuiManager* BuildGameUI(eng::World& world, Kovalt::Controller::PlayerInput* playerInput);

}  // namespace Kovalt::UI
