#pragma once
// Particles: CPU particle emitters (the data side; the renderer draws what
// particles() exposes). An emitter is a definition (ParticleEmitterDef, loadable
// from JSON) plus a fixed-capacity pool of live particles. The ParticleSystem
// advances every enabled emitter once per frame with scaled time, so a time
// scale of 0 freezes effects. Nothing allocates per frame: the pool is sized
// to maxParticles when the emitter starts playing.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/core/Component.h"
#include "engine/core/MathUtil.h"
#include "engine/core/World.h"
#include "engine/platform/Random.h"

namespace eng {

// One live particle. Positions are always world space.
struct Particle {
    Vec3 position;
    Vec3 velocity;
    float age;       // seconds since it was born
    float lifetime;  // seconds it lives
    float size;      // world units (diameter)
    Color color;
    float rotation;  // degrees about the view axis
};

struct FloatRange {
    float min = 0, max = 0;
};

struct ParticleEmitterDef {
    enum class Shape { Cone, Sphere };
    enum class Space { World, Local };
    struct SizeKey {
        float time = 0;    // 0..1 of the particle's life
        float factor = 1;  // times its start size
    };
    struct ColorKey {
        float time = 0;
        Color color{1, 1, 1, 1};
    };

    int burstCount = 10;           // emitted at once when playing starts (each cycle when looping)
    float rate = 0;                // particles per second while emitting
    float duration = 1;            // seconds of emission per cycle
    bool looping = false;
    FloatRange lifetime{0.5f, 1.0f};
    FloatRange speed{1, 3};
    FloatRange size{0.1f, 0.2f};
    FloatRange rotation{0, 360};   // start rotation, degrees
    FloatRange angularVelocity{0, 0};  // degrees per second
    Shape shape = Shape::Cone;
    float coneAngle = 25;          // half-angle, degrees, around `direction`
    float radius = 0;              // spawn offset: a disc across the cone, a ball for the sphere
    Vec3 direction{0, 1, 0};       // in the emitter's local space
    int sizeKeyCount = 1;
    std::array<SizeKey, 4> sizeOverLife{};   // 1..4 keys, sorted by time
    int colorKeyCount = 2;
    std::array<ColorKey, 4> colorOverLife{{{0, {1, 1, 1, 1}}, {1, {1, 1, 1, 0}}}};  // 2..4 keys incl. alpha
    float gravityModifier = 0;     // times 9.81 downwards
    float drag = 0;                // velocity lost per second (fraction)
    Space space = Space::World;
    int maxParticles = 100;
    bool playOnAwake = true;

    float SizeAt(float t) const;   // factor at life fraction t
    Color ColorAt(float t) const;
};

// Reads a definition; false with `error` naming the bad key. Keys: see docs/audio.md.
bool ParseParticleEmitterDef(const nlohmann::json& j, ParticleEmitterDef& out, std::string& error);
// Reads a definition file; the error names the file.
bool LoadParticleEmitterDef(const std::string& path, ParticleEmitterDef& out, std::string& error);

class ParticleEmitter : public Component {
public:
    ParticleEmitter() = default;
    explicit ParticleEmitter(const ParticleEmitterDef& d) : def(d) {}

    ParticleEmitterDef def;

    // Starts a new cycle: emits the burst, then `rate` per second for
    // `duration` (for ever when looping). Live particles are kept.
    void Play();
    // Stops emitting; live particles fly out their lives. With clear, they go too.
    void Stop(bool clear = false);
    void Clear();
    // Emits `count` particles now (up to the pool's free room).
    void Emit(int count);
    bool isPlaying() const { return emitting_; }
    // Emitting or with particles still alive.
    bool IsAlive() const { return emitting_ || !particles_.empty(); }

    std::span<const Particle> particles() const { return particles_; }
    int particleCount() const { return int(particles_.size()); }
    int capacity() const { return int(particles_.capacity()); }
    // Sizes the pool to maxParticles now (Play does it otherwise), so an
    // emitter built ahead plays its first time without allocating.
    void Reserve();

    // Advances by dt seconds (the ParticleSystem calls this every frame).
    void Simulate(float dt);

    void OnEnable() override;
    void OnDisable() override;

private:
    struct Extra {
        Vec3 local;           // position in the emitter's space (local simulation)
        float startSize;
        float angularVelocity;
    };
    void Spawn();

    std::vector<Particle> particles_;
    std::vector<Extra> extra_;
    Random rng_{NextSeed()};
    float time_ = 0;          // into the current cycle
    float emitDebt_ = 0;
    bool emitting_ = false;
    bool registered_ = false;
    static uint64_t NextSeed();
};

// Advances every enabled emitter at the end of the frame with scaled time.
class ParticleSystem final : public System {
public:
    void EndFrame(World&) override;
    void Register(ParticleEmitter* e);
    void Unregister(ParticleEmitter* e);
    // One more emitter made ready ahead (ParticleEmitter::Reserve): the list
    // gets room for it now, so its first play does not grow the list.
    void ExpectEmitter();
    size_t EmitterCount() const { return emitters_.size(); }
    // Emitters enabled on an active object, in the order they were enabled.
    const std::vector<ParticleEmitter*>& emitters() const { return emitters_; }

private:
    std::vector<ParticleEmitter*> emitters_;
    size_t expected_ = 0;
};

}  // namespace eng
