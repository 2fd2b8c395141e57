#include "game/Controller/MapModule.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "game/Controller/Character.h"
#include "game/Manager/CharacterManager.h"

namespace Kovalt::Controller {

using Kovalt::Manager::CharacterManager;

void MapModule::Awake() {
    std::vector<Character*> found;
    gameObject()->GetComponentsInChildren(found, false);
    characters.clear();
    for (Character* c : found)
        characters.emplace_back(c);
    remainCharacters = int(characters.size());
}

void MapModule::LoadMaps() {
    auto* cm = CharacterManager::Instance();
    if (!cm) return;
    for (auto& r : characters)
        if (Character* c = r.get(); c && !c->IsDied) cm->AddEnemy(c);
}

void MapModule::HideMap() {
    world().tweens().Kill(this);
    HoldCharacters(false);
    gameObject()->SetActive(false);
    eng::Vec3 p = transform().localPosition();
    p.y = kHiddenHeight;
    transform().SetLocalPosition(p);
}

void MapModule::ShowMap(bool now, float local_y) {
    gameObject()->SetActive(true);
    world().tweens().Kill(this);
    eng::Vec3 p = transform().localPosition();
    if (now) {
        HoldCharacters(false);
        p.y = local_y;
        transform().SetLocalPosition(p);
        return;
    }
    // The fighters step in once their section stands: a floor falling that
    // fast would leave their capsule movers behind.
    HoldCharacters(true);
    eng::Ref<MapModule> self(this);
    world()
        .tweens()
        .Float(p.y, local_y, kDropSeconds,
               [self](float y) {
                   if (MapModule* m = self.get()) {
                       eng::Vec3 q = m->transform().localPosition();
                       q.y = y;
                       m->transform().SetLocalPosition(q);
                   }
               })
        .SetEase(eng::Ease::OutQuart)
        .OnComplete([self] {
            if (MapModule* m = self.get()) m->HoldCharacters(false);
        })
        .SetTarget(this)
        .SetLink(this);
}

void MapModule::HoldCharacters(bool hold) {
    for (auto& r : characters)
        if (Character* c = r.get(); c && !c->IsDied) c->gameObject()->SetActive(!hold);
}

void MapModule::OnCharacterDeath() { remainCharacters = std::max(0, remainCharacters - 1); }

void MapModule::LeaveMaps() {
    // Enemies left standing here go with the section: the registry must not
    // keep fighters nobody can see or reach.
    if (auto* cm = CharacterManager::Instance())
        for (auto& r : characters)
            if (Character* c = r.get()) cm->RemoveEnemy(c);
    gameObject()->SetActive(false);
}

// The last section has no way out: its pad would throw the hero into the
// void. Clearing it wins the level instead.
void MapModule::ShowConnection() {
    if (isLastModule) return;
    if (eng::GameObject* c = connection.get()) c->SetActive(true);
    if (eng::GameObject* g = closedGate.get()) g->SetActive(false);
}

eng::Vec3 MapModule::PlayerPosition() const {
    if (eng::GameObject* p = playerPosition.get()) return p->transform().position();
    return transform().position();
}

}  // namespace Kovalt::Controller
