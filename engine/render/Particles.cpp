/*
 * Reads emitter definitions from JSON, spawns particles from them and moves those particles each
 * frame. Enabled emitters register with the world's ParticleSystem, whose EndFrame calls Simulate
 * on each active one; Simulate ages and moves the live particles first, then emits new ones
 * through Emit and Spawn. An emitter keeps two parallel arrays, particles_ for what is drawn and
 * extra_ for its private state, and index i must mean the same particle in both.
 */
#include "engine/core/Json.h"
#include "engine/render/Particles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"

namespace eng {

using nlohmann::json;

// ---- definition ----------------------------------------------------------------

float ParticleEmitterDef::SizeAt(float t) const {
    // Keys must be in rising time order; the size holds flat before the first and after the last.
    // With keys (0, 1) and (1, 0), t = 0.25 gives 0.75. Two keys at the same time make a jump: t
    // equal to that time takes the first key's factor, and anything later starts from the
    // second's.
    const int n = std::clamp(sizeKeyCount, 1, 4);
    if (t <= sizeOverLife[0].time) return sizeOverLife[0].factor;
    for (int i = 1; i < n; ++i) {
        const SizeKey& a = sizeOverLife[i - 1];
        const SizeKey& b = sizeOverLife[i];
        if (t <= b.time) {
            float span = b.time - a.time;
            return span > 0 ? a.factor + (b.factor - a.factor) * (t - a.time) / span : b.factor;
        }
    }
    return sizeOverLife[n - 1].factor;
}

Color ParticleEmitterDef::ColorAt(float t) const {
    const int n = std::clamp(colorKeyCount, 1, 4);
    if (t <= colorOverLife[0].time) return colorOverLife[0].color;
    for (int i = 1; i < n; ++i) {
        const ColorKey& a = colorOverLife[i - 1];
        const ColorKey& b = colorOverLife[i];
        if (t <= b.time) {
            float span = b.time - a.time;
            return span > 0 ? glm::mix(a.color, b.color, (t - a.time) / span) : b.color;
        }
    }
    return colorOverLife[n - 1].color;
}

namespace {

bool ReadNum(const json& v, float& out) {
    if (!v.is_number()) return false;
    out = v.get<float>();
    // The check follows the narrowing to float, since a number such as 1e39 is finite as a double
    // but too large for a float.
    return std::isfinite(out);
}

std::string Show(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", double(v));
    return buf;
}

bool ReadRange(const json& j, const char* key, FloatRange& r, float lo, float hi, std::string& err) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    float a = 0, b = 0;
    bool ok = false;
    // A single number means a range with both ends equal; the comma expression sets b and yields
    // true.
    if (it->is_number()) ok = ReadNum(*it, a) && (b = a, true);
    else if (it->is_array() && it->size() == 2) ok = ReadNum((*it)[0], a) && ReadNum((*it)[1], b);
    if (!ok || a > b || a < lo || b > hi) {
        err = std::string("'") + key + "' must be a number or [min, max] with min <= max within " +
              Show(lo) + " .. " + Show(hi);
        return false;
    }
    // Reached only with a valid pair, so a missing or bad key leaves the caller's default in
    // place.
    r = {a, b};
    return true;
}

bool ReadFloat(const json& j, const char* key, float& out, float lo, float hi, std::string& err) {
    auto it = j.find(key);
    if (it == j.end()) return true;
    float v = 0;
    if (!ReadNum(*it, v) || v < lo || v > hi) {
        err = std::string("'") + key + "' must be a number within " + Show(lo) + " .. " + Show(hi);
        return false;
    }
    out = v;
    return true;
}

// Elements before a bad one are already written when this fails, so callers read into local arrays
// and copy on success.
bool ReadVec(const json& v, float* out, int n) {
    if (!v.is_array() || int(v.size()) != n) return false;
    for (int i = 0; i < n; ++i)
        if (!ReadNum(v[size_t(i)], out[i])) return false;
    return true;
}

}  // namespace

bool ParseParticleEmitterDef(const json& j, ParticleEmitterDef& d, std::string& err) {
    // Keys that are absent keep these defaults, and nothing from an earlier parse into the same
    // object survives. On failure d is left partly filled, so callers must check the result before
    // using it.
    d = ParticleEmitterDef{};
    if (!j.is_object()) {
        err = "an emitter must be an object";
        return false;
    }
    static const char* kKeys[] = {"burst",     "rate",         "duration",      "looping",   "lifetime",
                                  "speed",     "size",         "rotation",      "angularVelocity", "shape",
                                  "angle",     "radius",       "direction",     "sizeOverLife",    "colorOverLife",
                                  "gravity",   "drag",         "space",         "maxParticles",    "playOnAwake",
                                  "comment"};
    // A misspelt key is an error rather than a setting silently left at its default. "comment" is
    // accepted and otherwise ignored.
    for (auto it = j.begin(); it != j.end(); ++it)
        if (std::find_if(std::begin(kKeys), std::end(kKeys), [&](const char* k) { return it.key() == k; }) ==
            std::end(kKeys)) {
            err = "unknown key '" + it.key() + "'";
            return false;
        }
    // The two counts are read as floats to share ReadFloat's range check; floats hold whole
    // numbers up to the 100000 limit exactly. The casts below drop fractions, so 2.7 becomes 2,
    // and the minimum of 1 keeps maxParticles from truncating to 0.
    float burst = float(d.burstCount), maxP = float(d.maxParticles);
    if (!ReadFloat(j, "burst", burst, 0, 100000, err) || !ReadFloat(j, "rate", d.rate, 0, 100000, err) ||
        !ReadFloat(j, "duration", d.duration, 0.001f, 3600, err) ||
        !ReadRange(j, "lifetime", d.lifetime, 0.001f, 3600, err) || !ReadRange(j, "speed", d.speed, -1000, 1000, err) ||
        !ReadRange(j, "size", d.size, 0, 1000, err) || !ReadRange(j, "rotation", d.rotation, -3600, 3600, err) ||
        !ReadRange(j, "angularVelocity", d.angularVelocity, -36000, 36000, err) ||
        !ReadFloat(j, "angle", d.coneAngle, 0, 180, err) || !ReadFloat(j, "radius", d.radius, 0, 1000, err) ||
        !ReadFloat(j, "gravity", d.gravityModifier, -100, 100, err) || !ReadFloat(j, "drag", d.drag, 0, 100, err) ||
        !ReadFloat(j, "maxParticles", maxP, 1, 100000, err))
        return false;
    d.burstCount = int(burst);
    d.maxParticles = int(maxP);
    for (const char* key : {"looping", "playOnAwake"}) {
        auto it = j.find(key);
        if (it == j.end()) continue;
        if (!it->is_boolean()) {
            err = std::string("'") + key + "' must be true or false";
            return false;
        }
        (std::string(key) == "looping" ? d.looping : d.playOnAwake) = it->get<bool>();
    }
    if (auto it = j.find("shape"); it != j.end()) {
        // A value that is not a string compares unequal to both names and ends in the error
        // branch.
        if (*it == "cone") d.shape = ParticleEmitterDef::Shape::Cone;
        else if (*it == "sphere") d.shape = ParticleEmitterDef::Shape::Sphere;
        else {
            err = "'shape' must be \"cone\" or \"sphere\"";
            return false;
        }
    }
    if (auto it = j.find("space"); it != j.end()) {
        if (*it == "world") d.space = ParticleEmitterDef::Space::World;
        else if (*it == "local") d.space = ParticleEmitterDef::Space::Local;
        else {
            err = "'space' must be \"world\" or \"local\"";
            return false;
        }
    }
    if (auto it = j.find("direction"); it != j.end()) {
        float v[3];
        // Spawn normalises the direction to get the emission axis, which a zero vector cannot
        // provide.
        if (!ReadVec(*it, v, 3) || (v[0] == 0 && v[1] == 0 && v[2] == 0)) {
            err = "'direction' must be a non-zero [x, y, z]";
            return false;
        }
        d.direction = Vec3(v[0], v[1], v[2]);
    }
    if (auto it = j.find("sizeOverLife"); it != j.end()) {
        if (!it->is_array() || it->empty() || it->size() > 4) {
            err = "'sizeOverLife' must hold 1 to 4 [time, factor] keys";
            return false;
        }
        d.sizeKeyCount = int(it->size());
        for (size_t i = 0; i < it->size(); ++i) {
            float v[2];
            // Each time is compared with the key stored just before it. Equal times pass, which is
            // how a definition asks for a jump in SizeAt.
            if (!ReadVec((*it)[i], v, 2) || v[0] < 0 || v[0] > 1 || v[1] < 0 ||
                (i > 0 && v[0] < d.sizeOverLife[i - 1].time)) {
                err = "'sizeOverLife' key " + std::to_string(i + 1) +
                      " must be [time 0..1 rising, factor >= 0]";
                return false;
            }
            d.sizeOverLife[i] = {v[0], v[1]};
        }
    }
    if (auto it = j.find("colorOverLife"); it != j.end()) {
        if (!it->is_array() || it->size() < 2 || it->size() > 4) {
            err = "'colorOverLife' must hold 2 to 4 [time, [r, g, b, a]] keys";
            return false;
        }
        d.colorKeyCount = int(it->size());
        for (size_t i = 0; i < it->size(); ++i) {
            const json& k = (*it)[i];
            float t = 0, c[4];
            if (!k.is_array() || k.size() != 2 || !ReadNum(k[0], t) || !ReadVec(k[1], c, 4) || t < 0 || t > 1 ||
                (i > 0 && t < d.colorOverLife[i - 1].time)) {
                err = "'colorOverLife' key " + std::to_string(i + 1) + " must be [time 0..1 rising, [r, g, b, a]]";
                return false;
            }
            if (std::any_of(c, c + 4, [](float x) { return x < 0 || x > 1; })) {
                err = "'colorOverLife' key " + std::to_string(i + 1) + ": r, g, b and a must lie within 0 to 1";
                return false;
            }
            d.colorOverLife[i] = {t, Color(c[0], c[1], c[2], c[3])};
        }
    }
    return true;
}

bool LoadParticleEmitterDef(const std::string& path, ParticleEmitterDef& out, std::string& error) {
    json j;
    if (!ReadJsonFile(path, j, error)) return false;
    std::string e;
    // The parser writes straight into `out`, so a failed parse does not preserve its previous
    // contents. Its message goes to a separate string so that the path can be put in front.
    if (!GuardJson([&] { return ParseParticleEmitterDef(j, out, e); }, &e)) {
        error = path + ": " + e;
        return false;
    }
    return true;
}

// ---- emitter -------------------------------------------------------------------

uint64_t ParticleEmitter::NextSeed() {
    static uint64_t counter = 0x5eed;
    return ++counter;
}

void ParticleEmitter::OnEnable() {
    // Registering comes before Play, which then finds registered_ set and skips its own attempt.
    // If the world has no particle system yet, the flag stays false and a later Play tries again.
    if (ParticleSystem* sys = world().GetSystem<ParticleSystem>()) {
        sys->Register(this);
        registered_ = true;
    }
    if (def.playOnAwake) Play();
}

void ParticleEmitter::OnDisable() {
    Stop(true);
    if (registered_)
        if (ParticleSystem* sys = world().GetSystem<ParticleSystem>()) sys->Unregister(this);
    registered_ = false;
}

void ParticleEmitter::Reserve() {
    const size_t cap = size_t(std::max(1, def.maxParticles));
    // Both arrays get room for the full particle limit up front, so spawning does not reallocate
    // mid-effect. The system is told only when the capacity grows; Clear keeps the capacity, so
    // replaying an effect does not announce it again.
    if (particles_.capacity() < cap) {
        particles_.reserve(cap);
        extra_.reserve(cap);
        if (ParticleSystem* sys = world().GetSystem<ParticleSystem>()) sys->ExpectEmitter();
    }
}

void ParticleEmitter::Play() {
    Reserve();
    // Covers an emitter that OnEnable did not register, for instance because the system was added
    // later. Register ignores duplicates, so a following OnEnable does no harm.
    if (!registered_ && gameObject() && gameObject()->activeInHierarchy())
        if (ParticleSystem* sys = world().GetSystem<ParticleSystem>()) {
            sys->Register(this);
            registered_ = true;
        }
    emitting_ = true;
    // Restarts the cycle without clearing: particles still alive from an earlier Play stay and use
    // up room that the new burst could have had.
    time_ = 0;
    emitDebt_ = 0;
    Emit(def.burstCount);
}

void ParticleEmitter::Stop(bool clear) {
    // Without `clear`, live particles run out their lifetimes, because Simulate moves them before
    // it looks at emitting_.
    emitting_ = false;
    if (clear) Clear();
}

void ParticleEmitter::Clear() {
    particles_.clear();
    extra_.clear();
}

void ParticleEmitter::Emit(int count) {
    Reserve();
    // Whatever exceeds the limit is dropped, not queued: with maxParticles 100 and 90 alive, a
    // burst of 30 spawns 10. A negative count spawns none.
    const int room = std::max(0, def.maxParticles - int(particles_.size()));
    for (int i = 0, n = std::min(count, room); i < n; ++i) Spawn();
}

// Builds a direction and offset in the emitter's own frame, then places them in local or world
// space. The order of the random draws matters: adding, removing or moving one changes the effect
// that a given seed produces.
void ParticleEmitter::Spawn() {
    Vec3 axis = math::Normalized(def.direction);
    Vec3 dir;
    if (def.shape == ParticleEmitterDef::Shape::Sphere) {
        // An even z together with an even angle spreads directions evenly over the sphere; two
        // even angles would crowd them at the poles. The max guards the square root against
        // rounding below zero.
        float z = rng_.Range(-1.0f, 1.0f);
        float phi = rng_.Range(0.0f, 6.2831853f);
        float r = std::sqrt(std::max(0.0f, 1 - z * z));
        dir = Vec3(r * std::cos(phi), r * std::sin(phi), z);
    } else {
        // coneAngle runs from the axis to the cone's edge, so 0 fires straight along the axis and
        // 180 covers all directions. Drawing the cosine rather than the angle keeps directions
        // from bunching around the axis.
        float cosMax = std::cos(def.coneAngle * math::kDeg2Rad);
        float c = rng_.Range(cosMax, 1.0f);
        float s = std::sqrt(std::max(0.0f, 1 - c * c));
        float phi = rng_.Range(0.0f, 6.2831853f);
        // The cross product needs a helper that is not parallel to the axis, or normalising its
        // zero result would give NaN. An axis near vertical therefore uses x instead of y.
        Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
        Vec3 u = glm::normalize(glm::cross(axis, helper));
        Vec3 v = glm::cross(axis, u);
        dir = axis * c + (u * std::cos(phi) + v * std::sin(phi)) * s;
    }
    Vec3 offset(0);
    if (def.radius > 0) {
        if (def.shape == ParticleEmitterDef::Shape::Sphere) {
            // The cube root fills the ball evenly by volume: a draw of 0.125 lands at half the
            // radius, which encloses an eighth of the volume. Using dir makes particles with
            // positive speed fly outward from the centre.
            offset = dir * (def.radius * std::cbrt(rng_.Value()));
        } else {
            Vec3 helper = std::fabs(axis.y) < 0.9f ? Vec3(0, 1, 0) : Vec3(1, 0, 0);
            Vec3 u = glm::normalize(glm::cross(axis, helper));
            Vec3 v = glm::cross(axis, u);
            float phi = rng_.Range(0.0f, 6.2831853f);
            // The square root fills the disc across the axis evenly by area: a draw of 0.25 lands
            // at half the radius, which encloses a quarter of the disc.
            float rr = def.radius * std::sqrt(rng_.Value());
            offset = (u * std::cos(phi) + v * std::sin(phi)) * rr;
        }
    }
    const float speed = rng_.Range(def.speed.min, def.speed.max);
    Extra ex{};
    ex.startSize = rng_.Range(def.size.min, def.size.max);
    ex.angularVelocity = rng_.Range(def.angularVelocity.min, def.angularVelocity.max);
    Particle p{};
    p.age = 0;
    // Simulate divides by the lifetime, so a definition filled in by code with zero must still
    // yield a positive one.
    p.lifetime = std::max(1e-3f, rng_.Range(def.lifetime.min, def.lifetime.max));
    p.size = ex.startSize * def.SizeAt(0);
    p.color = def.ColorAt(0);
    p.rotation = rng_.Range(def.rotation.min, def.rotation.max);
    // Local particles keep their own offset and velocity in the emitter's frame, so they follow it
    // when it moves. World particles use its position and rotation at birth and are independent of
    // it afterwards.
    if (def.space == ParticleEmitterDef::Space::Local) {
        ex.local = offset;
        p.velocity = dir * speed;  // local space
        p.position = transform().TransformPoint(offset);
    } else {
        const Quat rot = transform().rotation();
        p.position = transform().position() + rot * offset;
        p.velocity = rot * dir * speed;
    }
    // Both arrays must grow together, since they are matched by index.
    particles_.push_back(p);
    extra_.push_back(ex);
}

void ParticleEmitter::Simulate(float dt) {
    if (dt <= 0) return;
    const bool local = def.space == ParticleEmitterDef::Space::Local;
    Vec3 gravity = Vec3(0, -9.81f, 0) * def.gravityModifier;
    // Local velocities are in the emitter's frame, so gravity is turned into it to keep pulling
    // down in the world.
    if (local) gravity = transform().InverseTransformDirection(gravity);
    // Clamped because a strong drag on a long frame would otherwise reverse the motion: drag 100
    // with dt 0.02 gives 1 - 2 = -1, which becomes 0 and stops the particle.
    const float damp = std::max(0.0f, 1.0f - def.drag * dt);
    for (size_t i = 0; i < particles_.size();) {
        Particle& p = particles_[i];
        p.age += dt;
        if (p.age >= p.lifetime) {
            // Swap-remove: order does not matter to the renderer.
            particles_[i] = particles_.back();
            // The index stays put after a removal, because slot i now holds the former last
            // particle, which has not been updated this frame. extra_ must repeat the same move or
            // particles would take on each other's state.
            particles_.pop_back();
            extra_[i] = extra_.back();
            extra_.pop_back();
            continue;
        }
        Extra& ex = extra_[i];
        p.velocity = (p.velocity + gravity * dt) * damp;
        if (local) {
            ex.local += p.velocity * dt;
            p.position = transform().TransformPoint(ex.local);
        } else {
            p.position += p.velocity * dt;
        }
        p.rotation += ex.angularVelocity * dt;
        const float t = p.age / p.lifetime;
        p.size = ex.startSize * def.SizeAt(t);
        p.color = def.ColorAt(t);
        ++i;
    }
    if (!emitting_) return;
    time_ += dt;
    if (def.rate > 0) {
        // time_ already includes dt, so time_ - dt is the frame's start. A one-shot emitter emits
        // just for what is left: with duration 1, a frame from 0.95 to 1.05 counts 0.05.
        const float emitTime = def.looping ? dt : std::max(0.0f, std::min(dt, def.duration - (time_ - dt)));
        // The fraction carries over, so low rates work at high frame rates: rate 30 with dt 0.016
        // adds 0.48 a frame, reaching 1.44 on the third, which spawns one and keeps 0.44. The
        // whole part is spent even when Emit has no room, so no backlog builds up.
        emitDebt_ += def.rate * emitTime;
        int n = int(emitDebt_);
        emitDebt_ -= float(n);
        Emit(n);
    }
    if (time_ + 1e-5f >= def.duration) {  // summed frame times fall a hair short
        if (def.looping) {
            // The tolerance above can let time_ arrive slightly below the duration, hence the
            // clamp at zero.
            time_ = std::max(0.0f, time_ - def.duration);
            if (time_ >= def.duration) time_ = std::fmod(time_, def.duration);  // a long frame skips cycles
            // One burst fires however many cycles the frame covered: with duration 0.1 and dt
            // 0.35, time_ goes from 0.35 to 0.25 to 0.05 and a single burst follows.
            Emit(def.burstCount);
        } else {
            emitting_ = false;
        }
    }
}

// ---- system ------------------------------------------------------------------------

void ParticleSystem::Register(ParticleEmitter* e) {
    if (std::find(emitters_.begin(), emitters_.end(), e) == emitters_.end()) emitters_.push_back(e);
}

void ParticleSystem::ExpectEmitter() {
    ++expected_;
    // At least doubling avoids a reallocation for each further emitter: at capacity 4, a fifth one
    // reserves 8. expected_ counts buffer growths, so it is a capacity hint and not the number of
    // registered emitters.
    if (emitters_.capacity() < expected_) emitters_.reserve(std::max(expected_, 2 * emitters_.capacity()));
}

void ParticleSystem::Unregister(ParticleEmitter* e) {
    emitters_.erase(std::remove(emitters_.begin(), emitters_.end(), e), emitters_.end());
}

void ParticleSystem::EndFrame(World&) {
    // Emitters share one frame time; when it is zero, Simulate returns at once and the particles
    // hold still.
    const float dt = Time::DeltaTime();
    for (size_t i = 0; i < emitters_.size(); ++i)
        if (emitters_[i]->isActiveAndEnabled()) emitters_[i]->Simulate(dt);
}

}  // namespace eng
