/*
 * Maps a slash direction to the matching anchor object.
 */
#include "game/Manager/SlashManager.h"

#include "engine/core/GameObject.h"

namespace Kovalt::Manager {

eng::GameObject* SlashManager::GetPosition(SlashType slashType) const {
    switch (slashType) {
        case SlashType::up: return up.get();
        case SlashType::down: return down.get();
        case SlashType::left: return left.get();
        case SlashType::right: return right.get();
        case SlashType::upRight: return upRight.get();
        case SlashType::upLeft: return upLeft.get();
        case SlashType::downRight: return downRight.get();
        case SlashType::downLeft: return downLeft.get();
        // None leaves the switch for the shared null return, so callers must check the result.
        // Without a default label, compilers can warn about a direction that has no case.
        case SlashType::None: break;
    }
    return nullptr;
}

}  // namespace Kovalt::Manager
