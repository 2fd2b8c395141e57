#pragma once
// MapModule: one arena section of a level, the root component of a section
// template. It knows its way out (the connection with its jump pad, hidden
// until opened), where the hero stands in it, and the enemies standing in it,
// counted down as they fall.
//
// A hidden section waits deactivated at local height 80; showing it drops it
// into place (or puts it there at once).
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace eng {
class GameObject;
}

namespace Kovalt::Controller {

class Character;

class MapModule : public eng::Component {
public:
    // Local height of a hidden section, and the length of the drop into place.
    static constexpr float kHiddenHeight = 80;
    static constexpr float kDropSeconds = 2.5f;

    bool isLastModule = false;
    eng::Ref<eng::GameObject> connection;      // inactive until opened
    eng::Ref<eng::GameObject> closedGate;      // bars the way out until the connection opens (optional)
    eng::Ref<eng::GameObject> playerPosition;  // where the hero stands in this section
    std::vector<eng::Ref<Character>> characters;
    int remainCharacters = 0;

    // Registers the section's enemies with the character registry.
    void LoadMaps();
    void HideMap();
    void ShowMap(bool now, float local_y);
    void OnCharacterDeath();
    // No living enemies left.
    bool CanNextModule() const { return remainCharacters <= 0; }
    // The hero has left for the next section: this one goes, and with it the
    // bodies of its fallen and whoever of it is still standing.
    void LeaveMaps();
    // Opens the way out (never on the last section).
    void ShowConnection();

    eng::Vec3 PlayerPosition() const;

    // Collects the enemies standing in the section when it is created.
    void Awake() override;

private:
    void HoldCharacters(bool hold);
};

}  // namespace Kovalt::Controller
