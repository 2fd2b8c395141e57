#pragma once
// CharacterManager: the scene's registry of who is on stage: the hero the
// player controls and the living enemies of the active section. Finds the
// closest opponent for either side and places the hero, reusing hero bodies
// through the object pool.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"

namespace Kovalt::Controller {
class Character;
}

namespace Kovalt::Manager {

class CharacterManager : public eng::Component {
public:
    static CharacterManager* Instance() { return instance_.get(); }

    // The hero on stage; null while it is dead or none was placed.
    Kovalt::Controller::Character* player() const;
    void SetPlayer(Kovalt::Controller::Character* c);
    // Living enemies of the active section, in the order they were added.
    // Handles: one destroyed without RemoveEnemy (its section unloaded) reads
    // as null and is dropped at the next closest-opponent query.
    const std::vector<eng::Ref<Kovalt::Controller::Character>>& enemies() const { return enemies_; }

    Kovalt::Controller::Character* GetClosestCharacter(bool isPlayer, const eng::Vec3& pos);
    Kovalt::Controller::Character* GetLastClosestCharacter(bool isPlayer, const eng::Vec3& pos);
    // Puts hero `characterId` on stage. An id with no hero template leaves the
    // current hero where it is.
    void SpawnPlayer(const eng::Vec3& position, int characterId);
    void AddEnemy(Kovalt::Controller::Character* c);
    void RemoveEnemy(Kovalt::Controller::Character* c);

    void Awake() override;

private:
    static inline eng::Ref<CharacterManager> instance_;
    eng::Ref<eng::Component> player_;      // a Character
    eng::Ref<eng::Component> lastPlayer_;  // a Character
    eng::Ref<eng::Component> lastEnemy_;   // a Character
    std::vector<eng::Ref<Kovalt::Controller::Character>> enemies_;
};

}  // namespace Kovalt::Manager
