/*
 * Draws one frame of a world with OpenGL ES 3: Prepare fits the view to the window and gathers
 * labels and particles, DrawFrame runs the passes, and Render then empties the queued canvas and
 * billboards. The passes run in a fixed order (shadow map, sky, opaque, blob shadows, transparent,
 * billboards, 2D layer) and later ones rely on GL state and lists left by earlier ones. Gl owns
 * the renderer's GL objects and the reused lists, while FrameView carries view, light and fog
 * between passes. Meshes, textures and fonts hold their own GL ids, tagged with a context number.
 */
#include "engine/render/Renderer.h"

#include <GLES3/gl3.h>

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/platform/Display.h"
#include "engine/platform/Window.h"
#include "engine/render/DirectionalLight.h"
#include "engine/render/Font.h"
#include "engine/render/GpuResources.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderSettings.h"
#include "engine/render/Shaders.h"
#include "engine/render/SkinnedBody.h"

namespace eng {

namespace {
// The renderer constructed last; its destructor clears this only if it still points to itself.
Renderer* g_main = nullptr;
// Each Gl takes the next number. A resource tagged with a different number holds ids from another
// context and is uploaded afresh.
uint32_t g_nextContext = 1;

// Returns 0 on failure with the shader already deleted, so the caller has nothing to free. The
// error pointer may be null.
GLuint Compile(GLenum type, const char* src, std::string* error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &src, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        if (error) *error = std::string("shader does not compile: ") + log;
        glDeleteShader(s);
        return 0;
    }
    return s;
}

// Returns 0 on failure and frees whatever was built up to that point. A vertex shader error stops
// before the fragment shader is compiled, so the first message is the one reported.
GLuint Link(const char* vs, const char* fs, std::string* error) {
    GLuint v = Compile(GL_VERTEX_SHADER, vs, error);
    if (!v) return 0;
    GLuint f = Compile(GL_FRAGMENT_SHADER, fs, error);
    if (!f) {
        glDeleteShader(v);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, v);
    glAttachShader(p, f);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here; GL frees them together with the program,
    // so no shader ids need keeping.
    glDeleteShader(v);
    glDeleteShader(f);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        if (error) *error = std::string("shaders do not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

// A blob shadow still to be placed. The radius holds the caster's half extents before
// DrawBlobShadows grows them.
struct BlobQuad {
    Vec3 center;
    Vec2 radius;  // x and z
    float bottom;  // lowest point of the caster
};

// Attribute locations 0, 1 and 2 of the billboard program; Init describes this layout with
// offsetof, so a new member also needs an attribute there.
struct BillboardVertex {
    Vec3 position;
    Vec2 uv;
    Color color;
};

// One drawn copy of a mesh: the instance attributes of the mesh programs.
struct MeshInstance {
    // A matrix attribute takes one location per column: the model uses 4 to 7 and the normal
    // matrix 8 to 10, which is why colour starts at 11.
    Mat4 model;
    glm::mat3 normal;
    Color color{1};
    Vec4 emission{0, 0, 0, 1};  // rgb, and the dither opacity
};
// Attribute locations of the instance data.
constexpr GLuint kInstanceModel = 4, kInstanceNormal = 8, kInstanceColor = 11, kInstanceEmission = 12;

// Whether two materials draw alike but for their colour, emission and
// opacity (which travel with each instance).
bool SameBatch(const Material* a, const Material* b) {
    // Also covers two renderers with no material at all, which both draw with DefaultMaterial.
    if (a == b) return true;
    if (!a || !b) return false;
    // These values are uniforms or bindings set once per draw by DrawItems, so one batch can hold
    // only one value of each. A new per-draw material property must be compared here too, or a
    // batch would draw with its first renderer's value.
    return a->shader() == b->shader() && a->renderQueue == b->renderQueue &&
           a->mainTexture().get() == b->mainTexture().get() &&
           a->GetColor(prop::FresnelColor) == b->GetColor(prop::FresnelColor) &&
           a->GetFloat(prop::Alpha) == b->GetFloat(prop::Alpha);
}
}  // namespace

// ---- GL state ------------------------------------------------------------------

struct Renderer::Gl : gpu::ReleaseQueue {
    uint32_t ctx = g_nextContext++;
    GLuint meshProg = 0, skyProg = 0, blobProg = 0, boardProg = 0, uiProg = 0, depthProg = 0;
    GLuint shadowFbo = 0, shadowTex = 0;
    // Side of the shadow map in texels; 0 until one is first made.
    int shadowSize = 0;
    // The smaller target the 3D scene is drawn into when the render scale is below 1.
    GLuint sceneFbo = 0, sceneColor = 0, sceneDepth = 0;
    int sceneW = 0, sceneH = 0;
    // Has no attributes enabled; the sky triangle is drawn with it because it reads no vertex
    // buffer.
    GLuint emptyVao = 0;
    GLuint quadVao = 0, quadVbo = 0;       // unit quad for blobs
    GLuint boardVao = 0, boardVbo = 0;     // billboards, rebuilt per frame
    GLuint uiVao = 0, uiVbo = 0;           // 2D layer, rebuilt per frame
    // Counted in vertices, not bytes. The buffers only grow, so a steady frame reuses its storage.
    size_t boardCapacity = 0, uiCapacity = 0;
    std::vector<BillboardVertex> boardVerts;

    // Init fills this by position, as it does the smaller uniform structs below, so the member
    // order must match the list of names there.
    struct MeshUniforms {
        GLint viewProj, mode, tex, rim, alpha, lightDir, lightColor, ambSky, ambGround, camPos, fogColor, fogParams,
            lightViewProj, shadowMap, shadow;
    } mu{};
    struct { GLint lightViewProj; } du{};
    // Instances of the shadow pass and of the scene, each uploaded once a frame.
    GLuint shadowInstanceVbo = 0, sceneInstanceVbo = 0;
    // Shared by the shadow pass and the scene: each clears it, fills it and uploads it to its own
    // buffer before the other may reuse it.
    std::vector<MeshInstance> instances;
    struct { GLint invViewProj, camPos, top, horizon, bottom; } su{};
    struct { GLint model, viewProj, camPos, fogParams, strength; } bu{};
    struct { GLint viewProj, camPos, fogColor, fogParams; } pu{};
    struct { GLint tex, mode; } uu{};

    // Per-frame lists, reused.
    struct DrawItem {
        MeshRenderer* r;
        // Distance along the camera's forward axis, used for sorting; casters leave it at 0.
        float depth;
    };
    std::vector<DrawItem> opaque, transparent, casters;
    std::vector<BlobQuad> blobs;
    // The joined bounds of each skinned body's parts, so that a body gets one blob instead of one
    // per part.
    std::vector<std::pair<SkinnedBody*, Bounds>> bodies;

    uint32_t context() const override { return ctx; }
    // Called through the ReleaseQueue interface to delete a texture id that belongs to this
    // context.
    void Texture(uint32_t id) override {
        GLuint t = id;
        glDeleteTextures(1, &t);
    }
    // GL ignores buffer id 0, so a resource that lacks one of the two buffers can pass 0 for it.
    void Buffers(uint32_t vao, uint32_t vbo, uint32_t ibo) override {
        GLuint a = vao, b[2] = {vbo, ibo};
        if (a) glDeleteVertexArrays(1, &a);
        glDeleteBuffers(2, b);
    }

    // Makes GL calls, so the context must still be current. The release queue is unhooked first,
    // so that nothing is handed to this object while it is being destroyed.
    ~Gl() override {
        gpu::SetReleaseQueue(nullptr);
        for (GLuint p : {meshProg, skyProg, blobProg, boardProg, uiProg, depthProg})
            if (p) glDeleteProgram(p);
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        DropSceneTarget();
        // Ids that were never made are 0, which GL skips, so this also cleans up after an Init
        // that stopped halfway.
        GLuint vaos[4] = {emptyVao, quadVao, boardVao, uiVao};
        glDeleteVertexArrays(4, vaos);
        GLuint vbos[5] = {quadVbo, boardVbo, uiVbo, shadowInstanceVbo, sceneInstanceVbo};
        glDeleteBuffers(5, vbos);
    }

    bool Init(std::string* error) {
        // Each link runs only if the one before it succeeded, so the error text keeps the first
        // failure and a non-zero depthProg means that all six programs exist.
        meshProg = Link(shaders::kMeshVS, shaders::kMeshFS, error);
        skyProg = meshProg ? Link(shaders::kSkyVS, shaders::kSkyFS, error) : 0;
        blobProg = skyProg ? Link(shaders::kBlobVS, shaders::kBlobFS, error) : 0;
        boardProg = blobProg ? Link(shaders::kBoardVS, shaders::kBoardFS, error) : 0;
        uiProg = boardProg ? Link(shaders::kUiVS, shaders::kUiFS, error) : 0;
        depthProg = uiProg ? Link(shaders::kDepthVS, shaders::kDepthFS, error) : 0;
        if (!depthProg) return false;
        auto U = [](GLuint p, const char* n) { return glGetUniformLocation(p, n); };
        mu = {U(meshProg, "uViewProj"),  U(meshProg, "uMode"),      U(meshProg, "uTex"),
              U(meshProg, "uRim"),       U(meshProg, "uAlpha"),     U(meshProg, "uLightDir"),
              U(meshProg, "uLightColor"), U(meshProg, "uAmbSky"),   U(meshProg, "uAmbGround"),
              U(meshProg, "uCamPos"),    U(meshProg, "uFogColor"),  U(meshProg, "uFogParams"),
              U(meshProg, "uLightViewProj"), U(meshProg, "uShadowMap"), U(meshProg, "uShadow")};
        du = {U(depthProg, "uLightViewProj")};
        glGenBuffers(1, &shadowInstanceVbo);
        glGenBuffers(1, &sceneInstanceVbo);
        instances.reserve(1024);
        su = {U(skyProg, "uInvViewProj"), U(skyProg, "uCamPos"), U(skyProg, "uTop"), U(skyProg, "uHorizon"),
              U(skyProg, "uBottom")};
        bu = {U(blobProg, "uModel"), U(blobProg, "uViewProj"), U(blobProg, "uCamPos"), U(blobProg, "uFogParams"),
              U(blobProg, "uStrength")};
        pu = {U(boardProg, "uViewProj"), U(boardProg, "uCamPos"), U(boardProg, "uFogColor"),
              U(boardProg, "uFogParams")};
        uu = {U(uiProg, "uTex"), U(uiProg, "uMode")};

        glGenVertexArrays(1, &emptyVao);
        // Unit quad in the xz plane, corners at +-1, for blob shadows.
        const float quad[] = {-1, 0, -1, 1, 0, -1, 1, 0, 1, -1, 0, -1, 1, 0, 1, -1, 0, 1};
        glGenVertexArrays(1, &quadVao);
        glGenBuffers(1, &quadVbo);
        glBindVertexArray(quadVao);
        glBindBuffer(GL_ARRAY_BUFFER, quadVbo);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        // The attribute pointer records the buffer bound now, so drawing blobs later needs only
        // quadVao bound.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 3 * sizeof(float), nullptr);

        glGenVertexArrays(1, &boardVao);
        glGenBuffers(1, &boardVbo);
        glBindVertexArray(boardVao);
        glBindBuffer(GL_ARRAY_BUFFER, boardVbo);
        glEnableVertexAttribArray(0);
        // The pointers refer to the buffer object and not to its storage, so they stay valid when
        // DrawBillboards reallocates it.
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), (void*)offsetof(BillboardVertex, position));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), (void*)offsetof(BillboardVertex, uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(BillboardVertex), (void*)offsetof(BillboardVertex, color));

        glGenVertexArrays(1, &uiVao);
        glGenBuffers(1, &uiVbo);
        glBindVertexArray(uiVao);
        glBindBuffer(GL_ARRAY_BUFFER, uiVbo);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), (void*)offsetof(Vertex2D, position));
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), (void*)offsetof(Vertex2D, uv));
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex2D), (void*)offsetof(Vertex2D, color));
        glBindVertexArray(0);

        opaque.reserve(1024);
        casters.reserve(1024);
        transparent.reserve(256);
        blobs.reserve(256);
        bodies.reserve(32);
        boardVerts.reserve(6 * 1024);
        // Hooked up last, once the programs and buffers exist.
        gpu::SetReleaseQueue(this);
        // Any GL error recorded since the last check fails the setup, including one raised before
        // Init was called.
        return glGetError() == GL_NO_ERROR;
    }

    // The shadow map's depth texture and framebuffer, (re)made for `size`.
    bool EnsureShadowMap(int size) {
        // The size alone is not enough: it is stored before the framebuffer is checked, and a
        // failed attempt leaves shadowFbo at 0.
        if (shadowFbo && shadowSize == size) return true;
        if (shadowFbo) glDeleteFramebuffers(1, &shadowFbo);
        if (shadowTex) glDeleteTextures(1, &shadowTex);
        shadowSize = size;
        glGenTextures(1, &shadowTex);
        glBindTexture(GL_TEXTURE_2D, shadowTex);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_INT,
                     nullptr);
        // With the compare mode below, linear filtering blends the results of neighbouring depth
        // tests, which softens shadow edges by about a texel.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // Makes a lookup return the outcome of comparing a reference depth with the stored one
        // instead of the depth itself. LEQUAL counts a point at the stored depth as lit.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &shadowFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex, 0);
        // The framebuffer has no colour attachment, so colour output and reads are switched off.
        GLenum none = GL_NONE;
        glDrawBuffers(1, &none);
        glReadBuffer(GL_NONE);
        bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        // Leaves the window's framebuffer bound, so the caller has to bind its own target again
        // before drawing.
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            Log::Warning("shadow map unavailable; falling back to no shadows");
            glDeleteFramebuffers(1, &shadowFbo);
            shadowFbo = 0;
        }
        return ok;
    }

    // Resets every id and size to 0, so it can be called repeatedly and makes EnsureSceneTarget
    // build anew.
    void DropSceneTarget() {
        if (sceneFbo) glDeleteFramebuffers(1, &sceneFbo);
        GLuint rbs[2] = {sceneColor, sceneDepth};
        if (sceneColor || sceneDepth) glDeleteRenderbuffers(2, rbs);
        sceneFbo = sceneColor = sceneDepth = 0;
        sceneW = sceneH = 0;
    }

    // The scene target (colour and depth renderbuffers), (re)made for w x h.
    bool EnsureSceneTarget(int w, int h) {
        // Any change of size, such as a resized window or a new render scale, rebuilds both
        // renderbuffers.
        if (sceneFbo && sceneW == w && sceneH == h) return true;
        DropSceneTarget();
        glGenRenderbuffers(1, &sceneColor);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneColor);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glGenRenderbuffers(1, &sceneDepth);
        glBindRenderbuffer(GL_RENDERBUFFER, sceneDepth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, w, h);
        glGenFramebuffers(1, &sceneFbo);
        glBindFramebuffer(GL_FRAMEBUFFER, sceneFbo);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, sceneColor);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, sceneDepth);
        const bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        if (!ok) {
            Log::Warning("scaled scene target unavailable; drawing at full size");
            // With the ids back at 0, the false result makes DrawFrame draw straight into the
            // window for this frame.
            DropSceneTarget();
            return false;
        }
        sceneW = w;
        sceneH = h;
        return true;
    }

    // Makes sure the mesh's buffers hold its current geometry.
    void Upload(const Mesh& m) {
        // The ids belong to another context, where the same numbers may mean other objects, so
        // they are forgotten here and not deleted.
        if (m.gpuContext != ctx) {
            m.gpuVao = m.gpuVbo = m.gpuIbo = 0;
            m.gpuVertexCapacity = m.gpuIndexCapacity = 0;
            m.gpuVersion = 0;
            m.gpuContext = ctx;
        }
        // Unchanged geometry costs only this test. Whoever edits vertices or indices must change
        // the mesh's version, or the old geometry keeps being drawn.
        if (m.gpuVao && m.gpuVersion == m.version()) return;
        if (!m.gpuVao) {
            glGenVertexArrays(1, &m.gpuVao);
            glGenBuffers(1, &m.gpuVbo);
            glGenBuffers(1, &m.gpuIbo);
            // The vertex array must be bound before the index buffer, because that binding is
            // stored in it.
            glBindVertexArray(m.gpuVao);
            glBindBuffer(GL_ARRAY_BUFFER, m.gpuVbo);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.gpuIbo);
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, position));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, normal));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, uv));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(Vertex), (void*)offsetof(Vertex, color));
            // The instance attributes step once per instance; DrawInstances
            // points them at a batch before each draw.
            for (GLuint a = 0; a < 4; ++a) {
                // One location per matrix column. The divisor is vertex array state, so setting it
                // once per mesh is enough.
                glEnableVertexAttribArray(kInstanceModel + a);
                glVertexAttribDivisor(kInstanceModel + a, 1);
            }
            for (GLuint a = 0; a < 3; ++a) {
                glEnableVertexAttribArray(kInstanceNormal + a);
                glVertexAttribDivisor(kInstanceNormal + a, 1);
            }
            for (GLuint a : {kInstanceColor, kInstanceEmission}) {
                glEnableVertexAttribArray(a);
                glVertexAttribDivisor(a, 1);
            }
        } else {
            glBindVertexArray(m.gpuVao);
            // Binding the vertex array brings back the index buffer but not GL_ARRAY_BUFFER, which
            // would otherwise still be some other buffer, such as the instance buffer of the last
            // draw.
            glBindBuffer(GL_ARRAY_BUFFER, m.gpuVbo);
        }
        const bool dynamic = m.gpuVersion != 0;  // changed after its first upload: a baked mesh
        if (m.vertices.size() > m.gpuVertexCapacity) {
            // A quarter of spare room lets a mesh that grows a little avoid reallocation: 1000
            // vertices reserve 1250. A mesh that shrinks keeps its storage.
            m.gpuVertexCapacity = m.vertices.size() + m.vertices.size() / 4;
            glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(m.gpuVertexCapacity * sizeof(Vertex)), nullptr,
                         dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        }
        if (!m.vertices.empty())
            glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(m.vertices.size() * sizeof(Vertex)), m.vertices.data());
        if (m.indices.size() > m.gpuIndexCapacity) {
            m.gpuIndexCapacity = m.indices.size() + m.indices.size() / 4;
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(m.gpuIndexCapacity * sizeof(uint32_t)), nullptr,
                         dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
        }
        if (!m.indices.empty())
            glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, 0, GLsizeiptr(m.indices.size() * sizeof(uint32_t)),
                            m.indices.data());
        m.gpuVersion = m.version();
    }

    // Hands this frame's instances to `vbo` (the old storage is let go, so
    // no draw still reading it waits).
    void UploadInstances(GLuint vbo) {
        // The whole instance list goes up at once, before the pass starts drawing, and each batch
        // then reads its own stretch of it.
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(MeshInstance)), instances.data(),
                     GL_STREAM_DRAW);
    }

    // Draws `count` copies of `m` (uploaded) from instance `first` of `vbo`.
    void DrawInstances(const Mesh& m, GLuint vbo, size_t first, size_t count) {
        // The vertex array is shared by both passes, so the instance attributes are pointed at the
        // right buffer before every draw.
        glBindVertexArray(m.gpuVao);
        glBindBuffer(GL_ARRAY_BUFFER, vbo);
        const GLsizei stride = sizeof(MeshInstance);
        // The draw call has no parameter for a first instance, so the attribute pointers start at
        // it instead: a batch from instance 10 begins 10 strides into the buffer.
        const size_t base = first * sizeof(MeshInstance);
        for (GLuint a = 0; a < 4; ++a)
            glVertexAttribPointer(kInstanceModel + a, 4, GL_FLOAT, GL_FALSE, stride,
                                  (void*)(base + offsetof(MeshInstance, model) + a * sizeof(Vec4)));
        for (GLuint a = 0; a < 3; ++a)
            glVertexAttribPointer(kInstanceNormal + a, 3, GL_FLOAT, GL_FALSE, stride,
                                  (void*)(base + offsetof(MeshInstance, normal) + a * sizeof(glm::vec3)));
        glVertexAttribPointer(kInstanceColor, 4, GL_FLOAT, GL_FALSE, stride,
                              (void*)(base + offsetof(MeshInstance, color)));
        glVertexAttribPointer(kInstanceEmission, 4, GL_FLOAT, GL_FALSE, stride,
                              (void*)(base + offsetof(MeshInstance, emission)));
        // The index count comes from the mesh's current list, so Upload must have run since its
        // last change.
        glDrawElementsInstanced(GL_TRIANGLES, GLsizei(m.indices.size()), GL_UNSIGNED_INT, nullptr, GLsizei(count));
    }

    // Returns the id for the current pixels, uploading them when the version has moved. The
    // texture is bound only when an upload happens, so callers bind the returned id themselves.
    GLuint TextureId(const eng::Texture& t) {
        if (t.gpuContext != ctx) {
            t.gpuId = 0;
            t.gpuContext = ctx;
        }
        if (t.gpuId && t.gpuVersion == t.version()) return t.gpuId;
        if (!t.gpuId) glGenTextures(1, &t.gpuId);
        glBindTexture(GL_TEXTURE_2D, t.gpuId);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, t.width(), t.height(), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     t.pixels().data());
        // The minifying filter reads the mipmaps, so they are rebuilt with each upload.
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        // The filter choice is read only during an upload; changing it alone, without a new
        // version, has no effect on a texture already uploaded.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, t.filterLinear ? GL_LINEAR : GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
        t.gpuVersion = t.version();
        return t.gpuId;
    }

    // Unlike TextureId this checks no version: the atlas goes up once per context, so later
    // changes to it would not reach the GPU.
    GLuint FontId(const Font& f) {
        if (f.gpuContext == ctx && f.gpuId) return f.gpuId;
        f.gpuContext = ctx;
        glGenTextures(1, &f.gpuId);
        glBindTexture(GL_TEXTURE_2D, f.gpuId);
        // The atlas has one byte per pixel. With GL's default alignment of 4, a 510 pixel wide row
        // would be read as 512 bytes and the glyphs would come out slanted.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, f.atlasWidth(), f.atlasHeight(), 0, GL_RED, GL_UNSIGNED_BYTE,
                     f.atlas().data());
        glGenerateMipmap(GL_TEXTURE_2D);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        // Clamped so that glyphs at the edge of the atlas do not pick up texels from the opposite
        // side.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        return f.gpuId;
    }
};

// ---- Renderer --------------------------------------------------------------------

Renderer::Renderer() {
    // Constructing a renderer makes it and its canvas the main ones, replacing any made before.
    g_main = this;
    Canvas2D::SetMain(&canvas_);
    billboards_.reserve(4096);
}

// The window is only pointed to, so it must outlive the renderer.
Renderer::Renderer(Window& window) : Renderer() { window_ = &window; }

Renderer::~Renderer() {
    // Released explicitly before the rest is torn down; this needs the GL context to be alive.
    gl_.reset();
    if (g_main == this) g_main = nullptr;
    // Another renderer may have installed its own canvas since, and that one must stay.
    if (Canvas2D::Main() == &canvas_) Canvas2D::SetMain(nullptr);
}

Renderer* Renderer::Main() { return g_main; }

// Needs an open window with its GL context current. Until this succeeds gl_ is null and DrawFrame
// returns at once, while Prepare still works.
bool Renderer::Init(std::string* error) {
    if (!window_ || !window_->IsOpen()) {
        if (error) *error = "the renderer needs an open window";
        return false;
    }
    auto gl = std::make_unique<Gl>();
    if (!gl->Init(error)) {
        // Covers failures that carry no message, such as a GL error found at the end of the setup.
        if (error && error->empty()) *error = "OpenGL ES setup failed";
        return false;
    }
    gl_ = std::move(gl);
    return true;
}

PixelRect Renderer::SceneRect(const PixelRect& view, float scale) {
    scale = std::clamp(scale, 0.1f, 1.0f);
    return PixelRect{0, 0, std::max(1.0f, std::floor(view.width * scale)), std::max(1.0f, std::floor(view.height * scale))};
}

// The largest centred rectangle with the canvas's reference aspect. At 9:16, for example, a 1920 x
// 1080 window is too wide, so the height stays 1080, the width becomes 607.5 rounded to 608, and x
// is (1920 - 608) / 2 = 656.
PixelRect Renderer::Letterbox(int w, int h) {
    constexpr float aspect = Canvas2D::kReferenceWidth / Canvas2D::kReferenceHeight;
    // A window without area gives an empty view, and the division below is avoided.
    if (w <= 0 || h <= 0) return PixelRect{0, 0, 0, 0};
    float vw = float(w), vh = float(h);
    if (vw / vh > aspect) vw = std::round(vh * aspect);
    else vh = std::round(vw / aspect);
    return PixelRect{std::floor((float(w) - vw) * 0.5f), std::floor((float(h) - vh) * 0.5f), vw, vh};
}

// Queued until the next Render, which draws and then drops it; a lasting effect must be queued
// again each frame.
void Renderer::DrawBillboard(const Billboard& b) { billboards_.push_back(b); }

float Renderer::dpi() const { return window_ && window_->IsOpen() ? window_->DisplayDpi() : 96.0f; }

// Makes no GL calls itself and works without a window, in which case the view has the canvas's
// reference size.
void Renderer::Prepare(World& world) {
    int w = int(Canvas2D::kReferenceWidth), h = int(Canvas2D::kReferenceHeight);
    if (window_ && window_->IsOpen()) {
        w = window_->width();
        h = window_->height();
    }
    windowHeight_ = h;
    view_ = Letterbox(w, h);
    canvas_.SetView(view_, float(h));
    // Cameras of other worlds are updated as well, since there is one view for all. An empty view
    // falls back to 9:16, so that the projection never gets a zero aspect.
    for (Camera* c : Camera::All()) {
        c->aspect = view_.height > 0 ? view_.width / view_.height : 9.0f / 16.0f;
        c->pixelRect = view_;
    }
    // Labels go through the same canvas as other 2D drawing, and so land after whatever was queued
    // on it earlier in the frame.
    for (ImmediateLabel* l : ImmediateLabel::All())
        if (&l->gameObject()->world() == &world && !l->text.empty())
            canvas_.DrawText(l->text, l->Anchor(), l->fontSize, l->color, l->alignment);
    CollectParticles(world, *this);
}

void Renderer::EndFrame(World& world) {
    // In a frame that loaded a scene, what was queued so far is dropped, so that it does not
    // appear over the new scene.
    if (!world.sceneLoadedThisFrame()) return;
    canvas_.Clear();
    billboards_.clear();
}

void Renderer::Render(World& world) {
    // Skips a single frame and resets itself. The queues are emptied all the same, or their
    // contents would be drawn on top of the next frame's.
    if (skipDraw_) {
        skipDraw_ = false;
        canvas_.Clear();
        billboards_.clear();
        return;
    }
    // Counted anew for each drawn frame; a skipped frame leaves the previous numbers standing.
    stats_ = {};
    Prepare(world);
    Camera* cam = Camera::Main();
    // A main camera that looks into another world counts as none, which gives a black view under
    // the 2D layer.
    if (cam && &cam->gameObject()->world() != &world) cam = nullptr;
    DrawFrame(world, cam);
    canvas_.Clear();
    billboards_.clear();
}

// ---- the frame's passes ------------------------------------------------------------

// What the passes of one frame read: the view, the light and the fog.
struct Renderer::FrameView {
    World& world;
    // Null when there is nothing to look through; DrawScene and its passes run only when it is
    // set.
    Camera* cam;
    const RenderSettings& rs;
    PixelRect scene;      // where the 3D scene is drawn
    bool scaled = false;  // into the smaller scene target
    Color fogColor{0};
    Vec4 fogParams{0};
    Mat4 viewProj{1};
    Vec3 camPos{0}, camFwd{0, 0, 1};
    // Used as they stand when the world has no directional light. The black light colour also
    // keeps the shadow map off.
    Vec3 lightDir{0.3f, -1, 0.4f}, lightColor{0}, ambSky{0.6f}, ambGround{0.4f};
    Mat4 lightViewProj{1};
    bool shadowMap = false;  // the shadow pass drew the map this frame
};

namespace {
// For renderers with no material; made on first use and never changed.
const Material& DefaultMaterial() {
    static const Material m;
    return m;
}
}  // namespace

void Renderer::DrawFrame(World& world, Camera* cam) {
    if (!gl_) return;
    Gl& g = *gl_;
    // The first four members are set by position; the others keep their defaults until DrawScene
    // fills them.
    FrameView f{world, cam, RenderSettings::Current(), SceneRect(view_, Display::Main().RenderScale())};

    // Letterbox bars, then the view.
    glDisable(GL_SCISSOR_TEST);
    // window_ can be used without a check here, because gl_ is set only by an Init that found an
    // open window.
    glViewport(0, 0, window_->width(), window_->height());
    glClearColor(letterboxColor.r, letterboxColor.g, letterboxColor.b, 1);
    glClearDepthf(1);
    // A clear obeys the depth mask, and the 2D layer of the previous frame may have left it off;
    // the old depth would then survive.
    glDepthMask(GL_TRUE);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Below a render scale of 1 the 3D scene goes into a smaller target that
    // is scaled up into the view before the 2D layer, which stays sharp.
    f.scaled = cam && (f.scene.width < view_.width || f.scene.height < view_.height) &&
               g.EnsureSceneTarget(int(f.scene.width), int(f.scene.height));
    BindSceneTarget(f);
    // The clear above reached only the window. The smaller target has its own colour and depth,
    // which still hold the previous frame.
    if (f.scaled) glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    if (cam) {
        DrawScene(f);
    } else {  // nothing to look through: an empty view under the 2D layer
        // The scissor set by BindSceneTarget keeps this inside the view, so the letterbox bars
        // keep their colour.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    if (f.scaled) {  // scale the scene up into the view
        glBindFramebuffer(GL_READ_FRAMEBUFFER, g.sceneFbo);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        // A blit is cut by the scissor, which still covers the small scene at the origin; it has
        // to be moved to the view first.
        glScissor(GLint(view_.x), GLint(view_.y), GLsizei(view_.width), GLsizei(view_.height));
        glBlitFramebuffer(0, 0, GLint(f.scene.width), GLint(f.scene.height), GLint(view_.x), GLint(view_.y),
                          GLint(view_.x + view_.width), GLint(view_.y + view_.height), GL_COLOR_BUFFER_BIT, GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The 2D layer is drawn next at the window's full resolution, so the viewport has to leave
        // the scaled size.
        glViewport(GLint(view_.x), GLint(view_.y), GLsizei(view_.width), GLsizei(view_.height));
    }
    DrawCanvas();
    glBindVertexArray(0);
    glDisable(GL_SCISSOR_TEST);
}

// Sets framebuffer, viewport and scissor together. It runs at the start of the frame and again
// after the shadow pass, which changes all three.
void Renderer::BindSceneTarget(const FrameView& f) {
    if (f.scaled) {
        glBindFramebuffer(GL_FRAMEBUFFER, gl_->sceneFbo);
        glViewport(0, 0, GLsizei(f.scene.width), GLsizei(f.scene.height));
        glScissor(0, 0, GLsizei(f.scene.width), GLsizei(f.scene.height));
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glViewport(GLint(view_.x), GLint(view_.y), GLsizei(view_.width), GLsizei(view_.height));
        glScissor(GLint(view_.x), GLint(view_.y), GLsizei(view_.width), GLsizei(view_.height));
    }
    // Keeps clears and draws inside the view; without it the sky's clear would paint over the
    // letterbox bars.
    glEnable(GL_SCISSOR_TEST);
}

// The 3D scene through `f.cam`, pass by pass.
void Renderer::DrawScene(FrameView& f) {
    const RenderSettings& rs = f.rs;
    f.fogColor = rs.fogColor;
    // Packed as start, end, density and mode, where the mode is 0 for no fog, 1 for linear and 2
    // for exponential squared. The end is kept at least 0.001 past the start, so the linear range
    // never has zero length.
    f.fogParams = Vec4(rs.fogStartDistance, std::max(rs.fogEndDistance, rs.fogStartDistance + 0.001f), rs.fogDensity,
                       rs.fog ? (rs.fogMode == FogMode::Linear ? 1.0f : 2.0f) : 0.0f);
    f.viewProj = f.cam->projectionMatrix() * f.cam->viewMatrix();
    f.camPos = f.cam->transform().position();
    f.camFwd = f.cam->transform().forward();
    // A main light that belongs to another world is ignored, and the defaults of FrameView stay.
    if (DirectionalLight* l = DirectionalLight::Main(); l && &l->gameObject()->world() == &f.world) {
        f.lightDir = l->direction();
        f.lightColor = Vec3(l->color) * l->intensity;
        f.ambSky = Vec3(l->ambientSky);
        f.ambGround = Vec3(l->ambientGround);
    }
    // Done after the choice, because the default direction is not of unit length either.
    f.lightDir = math::Normalized(f.lightDir);

    // Tested from cheap to costly: the map is made only when the settings ask for it and the light
    // is not black. Its size is held to 256 to 4096 texels.
    f.shadowMap = rs.shadows == ShadowMode::ShadowMap && glm::length(f.lightColor) > 0 &&
                  gl_->EnsureShadowMap(std::clamp(rs.shadowMapSize, 256, 4096));
    if (f.shadowMap) {
        DrawShadowMap(f);
        // The shadow pass left its own framebuffer and viewport bound, with the scissor off.
        BindSceneTarget(f);
    }
    DrawSky(f);
    // Must come after DrawShadowMap, since both fill the same instance list, and before the passes
    // below, which read its lists.
    GatherRenderers(f);
    UseMeshProgram(f);
    // Opaque surfaces come first because they write the depth that the blobs, the transparent
    // parts and the billboards are tested against.
    DrawOpaque();
    DrawBlobShadows(f);
    DrawTransparent();
    DrawBillboards(f);
}

// The shadow pass: every caster's depth from the light, one draw per mesh.
void Renderer::DrawShadowMap(FrameView& f) {
    Gl& g = *gl_;
    const RenderSettings& rs = f.rs;
    // Centre on the ground the camera looks at, snapped to whole texels so
    // the shadows do not shimmer as the camera moves.
    const float plane = rs.shadowPlaneHeight;
    // Distance along the view to the shadow plane. A camera 10 above it with forward.y of -0.5
    // meets it after 20 units. A view that is level, rising or nearly level has no useful crossing
    // and takes shadowDistance instead.
    const float t = f.camFwd.y < -0.05f ? (plane - f.camPos.y) / f.camFwd.y : rs.shadowDistance;
    // The clamp limits how far out the map may move: with a shadowDistance of 22, a crossing 200
    // units away is cut to 44.
    const Vec3 focus = f.camPos + f.camFwd * std::clamp(t, 0.0f, rs.shadowDistance * 2);
    const float radius = rs.shadowDistance, depthRange = radius * 6;
    // The up vector must not be parallel to the light, or the view matrix would be degenerate, so
    // a nearly vertical light uses the z axis.
    const Vec3 up = std::abs(f.lightDir.y) > 0.99f ? Vec3(0, 0, 1) : Vec3(0, 1, 0);
    // Looks from the world origin and not from the focus, so the texel grid is fixed in the world
    // for a given light direction. The snapping below depends on that.
    const Mat4 lv = glm::lookAtLH(Vec3(0), f.lightDir, up);
    Vec3 c = Vec3(lv * Vec4(focus, 1));
    const float texel = 2 * radius / float(g.shadowSize);
    // Moves the centre in whole texels. With 44 units over 1024 texels a texel is about 0.043, so
    // a centre at 10 snaps to 232 texels, or 9.969.
    c.x = std::floor(c.x / texel) * texel;
    c.y = std::floor(c.y / texel) * texel;
    const Mat4 proj =
        glm::orthoLH_NO(c.x - radius, c.x + radius, c.y - radius, c.y + radius, c.z - depthRange, c.z + depthRange);
    f.lightViewProj = proj * lv;

    glBindFramebuffer(GL_FRAMEBUFFER, g.shadowFbo);
    // The scissor still holds the scene's rectangle and would cut off part of the map.
    glDisable(GL_SCISSOR_TEST);
    glViewport(0, 0, g.shadowSize, g.shadowSize);
    glDepthMask(GL_TRUE);
    glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDisable(GL_BLEND);
    // Back faces into the map: lit faces do not shadow themselves, and a
    // one-sided floor does not cast at all.
    glEnable(GL_CULL_FACE);
    glCullFace(GL_FRONT);
    glUseProgram(g.depthProg);
    glUniformMatrix4fv(g.du.lightViewProj, 1, GL_FALSE, &f.lightViewProj[0][0]);
    g.casters.clear();
    for (MeshRenderer* r : MeshRenderer::All()) {
        // Nothing is culled against the light's square here; GL clips what falls outside.
        if (!r->castShadows || &r->gameObject()->world() != &f.world || !r->mesh() || r->mesh()->indices.empty())
            continue;
        const Material* m = r->sharedMaterial().get();
        // Transparent and Fresnel surfaces cast nothing. A renderer without a material counts as
        // opaque and does cast.
        if (m && (m->renderQueue == RenderQueue::Transparent || m->shader() == ShaderKind::Fresnel)) continue;
        g.casters.push_back({r, 0});
    }
    // Brings renderers of one mesh next to each other; the order between different meshes does not
    // matter.
    std::sort(g.casters.begin(), g.casters.end(),
              [](const Gl::DrawItem& a, const Gl::DrawItem& b) { return a.r->mesh() < b.r->mesh(); });
    g.instances.clear();
    // Filled after the sort, so that position i in the casters is also instance i in the buffer.
    // Only the transform counts for depth, so the other fields stay empty.
    for (const Gl::DrawItem& it : g.casters) g.instances.push_back({it.r->transform().localToWorldMatrix(), {}, {}, {}});
    g.UploadInstances(g.shadowInstanceVbo);
    // Materials are not compared, as depth does not depend on them. The meshes A, A, B give two
    // draws: two instances from 0, then one from 2.
    for (size_t i = 0; i < g.casters.size();) {
        const Mesh* mesh = g.casters[i].r->mesh().get();
        size_t n = 1;
        while (i + n < g.casters.size() && g.casters[i + n].r->mesh().get() == mesh) ++n;
        g.Upload(*mesh);
        g.DrawInstances(*mesh, g.shadowInstanceVbo, i, n);
        ++stats_.drawCalls;
        stats_.shadowCasters += int(n);
        stats_.shadowTriangles += int(mesh->indices.size() / 3 * n);
        i += n;
    }
    // Front-face culling is for the map alone; the passes that follow expect back faces to be
    // dropped.
    glCullFace(GL_BACK);
}

// Clears the view to the sky (a gradient) or a colour.
void Renderer::DrawSky(const FrameView& f) {
    Gl& g = *gl_;
    // A camera set to the skybox without a sky material falls through to a plain clear in the fog
    // colour.
    const bool sky = f.cam->clearFlags == CameraClear::Skybox && f.rs.skybox;
    const Color clear = f.cam->clearFlags == CameraClear::SolidColor ? f.cam->backgroundColor : f.fogColor;
    glClearColor(clear.r, clear.g, clear.b, 1);
    // Colour only, as DrawFrame has already cleared this target's depth.
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_BLEND);
    if (!sky) return;
    // The sky neither tests nor writes depth, so everything drawn later covers it. DrawOpaque
    // switches both back on.
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glUseProgram(g.skyProg);
    // Takes points on the screen back into the world, from which the gradient's view direction can
    // be found.
    const Mat4 inv = glm::inverse(f.viewProj);
    glUniformMatrix4fv(g.su.invViewProj, 1, GL_FALSE, &inv[0][0]);
    glUniform3fv(g.su.camPos, 1, &f.camPos[0]);
    const Color top = f.rs.skybox->GetColor(prop::TopColor), hor = f.rs.skybox->GetColor(prop::HorizonColor),
                bot = f.rs.skybox->GetColor(prop::BottomColor);
    glUniform4fv(g.su.top, 1, &top[0]);
    glUniform4fv(g.su.horizon, 1, &hor[0]);
    glUniform4fv(g.su.bottom, 1, &bot[0]);
    glBindVertexArray(g.emptyVao);
    // Three vertices without any vertex data; the shader has only the vertex index to place them
    // by.
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats_.drawCalls;
}

// Sorts the renderers into opaque and transparent lists, gathers the blob
// shadows (one per skinned body, from the spread of its parts) and uploads
// every scene instance: opaque runs first, then the transparent ones.
void Renderer::GatherRenderers(const FrameView& f) {
    Gl& g = *gl_;
    const RenderSettings& rs = f.rs;
    // Clearing keeps the capacity, so a frame no larger than earlier ones allocates nothing in
    // these lists.
    g.opaque.clear();
    g.transparent.clear();
    g.blobs.clear();
    g.bodies.clear();
    for (MeshRenderer* r : MeshRenderer::All()) {
        if (&r->gameObject()->world() != &f.world || !r->mesh() || r->mesh()->indices.empty()) continue;
        const Material* m = r->sharedMaterial().get();
        const bool transparent = m && m->renderQueue == RenderQueue::Transparent;
        // Measured along the view axis, not as a straight distance, and negative behind the
        // camera. Nothing is culled by it; it serves only for sorting.
        const float depth = glm::dot(r->transform().position() - f.camPos, f.camFwd);
        (transparent ? g.transparent : g.opaque).push_back({r, depth});
        // Blobs are gathered only in Blob mode, which leaves the list empty and DrawBlobShadows
        // idle in the other modes. The built-in plane casts none.
        if (transparent || !r->castShadows || rs.shadows != ShadowMode::Blob ||
            r->mesh() == Mesh::Primitive(PrimitiveType::Plane))
            continue;
        const Bounds b = r->worldBounds();
        if (SkinnedBody* body = r->GetComponentInParent<SkinnedBody>()) {
            // A linear search is enough for a short list of bodies, and it keeps them in the order
            // they were first met.
            auto it = std::find_if(g.bodies.begin(), g.bodies.end(), [&](const auto& e) { return e.first == body; });
            if (it == g.bodies.end()) g.bodies.emplace_back(body, b);
            else it->second = Bounds{glm::min(it->second.min, b.min), glm::max(it->second.max, b.max)};
        } else {
            g.blobs.push_back({b.center(), Vec2(b.extents().x, b.extents().z), b.min.y});
        }
    }
    for (auto& [body, b] : g.bodies) {
        // A body's footprint: its parts' spread, narrowed a little (arms swing wide).
        const Vec3 e = b.extents();
        // Half of the narrow extent plus 0.35 of the wide one, and never under 0.25. Extents of
        // 0.8 and 0.3 give 0.15 + 0.28 = 0.43, well inside the arms' reach of 0.8.
        const float rad = std::max(0.25f, std::min(e.x, e.z) * 0.5f + std::max(e.x, e.z) * 0.35f);
        g.blobs.push_back({b.center(), Vec2(rad), b.min.y});
    }
    // Runs of one mesh drawn alike (SameBatch) become one draw: sorted by
    // mesh, then by what a batch must share, then front to back.
    std::sort(g.opaque.begin(), g.opaque.end(), [](const Gl::DrawItem& a, const Gl::DrawItem& b) {
        if (a.r->mesh() != b.r->mesh()) return a.r->mesh() < b.r->mesh();
        const Material* ma = a.r->sharedMaterial().get();
        const Material* mb = b.r->sharedMaterial().get();
        // No material sorts as -1, ahead of every shader, so such renderers stay together and can
        // share a draw.
        const int sa = ma ? int(ma->shader()) : -1, sb = mb ? int(mb->shader()) : -1;
        if (sa != sb) return sa < sb;
        const Texture* ta = ma ? ma->mainTexture().get() : nullptr;
        const Texture* tb = mb ? mb->mainTexture().get() : nullptr;
        if (ta != tb) return ta < tb;
        // Near surfaces first, so the depth test can reject hidden pixels behind them. It is the
        // last key, so it orders only within equal mesh, shader and texture.
        return a.depth < b.depth;
    });
    g.instances.clear();
    // Runs after the opaque sort, because DrawOpaque uses a renderer's position in that list as
    // its instance index.
    for (const auto* list : {&g.opaque, &g.transparent})
        for (const Gl::DrawItem& it : *list) {
            const Mat4& model = it.r->transform().localToWorldMatrix();
            const Material* m = it.r->sharedMaterial().get();
            if (!m) m = &DefaultMaterial();
            const Color e = m->GetColor(prop::EmissionColor);
            // The inverse transpose keeps normals at right angles to a surface under uneven scale:
            // stretching x by 2 multiplies the normal's x by 0.5. The emission's fourth component
            // carries the opacity.
            g.instances.push_back({model, glm::transpose(glm::inverse(glm::mat3(model))), m->color(),
                                   Vec4(e.r, e.g, e.b, m->GetFloat(prop::Opacity))});
        }
    g.UploadInstances(g.sceneInstanceVbo);
    std::sort(g.transparent.begin(), g.transparent.end(),
              [](const Gl::DrawItem& a, const Gl::DrawItem& b) { return a.depth > b.depth; });
}

// The mesh program with this frame's view, light, fog and shadow map.
void Renderer::UseMeshProgram(const FrameView& f) {
    Gl& g = *gl_;
    // Uniforms stay with the program, so setting them once here serves both the opaque and the
    // transparent pass.
    glUseProgram(g.meshProg);
    glUniformMatrix4fv(g.mu.viewProj, 1, GL_FALSE, &f.viewProj[0][0]);
    glUniform3fv(g.mu.camPos, 1, &f.camPos[0]);
    glUniform4fv(g.mu.fogColor, 1, &f.fogColor[0]);
    glUniform4fv(g.mu.fogParams, 1, &f.fogParams[0]);
    glUniform1i(g.mu.tex, 0);
    glUniform3fv(g.mu.lightDir, 1, &f.lightDir[0]);
    glUniform3fv(g.mu.lightColor, 1, &f.lightColor[0]);
    glUniform3fv(g.mu.ambSky, 1, &f.ambSky[0]);
    glUniform3fv(g.mu.ambGround, 1, &f.ambGround[0]);
    glUniformMatrix4fv(g.mu.lightViewProj, 1, GL_FALSE, &f.lightViewProj[0][0]);
    glUniform1i(g.mu.shadowMap, 1);
    // Packed as on or off, strength, and a sampling offset of three quarters of a texel in map
    // coordinates, about 0.00073 at 1024. Without a map the size may be 0, hence the test.
    const Vec3 shadowParams(f.shadowMap ? 1.0f : 0.0f, std::clamp(f.rs.shadowStrength, 0.0f, 1.0f),
                            g.shadowSize > 0 ? 0.75f / float(g.shadowSize) : 0.0f);
    glUniform3fv(g.mu.shadow, 1, &shadowParams[0]);
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, f.shadowMap ? g.shadowTex : 0);
    // Unit 0 must be the active one afterwards: DrawItems and TextureId bind to whichever unit is
    // active, and would otherwise replace the shadow map.
    glActiveTexture(GL_TEXTURE0);
}

// `count` renderers sharing r's mesh and material, from scene instance `first`.
void Renderer::DrawItems(MeshRenderer* r, size_t first, size_t count) {
    // Expects the mesh program to be in use. The uniforms come from r's material alone, so the
    // whole range must satisfy SameBatch with it.
    Gl& g = *gl_;
    const Mesh& mesh = *r->mesh();
    const Material* m = r->sharedMaterial().get();
    if (!m) m = &DefaultMaterial();
    g.Upload(mesh);
    // 1 is unlit, 2 is Fresnel, and any other shader kind draws as 0.
    const int mode = m->shader() == ShaderKind::Unlit ? 1 : m->shader() == ShaderKind::Fresnel ? 2 : 0;
    glUniform1i(g.mu.mode, mode);
    const Color rim = m->GetColor(prop::FresnelColor);
    glUniform4fv(g.mu.rim, 1, &rim[0]);
    glUniform1f(g.mu.alpha, m->GetFloat(prop::Alpha));
    const Texture* tex = m->mainTexture().get();
    // The program always samples a texture, so an untextured material gets plain white.
    glBindTexture(GL_TEXTURE_2D, g.TextureId(tex ? *tex : *Texture::White()));
    g.DrawInstances(mesh, g.sceneInstanceVbo, first, count);
    ++stats_.drawCalls;
    stats_.triangles += int(mesh.indices.size() / 3 * count);
}

// The opaque pass: scenery, props and the parts of skinned bodies, lit,
// shadowed and fogged, in batches of one mesh drawn alike.
void Renderer::DrawOpaque() {
    Gl& g = *gl_;
    // All state is set explicitly here, since the sky pass may have left depth testing and writing
    // off.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_TRUE);
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
    glFrontFace(GL_CCW);
    glDisable(GL_BLEND);
    for (size_t i = 0; i < g.opaque.size();) {
        MeshRenderer* r = g.opaque[i].r;
        size_t n = 1;
        // Compares each neighbour with the first of the run. Rim colour and alpha are not sort
        // keys, so renderers differing in those may alternate and give more, smaller draws.
        while (i + n < g.opaque.size() && g.opaque[i + n].r->mesh() == r->mesh() &&
               SameBatch(g.opaque[i + n].r->sharedMaterial().get(), r->sharedMaterial().get()))
            ++n;
        DrawItems(r, i, n);
        i += n;
    }
}

// Soft dark discs on the shadow plane, one per skinned body or caster (when
// the settings choose them instead of the shadow map).
void Renderer::DrawBlobShadows(const FrameView& f) {
    Gl& g = *gl_;
    const RenderSettings& rs = f.rs;
    if (g.blobs.empty()) return;
    glUseProgram(g.blobProg);
    glUniformMatrix4fv(g.bu.viewProj, 1, GL_FALSE, &f.viewProj[0][0]);
    glUniform3fv(g.bu.camPos, 1, &f.camPos[0]);
    glUniform4fv(g.bu.fogParams, 1, &f.fogParams[0]);
    // Blobs are tested against the scene's depth but do not write it, so overlapping blobs do not
    // cut holes in each other.
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    // The usual alpha blend for colour, while the target's own alpha is left untouched.
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    // Pulls the quads slightly towards the viewer in depth, so they do not flicker against the
    // ground they lie on.
    glPolygonOffset(-2, -4);
    glBindVertexArray(g.quadVao);
    const float plane = rs.shadowPlaneHeight;
    for (const BlobQuad& b : g.blobs) {
        const float height = b.bottom - plane;  // the caster's lowest point above the plane
        // Casters more than 0.25 below the plane or higher than the limit get no blob; the small
        // margin allows for feet that sink in a little.
        if (height < -0.25f || height > rs.shadowMaxHeight) continue;
        const float fade = 1 - std::clamp(height / rs.shadowMaxHeight, 0.0f, 1.0f);
        // Higher casters give a fainter and wider blob. At a height of 2 with a limit of 8, fade
        // is 0.75 and grow is 1.5 + 0.125 = 1.625.
        const float grow = 1.5f + 0.5f * std::max(height, 0.0f) / rs.shadowMaxHeight;
        Mat4 model(1);
        // The quad's corners are at +-1, so the scale is the blob's half width. The minimum keeps
        // very thin casters visible.
        model[0][0] = std::max(b.radius.x, 0.05f) * grow;
        model[2][2] = std::max(b.radius.y, 0.05f) * grow;
        // Cast along the light from a point low in the object, so the blob
        // leans where the sun puts it but stays at the object's feet.
        Vec3 at = b.center;
        const float from = b.bottom + (b.center.y - b.bottom) * 0.5f - plane;
        if (f.lightDir.y < -0.2f && from > 0) at -= f.lightDir * (from / -f.lightDir.y);
        // Lifted by 0.01 on top of the polygon offset, to stay clear of the ground.
        model[3] = Vec4(at.x, plane + 0.01f, at.z, 1);
        glUniformMatrix4fv(g.bu.model, 1, GL_FALSE, &model[0][0]);
        glUniform1f(g.bu.strength, rs.shadowStrength * fade);
        glDrawArrays(GL_TRIANGLES, 0, 6);
        ++stats_.drawCalls;
        ++stats_.blobShadows;
    }
    // Left on, the offset would also shift the transparent surfaces drawn next.
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// The transparent pass, back to front: trails, warning discs, fading parts.
void Renderer::DrawTransparent() {
    Gl& g = *gl_;
    if (g.transparent.empty()) return;
    // The blob pass may have switched programs. The mesh program still has this frame's uniforms
    // from UseMeshProgram.
    glUseProgram(g.meshProg);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    // Depth testing stays on from the opaque pass, so solid objects hide these surfaces, but they
    // do not hide one another.
    glDepthMask(GL_FALSE);
    for (size_t i = 0; i < g.transparent.size(); ++i) DrawItems(g.transparent[i].r, g.opaque.size() + i, 1);
}

// The particle pass: camera-facing quads, alpha-blended first, additive after
// (two runs of one buffer).
void Renderer::DrawBillboards(const FrameView& f) {
    Gl& g = *gl_;
    if (billboards_.empty()) return;
    // Quads are built from the camera's own axes, which makes them all parallel to the screen.
    const Vec3 right = f.cam->transform().right(), up = f.cam->transform().up();
    g.boardVerts.clear();
    size_t alphaCount = 0;
    // Walks the queue twice, first for alpha-blended and then for additive quads, so each kind is
    // one unbroken run. Within a run the queued order is kept; there is no sorting by depth.
    for (int pass = 0; pass < 2; ++pass)
        for (const Billboard& b : billboards_) {
            if (b.additive != (pass == 1)) continue;
            if (!b.additive) ++alphaCount;
            const float a = b.rotation * math::kDeg2Rad, cs = std::cos(a), sn = std::sin(a), h = b.size * 0.5f;
            // Half-size axes turned about the view direction. At 90 degrees rx points along up and
            // ry along minus right.
            const Vec3 rx = (right * cs + up * sn) * h, ry = (up * cs - right * sn) * h;
            const BillboardVertex q[4] = {{b.position - rx - ry, {0, 0}, b.color},
                                          {b.position + rx - ry, {1, 0}, b.color},
                                          {b.position + rx + ry, {1, 1}, b.color},
                                          {b.position - rx + ry, {0, 1}, b.color}};
            const int order[6] = {0, 1, 2, 0, 2, 3};
            for (int i : order) g.boardVerts.push_back(q[i]);
        }
    glUseProgram(g.boardProg);
    glUniformMatrix4fv(g.pu.viewProj, 1, GL_FALSE, &f.viewProj[0][0]);
    glUniform3fv(g.pu.camPos, 1, &f.camPos[0]);
    glUniform4fv(g.pu.fogColor, 1, &f.fogColor[0]);
    glUniform4fv(g.pu.fogParams, 1, &f.fogParams[0]);
    glBindVertexArray(g.boardVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.boardVbo);
    if (g.boardVerts.size() > g.boardCapacity) {
        // Doubling the room means that a growing particle count reallocates rarely.
        g.boardCapacity = g.boardVerts.size() * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.boardCapacity * sizeof(BillboardVertex)), nullptr,
                     GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(g.boardVerts.size() * sizeof(BillboardVertex)),
                    g.boardVerts.data());
    glDisable(GL_CULL_FACE);
    glEnable(GL_BLEND);
    // Particles are tested against the scene but write no depth, so their transparent corners do
    // not mask others behind them.
    glDepthMask(GL_FALSE);
    if (alphaCount) {
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
        glDrawArrays(GL_TRIANGLES, 0, GLsizei(alphaCount * 6));
        ++stats_.drawCalls;
    }
    // What is left of the queue after the alpha-blended quads is additive.
    if (alphaCount < billboards_.size()) {
        // Adds light to what is already there. The sum is the same in any order, so this run needs
        // no sorting.
        glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE, GL_ZERO, GL_ONE);
        glDrawArrays(GL_TRIANGLES, GLint(alphaCount * 6), GLsizei((billboards_.size() - alphaCount) * 6));
        ++stats_.drawCalls;
    }
    stats_.billboards = int(billboards_.size());
}

// The UI pass: the 2D layer over the whole view, one draw per batch.
void Renderer::DrawCanvas() {
    Gl& g = *gl_;
    // Leaves before touching any state, so a frame without 2D drawing keeps that of the earlier
    // passes.
    if (canvas_.vertices().empty()) return;
    // The layer ignores the scene's depth and lies on top. What shows above what within it follows
    // from the order of its batches.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ZERO, GL_ONE);
    glUseProgram(g.uiProg);
    glUniform1i(g.uu.tex, 0);
    glActiveTexture(GL_TEXTURE0);
    glBindVertexArray(g.uiVao);
    glBindBuffer(GL_ARRAY_BUFFER, g.uiVbo);
    const auto& verts = canvas_.vertices();
    // Grows as the billboard buffer does, to twice what is needed, and never shrinks.
    if (verts.size() > g.uiCapacity) {
        g.uiCapacity = verts.size() * 2;
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(g.uiCapacity * sizeof(Vertex2D)), nullptr, GL_DYNAMIC_DRAW);
    }
    glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(verts.size() * sizeof(Vertex2D)), verts.data());
    for (const Canvas2D::Batch& b : canvas_.batches()) {
        if (b.font) {
            // Text cannot be drawn without a font; its batch is skipped and the others still
            // appear.
            if (!canvas_.font()) continue;
            glBindTexture(GL_TEXTURE_2D, g.FontId(*canvas_.font()));
            // Mode 1 is for the font atlas, which holds a single channel; mode 0 is for ordinary
            // colour textures.
            glUniform1i(g.uu.mode, 1);
        } else {
            // Batches without a texture use plain white, so flat shapes go through the same
            // program.
            glBindTexture(GL_TEXTURE_2D, g.TextureId(b.texture ? *b.texture : *Texture::White()));
            glUniform1i(g.uu.mode, 0);
        }
        glDrawArrays(GL_TRIANGLES, GLint(b.first), GLsizei(b.count));
        ++stats_.drawCalls;
    }
}

}  // namespace eng
