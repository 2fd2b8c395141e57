#include "engine/platform/MessageBox.h"

#include <SDL.h>

namespace eng {

bool ShowErrorBox(const std::string& title, const std::string& text) {
    // With the video system up, SDL shows the box through the desktop it found
    // (X11 or Wayland) rather than trying helper programs first.
    const bool started = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    const bool shown = SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr) == 0;
    if (started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return shown;
}

}  // namespace eng
