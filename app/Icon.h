#pragma once
// The game's icon, drawn in code: a sword over the joystick's gold ring on a
// rounded navy tile. The window shows it (SDL_SetWindowIcon) and the build
// writes it as the PNGs of the desktop icon theme (tools/gen_icon).
#include <cstdint>
#include <vector>

namespace tv {

// RGBA pixels, top row first, `size` x `size`, antialiased.
std::vector<uint8_t> DrawIcon(int size);

}  // namespace tv
