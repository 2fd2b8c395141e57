/*
 * Breaks a crate once: the first trigger contact swaps the whole mesh for the pieces, plays the
 * sound, draws an item and hurls the pieces. itemIndex_ doubles as the broken flag, since it
 * starts at -2 and a draw yields only -1 to 3. Each linked part is checked before use, so a crate
 * lacking some of them still breaks.
 */
#include "game/Core/CrashCrate.h"

#include <cmath>

#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/core/GameObject.h"
#include "engine/core/World.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Physics.h"
#include "engine/physics/Rigidbody.h"
#include "engine/platform/Random.h"
#include "engine/render/MeshRenderer.h"
#include "game/Manager/DataManager.h"

namespace Kovalt {

int CrashCrate::ItemIndexFor(int r) {
    if (r < 40) return -1;
    if (r < 60) return 0;
    if (r < 80) return 1;
    if (r < 90) return 2;
    return 3;
}

int CrashCrate::GetRandomValue() { return ItemIndexFor(eng::Random::Global().Range(0, 100)); }

void CrashCrate::OnTriggerEnter(eng::Collider*) {
    if (itemIndex_ == -2) Crash();
}

void CrashCrate::Crash() {
    if (eng::MeshRenderer* m = wholeCrate.get()) m->gameObject()->SetActive(false);
    if (eng::BoxCollider* b = boxCollider.get()) b->SetEnabled(false);
    if (eng::GameObject* f = fracturedCrate.get()) f->SetActive(true);
    if (eng::AudioSource* s = crashAudioClip.get()) {
        // The clip may have been synthesized after the crate was built.
        if (!s->clip)
            if (auto* audio = world().GetSystem<eng::AudioSystem>()) s->clip = audio->clips().Get("crateBreakSound");
        // Without a DataManager there is no sound setting to consult, and the sound plays.
        auto* dm = Manager::DataManager::Instance();
        if (!dm || dm->IsSoundOn()) s->Play();
    }
    itemIndex_ = GetRandomValue();
    // A draw of -1, or an index beyond the end of items, reveals nothing; itemIndex_ still keeps
    // the drawn value.
    if (itemIndex_ >= 0 && size_t(itemIndex_) < items.size())
        if (eng::GameObject* item = items[size_t(itemIndex_)].get()) item->SetActive(true);
    if (fracturedCrate) ThrowPieces();
}

// Each piece leaves the crate's centre outwards and upwards, tumbling.
void CrashCrate::ThrowPieces() {
    eng::GameObject* f = fracturedCrate.get();
    const eng::Vec3 centre = transform().position();
    auto& rng = eng::Random::Global();
    for (eng::Transform* t : f->transform().children()) {
        eng::Rigidbody* rb = t->gameObject()->GetComponent<eng::Rigidbody>();
        if (!rb) continue;
        eng::Vec3 out = t->position() - centre;
        // Height is dropped so that the offset gives a purely horizontal direction; the upward
        // push is added separately below.
        out.y = 0;
        // The lid and the bottom board fly off to a random side.
        if (eng::math::SqrMagnitude(out) < 1e-4f) out = eng::Vec3(rng.Range(-1.0f, 1.0f), 0, rng.Range(-1.0f, 1.0f));
        // The random direction can itself come out almost zero, which cannot be normalized
        // reliably, so +z stands in.
        out = eng::math::SqrMagnitude(out) > 1e-6f ? eng::math::Normalized(out) : eng::Vec3(0, 0, 1);
        const float speed = burstSpeed * rng.Range(0.6f, 1.0f);
        // At the default burstSpeed of 4.5 a piece gets 2.7 to 4.5 outwards and 2.25 to 4.5
        // upwards.
        rb->SetVelocity(out * speed + eng::Vec3(0, burstSpeed * rng.Range(0.5f, 1.0f), 0));
        rb->SetAngularVelocity(eng::Vec3(rng.Range(-8.0f, 8.0f), rng.Range(-8.0f, 8.0f), rng.Range(-8.0f, 8.0f)));
    }
}

}  // namespace Kovalt
