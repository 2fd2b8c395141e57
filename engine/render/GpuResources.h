#pragma once
// GPU handles of meshes, textures and font atlases are stamped with the id
// of the GL context that made them, and released through that context's
// queue while it lives. Without one (headless, or after the context is gone)
// releasing does nothing; a handle from an older context is re-made.
#include <cstdint>

namespace eng::gpu {

struct ReleaseQueue {
    virtual ~ReleaseQueue() = default;
    virtual uint32_t context() const = 0;
    virtual void Texture(uint32_t id) = 0;
    virtual void Buffers(uint32_t vao, uint32_t vbo, uint32_t ibo) = 0;
};

void SetReleaseQueue(ReleaseQueue* q);

// Whether the shared resources loaded on first use (the font's glyph atlas,
// the UI's sprite atlas) keep their pixels: a run without a GPU turns this
// off before they load and keeps only their sizes and metrics.
void SetKeepPixels(bool keep);
bool KeepPixels();
void ReleaseTexture(uint32_t context, uint32_t id);
void ReleaseBuffers(uint32_t context, uint32_t vao, uint32_t vbo, uint32_t ibo);

}  // namespace eng::gpu
