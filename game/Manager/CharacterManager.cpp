/*
 * Tracks the current hero and the living list of enemies, answers who is nearest, and swaps hero
 * bodies. GetClosestCharacter does the search and remembers its answer per side, which
 * GetLastClosestCharacter returns for as long as that character exists. SpawnPlayer takes a body
 * from ObjectPool or instantiates a template, retires the old one to the pool and points the
 * trails at the new one.
 */
#include "game/Manager/CharacterManager.h"

#include <algorithm>
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/render/SkinnedBody.h"
#include "game/Controller/Character.h"
#include "game/Core/AssetManager.h"
#include "game/Core/Trail_manager.h"
#include "game/Manager/DataManager.h"
#include "game/Manager/GameplayManager.h"
#include "game/Utility/ObjectPool.h"

namespace Kovalt::Manager {

using Kovalt::Controller::Character;
using Kovalt::Utility::ObjectPool;

void CharacterManager::Awake() {
    instance_ = this;
    enemies_.reserve(64);
}

// The cast holds because SetPlayer accepts nothing but a Character.
Character* CharacterManager::player() const { return static_cast<Character*>(player_.get()); }
void CharacterManager::SetPlayer(Character* c) { player_ = eng::Ref<eng::Component>(c); }

Character* CharacterManager::GetClosestCharacter(bool isPlayer, const eng::Vec3& pos) {
    // isPlayer describes the one asking: the hero is given an enemy, anyone else is given the
    // hero, whatever pos is.
    if (!isPlayer) {
        Character* p = player();
        lastPlayer_ = eng::Ref<eng::Component>(p);
        return p;
    }
    // Enemies destroyed without being removed are dropped here.
    std::erase_if(enemies_, [](const eng::Ref<Character>& e) { return e.IsNull(); });
    Character* best = nullptr;
    float bestD = 0;
    for (const eng::Ref<Character>& ref : enemies_) {
        // The purge above leaves no null reference, so e is used without a check.
        Character* e = ref.get();
        const eng::Vec3 d = e->transform().position() - pos;
        const float d2 = glm::dot(d, d);
        // Squared distances order the same as real ones, 9 before 16 for 3 and 4 units, and need
        // no root. On a tie the enemy added first stays; an empty list gives null.
        if (!best || d2 < bestD) {
            best = e;
            bestD = d2;
        }
    }
    lastEnemy_ = eng::Ref<eng::Component>(best);
    return best;
}

Character* CharacterManager::GetLastClosestCharacter(bool isPlayer, const eng::Vec3& pos) {
    // The remembered answer is returned without looking at pos, so it may no longer be the
    // nearest. A new search runs only when it is gone.
    eng::Component* last = isPlayer ? lastEnemy_.get() : lastPlayer_.get();
    if (last) return static_cast<Character*>(last);
    return GetClosestCharacter(isPlayer, pos);
}

void CharacterManager::AddEnemy(Character* c) {
    // Refusing duplicates lets RemoveEnemy stop at the first match.
    if (!c || std::find(enemies_.begin(), enemies_.end(), c) != enemies_.end()) return;
    enemies_.emplace_back(c);
}

void CharacterManager::RemoveEnemy(Character* c) {
    if (!c) return;
    auto it = std::find(enemies_.begin(), enemies_.end(), c);
    if (it != enemies_.end()) enemies_.erase(it);
}

void CharacterManager::SpawnPlayer(const eng::Vec3& position, int characterId) {
    Character* cur = player();
    // Asking for the hero already in play does nothing, so it is not moved to position either.
    if (cur && cur->Id == characterId) return;
    // Find the new body before the current one leaves the stage: an id with no
    // template changes nothing.
    eng::Ref<Character> body = ObjectPool::Get<Character>("Player_" + std::to_string(characterId));
    if (!body) {
        auto* dm = DataManager::Instance();
        AssetManager* assets = dm ? dm->assetManager : nullptr;
        if (!assets || characterId < 0 || size_t(characterId) >= assets->playerCharacters.size()) return;
        eng::Transform* parent = nullptr;
        if (auto* gm = GameplayManager::Instance()) parent = &gm->transform();
        eng::GameObject* go = world().Instantiate(assets->playerCharacters[size_t(characterId)], parent);
        // Kept inactive until it has its position and data, which are set further down.
        go->SetActive(false);
        body = go->GetComponentInChildren<Character>(true);
        if (!body) return;
    }
    if (cur) {
        // The key is built from the old body's Id in the same form as the lookup above, so
        // switching back to that hero finds this body again.
        ObjectPool::Set<Character>("Player_" + std::to_string(cur->Id), cur);
        cur->gameObject()->SetActive(false);
    }
    Character* c = body.get();
    SetPlayer(c);
    // Position and character data are set before activation, so the body does not appear at its
    // old place or with old data.
    c->transform().SetPosition(position);
    c->SetIdAndUpdateData(characterId);
    c->gameObject()->SetActive(true);
    // The trails copy the new body's meshes.
    if (auto* trails = Trail_manager::Instance()) {
        std::vector<eng::SkinnedBody*> bodies;
        // Inactive children are included, so a body part hidden at this moment still gets its
        // ghosts.
        c->gameObject()->GetComponentsInChildren(bodies, true);
        trails->SetTarget_2(characterId, bodies);
    }
}

}  // namespace Kovalt::Manager
