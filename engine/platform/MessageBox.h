#pragma once
// A message to the player when the game cannot start in its window: a small
// dialog of the desktop (SDL's message box), shown before any window opens.
#include <string>

namespace eng {

// Shows an error dialog and waits for the player to close it. False when
// there is no desktop to show it on (the caller has printed it anyway).
bool ShowErrorBox(const std::string& title, const std::string& text);

}  // namespace eng
