#pragma once
// CrashCrate: a breakable crate of the scenery. Its first contact breaks it:
// the intact mesh and its solid collider go, the broken pieces fly apart and,
// by chance, one of the four items inside shows up.
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/Object.h"
#include "game/Core/Types.h"

namespace eng {
class AudioSource;
class BoxCollider;
class MeshRenderer;
}

namespace Kovalt {

class CrashCrate : public eng::Component {
public:
    std::vector<eng::Ref<eng::GameObject>> items;  // hidden until the crate breaks; one of them may show
    eng::Ref<eng::MeshRenderer> wholeCrate;         // the intact crate (its object is hidden on breaking)
    eng::Ref<eng::BoxCollider> boxCollider;         // the intact crate's solid collider
    eng::Ref<eng::GameObject> fracturedCrate;       // the broken pieces
    eng::Ref<eng::AudioSource> crashAudioClip;      // the breaking sound
    // The pieces fly apart this fast (units per second) when the crate breaks.
    float burstSpeed = 4.5f;

    // -2 while intact; after breaking the index of the revealed item, or -1 for none.
    int itemIndex() const { return itemIndex_; }
    // r = 0..99 to the revealed item: 0..39 none (-1), 40..59 item 0, 60..79
    // item 1, 80..89 item 2, 90..99 item 3.
    static int ItemIndexFor(int r);
    // One draw of the revealed item from the global random stream.
    static int GetRandomValue();

    void OnTriggerEnter(eng::Collider* other) override;

private:
    void Crash();
    void ThrowPieces();
    int itemIndex_ = -2;
};

}  // namespace Kovalt
