/*
 * Keeps one shared registry of the enabled markers, which OnEnable joins and OnDisable or the
 * destructor leaves through slot_.
 */
#include "game/Core/ThreatMarker.h"

#include "engine/render/RenderRegistry.h"

namespace Kovalt {

namespace {
// Built on first use, so it exists before any marker is added.
eng::detail::Registry<ThreatMarker>& Reg() {
    static eng::detail::Registry<ThreatMarker> r;
    return r;
}
}  // namespace

ThreatMarker::~ThreatMarker() { Reg().Remove(slot_); }
void ThreatMarker::OnEnable() { Reg().Add(this, slot_); }
void ThreatMarker::OnDisable() { Reg().Remove(slot_); }
const std::vector<ThreatMarker*>& ThreatMarker::All() { return Reg().items(); }

}  // namespace Kovalt
