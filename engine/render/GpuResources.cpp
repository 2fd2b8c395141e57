/*
 * Forwards texture and buffer releases to one process-wide queue that it does not own, dropping
 * handles stamped with another context's id, since the same number can name a different object
 * there.
 */
#include "engine/render/GpuResources.h"

namespace eng::gpu {

namespace {
ReleaseQueue* g_queue = nullptr;
bool g_keepPixels = true;
}  // namespace

void SetReleaseQueue(ReleaseQueue* q) { g_queue = q; }
void SetKeepPixels(bool keep) { g_keepPixels = keep; }
bool KeepPixels() { return g_keepPixels; }

void ReleaseTexture(uint32_t context, uint32_t id) {
    // Id 0 is GL's "no texture" and is skipped here, while ReleaseBuffers passes zeros on to the
    // queue.
    if (g_queue && g_queue->context() == context && id) g_queue->Texture(id);
}

void ReleaseBuffers(uint32_t context, uint32_t vao, uint32_t vbo, uint32_t ibo) {
    if (g_queue && g_queue->context() == context) g_queue->Buffers(vao, vbo, ibo);
}

}  // namespace eng::gpu
