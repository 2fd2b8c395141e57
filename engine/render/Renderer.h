#pragma once
// Renderer: the engine system that draws the world at the end of each frame
// (World::Render hook), from Camera::Main():
//   1. the shadow map from the light (RenderSettings::shadows)
//   2. clear: black letterbox bars, then the 9:16 view to the sky or a colour
//   3. opaque renderers, lit by the DirectionalLight, shadowed, fogged
//   4. blob shadows on the shadow plane (when chosen instead of the map)
//   5. transparent renderers, back to front
//   6. billboards (particles)
//   7. the 2D layer (Canvas2D, ImmediateLabels)
//
// NullRenderer (headless) keeps the same API: cameras get their aspect and
// pixel rectangle, labels and the canvas run, nothing is drawn. Register
// either under Renderer: world.AddSystem<Renderer>(std::make_unique<NullRenderer>()).
#include <memory>
#include <string>
#include <vector>

#include "engine/core/MathUtil.h"
#include "engine/core/World.h"
#include "engine/render/Camera.h"
#include "engine/render/Canvas2D.h"

namespace eng {

class Window;
class MeshRenderer;

// A camera-facing quad, drawn for this frame only.
struct Billboard {
    Vec3 position{0};
    float size = 1;      // width and height in world units
    float rotation = 0;  // degrees about the view axis
    Color color{1};
    bool additive = false;
};

struct RenderStats {
    int drawCalls = 0;
    int triangles = 0;        // of the view's passes
    int shadowTriangles = 0;  // drawn into the shadow map
    int blobShadows = 0;
    int shadowCasters = 0;  // renderers drawn into the shadow map
    int billboards = 0;
};

class Renderer : public System {
public:
    // Draws into `window`'s GL context (which must be current).
    explicit Renderer(Window& window);
    ~Renderer() override;

    // Compiles the shaders; false with a message when GL is unusable.
    virtual bool Init(std::string* error);
    // The 2D layer and billboards collect one frame's draws; a frame that is
    // not drawn (it loaded a scene) drops them here.
    void EndFrame(World& world) override;
    void Render(World& world) override;
    // The next frame is not drawn: its 2D layer and billboards are dropped
    // (a frame run only to keep the game's steps up with the clock).
    void SkipNextDraw() { skipDraw_ = true; }

    Canvas2D& canvas() { return canvas_; }
    // The letterboxed 9:16 view of the last frame, in window pixels
    // (bottom-left origin).
    const PixelRect& view() const { return view_; }
    const RenderStats& stats() const { return stats_; }
    Color letterboxColor{0, 0, 0, 1};

    // Screen density of the window (96 headless).
    float dpi() const;

    // Queues a billboard for this frame (the particle pass uses this).
    void DrawBillboard(const Billboard& b);

    // The largest 9:16 rectangle centred in a w x h drawable.
    static PixelRect Letterbox(int width, int height);
    // The 3D scene is drawn at Display::Main().RenderScale() of the view: below
    // 1 into a smaller target that is scaled up, while the 2D layer keeps the
    // full size. The target the scene is drawn into at `scale` (clamped to 0.1..1) of `view`.
    static PixelRect SceneRect(const PixelRect& view, float scale);

    // The renderer of the running game, or null.
    static Renderer* Main();

protected:
    Renderer();  // for NullRenderer
    virtual void DrawFrame(World& world, Camera* camera);

    RenderStats stats_;
    std::vector<Billboard> billboards_;

private:
    struct Gl;
    struct FrameView;
    void Prepare(World& world);
    // The passes of DrawFrame, in order.
    void BindSceneTarget(const FrameView& f);
    void DrawScene(FrameView& f);
    void DrawShadowMap(FrameView& f);
    void DrawSky(const FrameView& f);
    void GatherRenderers(const FrameView& f);
    void UseMeshProgram(const FrameView& f);
    void DrawOpaque();
    void DrawBlobShadows(const FrameView& f);
    void DrawTransparent();
    void DrawBillboards(const FrameView& f);
    void DrawCanvas();
    void DrawItems(MeshRenderer* r, size_t first, size_t count);

    Window* window_ = nullptr;
    std::unique_ptr<Gl> gl_;
    Canvas2D canvas_;
    PixelRect view_;
    bool skipDraw_ = false;
    int windowHeight_ = 1920;
};

class NullRenderer : public Renderer {
public:
    NullRenderer() = default;
    bool Init(std::string*) override { return true; }

protected:
    void DrawFrame(World&, Camera*) override {}
};

// Adds the particle emitters' particles as billboards (defined with the
// particle system; does nothing without one).
void CollectParticles(World& world, Renderer& renderer);

}  // namespace eng
