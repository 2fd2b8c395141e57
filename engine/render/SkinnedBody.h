#pragma once
// SkinnedBody: a body made of primitives attached to the bones of a rig
// (each a MeshRenderer on a bone's object or below it). BakeMesh copies the
// current pose into one mesh, for afterimage ghosts.
#include <vector>

#include "engine/core/Component.h"
#include "engine/render/Mesh.h"

namespace eng {

class MeshRenderer;

class SkinnedBody : public Component {
public:
    // The enabled renderers on active objects under this one (this object
    // included), in depth-first order; renderers on the "UI" layer (a bar or
    // label riding along) are not part of the body. Refreshed by every call.
    const std::vector<MeshRenderer*>& parts();

    // Writes the current pose into `out`: the vertices of every part in the
    // frame of this object's position and rotation (its scale is ignored, as
    // a ghost placed at this object's pose reproduces the body), with each
    // part's "_Color" as vertex colour. Reuses out's storage.
    void BakeMesh(Mesh& out);

private:
    std::vector<MeshRenderer*> parts_;
};

}  // namespace eng
