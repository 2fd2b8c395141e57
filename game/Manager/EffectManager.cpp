/*
 * Turns effect documents into spawnable templates, plays particle effects and one-shot sounds from
 * pooled objects, and fades the background music. JSON entries go through ReadEffects and
 * MakeEffectTemplate into `loaded_`, from where LoadEffects copies them into the named template
 * fields that the Spawn methods use. Effects are pooled under their template name, so building,
 * counting and spawning must agree on that key; sound players share one pool. One-shot sounds end
 * in SpawnSoundEffect, reached directly for single clips or through PlayFrom for a random clip of
 * a family. OnAwake sets the order: music sources before clips, templates before the pools are
 * filled.
 */
#include "game/Manager/EffectManager.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>

#include "engine/core/Json.h"
#include "engine/platform/Haptics.h"
#include "game/Controller/PlayerCamera.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/AudioSystem.h"
#include "engine/audio/SoundLibrary.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Random.h"
#include "engine/render/Particles.h"
#include "game/Core/Effect.h"
#include "game/Controller/Character.h"
#include "game/Manager/CharacterManager.h"
#include "game/Manager/DataManager.h"
#include "game/StateMachine/ActionLibrary.h"
#include "game/Utility/ObjectPool.h"

namespace Kovalt::Manager {

using Kovalt::Utility::ObjectPool;
using nlohmann::json;

namespace {

// One parsed emitter and its place relative to the effect's root. The offset is held beside the
// definition because it positions the host object, not the particles' own settings.
struct EmitterSetup {
    eng::ParticleEmitterDef def;
    eng::Vec3 offset{0};
};

// The build function runs once per instance, long after loading, so it captures by value. The
// emitter list sits behind a shared pointer: copies of the template, such as those in the named
// fields, share one list instead of duplicating it.
eng::Template MakeEffectTemplate(const std::string& name, float timeToDisable,
                                 std::shared_ptr<const std::vector<EmitterSetup>> emitters) {
    eng::Template t;
    t.name = name;
    t.build = [name, timeToDisable, emitters](eng::GameObject& root) {
        auto* fx = root.AddComponent<Kovalt::Effect>();
        fx->timeToDisable = timeToDisable;
        for (size_t i = 0; i < emitters->size(); ++i) {
            const EmitterSetup& s = (*emitters)[i];
            eng::GameObject* host = &root;
            // The first emitter sits on the root itself unless it has an offset, which needs a
            // transform of its own. Later ones get a child each, even at zero offset. An effect
            // "hit" with three unshifted emitters has one on the root and the others on "hit_1"
            // and "hit_2".
            if (i > 0 || s.offset != eng::Vec3(0)) {
                host = root.world().CreateObject(name + "_" + std::to_string(i), &root.transform());
                host->transform().SetLocalPosition(s.offset);
            }
            host->AddComponent<eng::ParticleEmitter>(s.def);
        }
    };
    return t;
}

eng::Template SoundPlayerTemplate() {
    eng::Template t;
    t.name = "SoundInfo";
    t.build = [](eng::GameObject& root) {
        auto* src = root.AddComponent<eng::AudioSource>();
        // The ears ride the camera, up to 40 m above the fight: everything
        // on screen plays at its authored level (panned by side), whatever
        // the boom's length; only sounds far off screen fade.
        src->minDistance = 50;
        src->maxDistance = 150;
        auto* si = root.AddComponent<Kovalt::SoundInfo>();
        // SoundInfo gets its source here, at build time, so a player taken from the pool is
        // already wired up.
        si->audioSource = src;
    };
    return t;
}

// The entries of one effects document, appended to `loaded`.
bool ReadEffects(const json& list, const std::string& file, std::vector<eng::Template>& loaded, std::string* error) {
    // Returns false so that a failed check can report and leave in one statement.
    auto fail = [&](const std::string& what) {
        if (error) *error = file + ": " + what;
        return false;
    };
    for (size_t i = 0; i < list.size(); ++i) {
        const json& e = list[i];
        std::string entry = "entry " + std::to_string(i);
        // The order of the tests matters: indexing a const json object with a missing key is
        // undefined, so `contains` has to come before the lookup, and the type test before `get`.
        if (!e.is_object() || !e.contains("name") || !e["name"].is_string() || e["name"].get<std::string>().empty())
            return fail(entry + ": \"name\" must be a non-empty string");
        const std::string name = e["name"].get<std::string>();
        entry += " (\"" + name + "\")";
        // `loaded` carries the entries of the earlier files too, so a name must be unique across
        // the whole folder. It has to be, since the name is also the pool key and what
        // FindTemplate searches for.
        if (std::any_of(loaded.begin(), loaded.end(), [&](const eng::Template& t) { return t.name == name; }))
            return fail(entry + ": the name is used twice");
        // An entry without "timeToDisable" gets 1.5 seconds.
        float ttd = 1.5f;
        if (e.contains("timeToDisable") && !eng::JsonFloat(e["timeToDisable"], ttd, 0.01f, 600))
            return fail(entry + ": \"timeToDisable\" must be a number of seconds from 0.01 to 600");
        if (!e.contains("emitters") || !e["emitters"].is_array() || e["emitters"].empty())
            return fail(entry + ": \"emitters\" must be a non-empty array of particle emitters");
        auto setups = std::make_shared<std::vector<EmitterSetup>>();
        for (size_t k = 0; k < e["emitters"].size(); ++k) {
            // A copy, not a reference: "offset" is removed from it below and the document itself
            // is const.
            json em = e["emitters"][k];
            EmitterSetup s;
            if (em.is_object() && em.contains("offset")) {
                const json& o = em["offset"];
                if (!o.is_array() || o.size() != 3 || !o[0].is_number() || !o[1].is_number() || !o[2].is_number())
                    return fail(entry + ", emitter " + std::to_string(k) + ": \"offset\" must be [x, y, z]");
                s.offset = eng::Vec3(o[0].get<float>(), o[1].get<float>(), o[2].get<float>());
                // The offset has been dealt with here, so the emitter parser is handed only what
                // remains.
                em.erase("offset");
            }
            std::string why;
            if (!eng::ParseParticleEmitterDef(em, s.def, why))
                return fail(entry + ", emitter " + std::to_string(k) + ": " + why);
            setups->push_back(s);
        }
        loaded.push_back(MakeEffectTemplate(name, ttd, setups));
    }
    return true;
}

// Gives null for a missing or empty family, which PlayFrom treats as silence. Otherwise the
// pointer leads into the caller's vector and holds only until that vector changes, for example
// when LoadClips refills it.
const eng::ClipRef* PickFrom(const std::vector<eng::ClipRef>* set) {
    if (!set || set->empty()) return nullptr;
    return &(*set)[size_t(eng::Random::Global().Range(0, int(set->size())))];
}

}  // namespace

// The sound template and the music sources come before the `loadContent` test, so they exist
// without any content. LoadClips needs the sources in order to hand them their songs, and
// ReservePools needs the loaded templates, so it goes last. A failed LoadEffects is logged and
// start-up carries on with whatever templates are set.
void EffectManager::OnAwake() {
    Kovalt::StateMachine::ActionLibrary::RegisterBehaviours();
    // A template assigned beforehand is kept; the built-in one only fills the gap.
    if (!soundEffectPrefab.build) soundEffectPrefab = SoundPlayerTemplate();
    MakeMusicSources();
    RefeshMusic();
    if (!loadContent) return;
    std::string err;
    const std::string dir =
        effectsDir.empty() ? (std::filesystem::path(eng::ContentDir()) / "effects").string() : effectsDir;
    if (!LoadEffects(dir, &err)) eng::Log::Error("%s", err.c_str());
    if (auto* audio = world().GetSystem<eng::AudioSystem>()) LoadClips(audio->clips());
    ReservePools();
}

// The pooled sound players and the effects that pile up in a busy fight
// (explosions, hits, impacts) live as long as this manager: building the
// busiest fight's worth of them up front keeps a long session from adding
// more whenever a fight outdoes every earlier one (and the frame from
// allocating).
void EffectManager::BuildSoundPlayer() {
    if (!soundEffectPrefab.build) soundEffectPrefab = SoundPlayerTemplate();
    eng::GameObject* go = world().Instantiate(soundEffectPrefab, &transform());
    // Switched off while it waits in the pool; SpawnSoundEffect switches it on again when it takes
    // it out.
    go->SetActive(false);
    ObjectPool::Set<Kovalt::SoundInfo>(go->GetComponent<Kovalt::SoundInfo>());
}

// Makes one idle instance and stores it under the template's name, the key SpawnEffect asks for.
void EffectManager::BuildEffect(const eng::Template& prefab) {
    eng::GameObject* go = world().Instantiate(prefab, &transform());
    Kovalt::Effect* e = go->GetComponent<Kovalt::Effect>();
    // The pool holds Effect components, so a template whose build function adds none gets one
    // here.
    if (!e) e = go->AddComponent<Kovalt::Effect>();
    go->SetActive(false);
    // Their particle room now, not on their first burst.
    std::vector<eng::ParticleEmitter*> emitters;
    // Children are searched as well, because MakeEffectTemplate puts every emitter but an
    // unshifted first one on a child object.
    go->GetComponentsInChildren(emitters, true);
    for (eng::ParticleEmitter* p : emitters) p->Reserve();
    ObjectPool::Set<Kovalt::Effect>(prefab.name, e);
}

// Tops the pools up to their reserve rather than adding a full reserve: with 3 hit effects already
// waiting and a reserve of 12, it builds 9.
void EffectManager::ReservePools() {
    for (int i = int(ObjectPool::Count<Kovalt::SoundInfo>()); i < kSoundPlayerReserve; ++i) BuildSoundPlayer();
    std::vector<std::pair<const eng::Template*, int>> effects = {
        {&explosionEffectPrefab, kExplosionReserve},
        {&hitEffectPrefab, kHitReserve},
        {&impactEffectPrefab, kImpactReserve},
        {&fireEffectPrefab, kFireReserve},
    };
    for (const eng::Template& slash : slashEffectPrefabs) effects.push_back({&slash, kSlashReserve});
    for (const auto& [prefab, reserve] : effects) {
        // An empty name marks a template that was not loaded; there is nothing to build and no key
        // to pool it under.
        if (prefab->name.empty()) continue;
        for (int i = int(ObjectPool::Count(prefab->name)); i < reserve; ++i) BuildEffect(*prefab);
    }
}

// Call once per enemy. The `built` counts cover just this crowd share, apart from what
// ReservePools made, and the caps in `most` apply to them alone.
void EffectManager::ReserveForEnemy() {
    ++crowdEnemies_;
    auto grow = [&](CrowdShare& share, const eng::Template* prefab) {
        // Whole-number division, so small shares arrive in steps. Explosions at 3 per ten enemies
        // give 0 for the first three enemies, 1 at the fourth (12 / 10) and 3 at the tenth, and
        // stop at 24 from the 80th on. Sound players at 20 per ten grow by 2 with each enemy up to
        // 208.
        const int want = std::min(share.most, crowdEnemies_ * share.perTenEnemies / 10);
        for (; share.built < want; ++share.built) {
            if (!prefab) BuildSoundPlayer();
            else if (!prefab->name.empty()) BuildEffect(*prefab);
        }
    };
    grow(crowdSound_, nullptr);
    grow(crowdExplosion_, &explosionEffectPrefab);
    grow(crowdFire_, &fireEffectPrefab);
    grow(crowdHit_, &hitEffectPrefab);
    grow(crowdImpact_, &impactEffectPrefab);
    // Slashes of every kind come with the hero's and the swordsmen's swings.
    const int before = crowdSlash_.built;
    for (const eng::Template& slash : slashEffectPrefabs) {
        crowdSlash_.built = before;
        grow(crowdSlash_, &slash);
    }
}

// Counts the hit sound pause down. The clamp makes it end at exactly 0, the value
// SpawnSoundHitEffect tests for.
void EffectManager::Update() { hit_time = std::max(0.0f, hit_time - eng::Time::DeltaTime()); }

bool EffectManager::LoadEffects(const std::string& dir, std::string* error) {
    namespace fs = std::filesystem;
    // With an error code, a folder that can't be opened is reported through `ec` instead of an
    // exception, and the loop below runs zero times.
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(dir, ec))
        if (e.path().extension() == ".json") files.push_back(e.path());
    if (ec) {
        if (error) *error = dir + ": cannot read the folder";
        return false;
    }
    // Directory order is unspecified. Sorting fixes the load order, and with it which of two files
    // is named when a name is used twice.
    std::sort(files.begin(), files.end());
    std::vector<eng::Template> loaded;
    // Messages name the file as it sits under content/: "effects/combat.json".
    const std::string folder = fs::path(dir).filename().string();
    for (const auto& f : files) {
        const std::string file = folder + "/" + f.filename().string();
        auto fail = [&](const std::string& what) {
            if (error) *error = file + ": " + what;
            return false;
        };
        json doc;
        std::string why;
        // The reader's message is expected to open with the full path and two separator
        // characters. They are cut off so that `fail` can put the short file name there instead;
        // the message must be at least that long, or substr throws.
        if (!eng::ReadJsonFile(f.string(), doc, why)) return fail(why.substr(f.string().size() + 2));
        if (!doc.is_object() || !doc.contains("effects") || !doc["effects"].is_array())
            return fail("expected {\"effects\": [...]}");
        // Two sources of failure meet here. An empty `why` means ReadEffects has already written
        // `error` itself; a filled one came from the guard and still has to be reported under the
        // file's name.
        if (!eng::GuardJson([&] { return ReadEffects(doc["effects"], file, loaded, error); }, &why))
            return why.empty() ? false : fail(why);
    }
    loaded_ = std::move(loaded);
    // Copies the template into its field, so the field doesn't depend on `loaded_` staying in
    // place. A name the documents lack leaves the field unchanged.
    auto take = [&](const char* name, eng::Template& field) {
        if (const eng::Template* t = FindTemplate(name)) field = *t;
    };
    take("hit", hitEffectPrefab);
    take("explosion", explosionEffectPrefab);
    take("step", stepEffectPrefab);
    take("jump", jumpEffectPrefab);
    take("win", winEffectPrefab);
    take("fire", fireEffectPrefab);
    take("impact", impactEffectPrefab);
    take("item_attack", itemAttackEffect);
    take("item_shield", itemShieldEffect);
    take("item_health", itemHealthEffect);
    take("item_coin", itemCoinEffect);
    take("upgrade", upgradeEffect);
    take("skill_boss", skillBossEffect);
    slashEffectPrefabs.clear();
    // Slash ids are positions in this vector, so numbering must start at 0 and have no gaps: with
    // slash_0, slash_1 and slash_3 the loop stops at 2 and slash_3 can't be spawned by id.
    for (int i = 0;; ++i) {
        const eng::Template* t = FindTemplate("slash_" + std::to_string(i));
        if (!t) break;
        slashEffectPrefabs.push_back(*t);
    }
    return true;
}

// The pointer leads into `loaded_` and goes stale at the next successful LoadEffects; copy the
// template to keep it.
const eng::Template* EffectManager::FindTemplate(std::string_view name) const {
    for (const auto& t : loaded_)
        if (t.name == name) return &t;
    return nullptr;
}

void EffectManager::LoadClips(const eng::SoundLibrary& lib) {
    // `assign` replaces the old contents, so loading again does not pile up clips.
    auto set = [&](const char* name, std::vector<eng::ClipRef>& out) {
        auto s = lib.Set(name);
        out.assign(s.begin(), s.end());
    };
    set("hits", hits);
    set("swings", swings);
    set("sword_swings", sword_swings);
    set("spear_swings", spear_swings);
    set("attacks", attacks);
    set("hurts", hurts);
    set("hurts_female", hurts_female);
    set("hurst_boss_male", hurst_boss_male);
    set("explosions", explosions);
    set("footSteps", footSteps);
    set("fireSounds", fireSounds);
    set("knifeThrows", knifeThrows);
    set("knifeDetects", knifeDetects);
    fight = lib.Get("fight");
    clickBtn = lib.Get("clickBtn");
    jumpUpSound = lib.Get("jumpUpSound");
    landingSound = lib.Get("landingSound");
    dashSound = lib.Get("dashSound");
    pickUpItemSound = lib.Get("pickUpItemSound");
    upgradeSound = lib.Get("upgradeSound");
    vibrationSound = lib.Get("vibrationSound");
    // The songs (a clip still being synthesized starts once it is ready).
    if (menuMusic) menuMusic->clip = lib.Get("menuMusic");
    // The sources are tested because this method is public and may run before MakeMusicSources has
    // created them.
    if (ingameMusic) ingameMusic->clip = lib.Get("ingameMusic");
    if (ingameBossMusic) ingameBossMusic->clip = lib.Get("ingameBossMusic");
}

// ---- music ----------------------------------------------------------------------------

void EffectManager::MakeMusicSources() {
    // Volume starts at 0 so that the first SetBg has silence to fade up from, and a spatial blend
    // of 0 keeps the music independent of where the listener is.
    auto make = [&](const char* name) {
        eng::GameObject* go = world().CreateObject(name, &transform());
        auto* src = go->AddComponent<eng::AudioSource>();
        src->loop = true;
        src->spatialBlend = 0;
        src->volume = 0;
        src->bus = eng::AudioBus::Music;
        return eng::Ref<eng::AudioSource>(src);
    };
    // Only missing sources are created, so one assigned earlier is kept.
    if (!menuMusic) menuMusic = make("menuMusic");
    if (!ingameMusic) ingameMusic = make("ingameMusic");
    if (!ingameBossMusic) ingameBossMusic = make("ingameBossMusic");
}

// Silences the music at once. The fades are killed before the volumes are set, because one still
// running would write its own volume over the 0.
void EffectManager::RefeshMusic() {
    for (eng::Tween* t : {&menuFade_, &ingameFade_, &bossFade_}) {
        t->Kill(false);
        *t = eng::Tween();
    }
    for (eng::AudioSource* s : {menuMusic.get(), ingameMusic.get(), ingameBossMusic.get()}) {
        if (!s) continue;
        s->volume = 0;
        s->Stop();
    }
}

// Going from the menu (0.24, 0, 0) to play (0, 0.2, 0), the menu track sinks for 2 s and then
// stops while the play track starts and reaches 0.2 after 0.5 s, so the two overlap. Without a
// DataManager music counts as switched on.
void EffectManager::SetBgMusic(float menu_vl, float ingame_vl, float ingame_boss_vl) {
    auto* dm = DataManager::Instance();
    if (dm && !dm->IsMusicOn()) {
        RefeshMusic();
        return;
    }
    SetBg(menuMusic.get(), menu_vl, 2.0f, menuFade_);
    SetBg(ingameMusic.get(), ingame_vl, 0.5f, ingameFade_);
    SetBg(ingameBossMusic.get(), ingame_boss_vl, 0.5f, bossFade_);
}

// Fades run on unscaled time: the pause popup's time scale of 0 holds the
// game, not the music.
void EffectManager::SetBg(eng::AudioSource* source, float volume, float timefade, eng::Tween& tweener) {
    if (!source) return;
    // A fade up needs a running source. One that is already playing is left alone, so a change of
    // volume does not restart the song.
    if (volume > 0 && !source->isPlaying()) source->Play();
    // A fade under way stops here too, also when the volume already is the
    // target: left running it would carry the track away from the target it
    // was just given, with nothing left holding its handle.
    tweener.Kill(false);
    if (source->volume == volume) {
        tweener = eng::Tween();
        // No fade is created on this path, so its completion callback can't stop the source; it
        // has to happen here.
        if (volume == 0 && source->isPlaying()) source->Stop();  // already silent
        return;
    }
    // The callbacks run on later frames, when the source may be gone. They hold a Ref and test it
    // on each call instead of keeping the raw pointer.
    eng::Ref<eng::AudioSource> src(source);
    tweener = world()
                  .tweens()
                  .Float(source->volume, volume, timefade,
                         [src](float v) {
                             if (eng::AudioSource* s = src.get()) s->volume = v;
                         })
                  .SetUpdate(true)
                  .SetLink(source)
                  .OnComplete([src, volume] {
                      eng::AudioSource* s = src.get();
                      // Only a fade to 0 ends in a stop; one to any other volume leaves the track
                      // playing.
                      if (volume == 0 && s && s->isPlaying()) s->Stop();
                  });
}

// ---- spawning -------------------------------------------------------------------------

eng::GameObject* EffectManager::SpawnEffect(const eng::Template& prefab, const eng::Vec3& pos, const eng::Quat& rotate,
                                            eng::Transform* parent) {
    // An unnamed template was not loaded. The spawn is dropped and the caller gets null, so
    // results of the Spawn methods need a test before use.
    if (prefab.name.empty()) return nullptr;
    eng::Ref<Kovalt::Effect> fx = ObjectPool::Get<Kovalt::Effect>(prefab.name);
    if (!fx) {
        // The pool had none left: build another, under the given parent or else under this
        // manager.
        eng::GameObject* go = world().Instantiate(prefab, parent ? parent : &transform());
        Kovalt::Effect* e = go->GetComponent<Kovalt::Effect>();
        if (!e) e = go->AddComponent<Kovalt::Effect>();
        fx = e;
    }
    eng::GameObject* go = fx->gameObject();
    // A reused effect still hangs where its last use left it, so the parent has to be set again.
    // This comes before the position, which then places the effect at `pos` in the world whatever
    // the parent's own place.
    if (parent) go->transform().SetParent(parent, true);
    go->transform().SetPosition(pos);
    go->SetActive(true);
    if (rotate.x != 0 || rotate.y != 0 || rotate.z != 0 || rotate.w != 0) go->transform().SetRotation(rotate);
    // Stamps the effect with its template name, the same key the pool uses.
    fx->type = prefab.name;
    return go;
}

eng::GameObject* EffectManager::SpawnSoundEffect(const eng::ClipRef& clip, const eng::Vec3& pos, float _3d,
                                                 float pitch) {
    // The sound switch is tested before a player is taken, so a muted sound costs nothing from the
    // pool. Without a DataManager sound counts as on. Callers get null when muted.
    auto* dm = DataManager::Instance();
    if (dm && !dm->IsSoundOn()) return nullptr;
    eng::Ref<Kovalt::SoundInfo> si = ObjectPool::Get<Kovalt::SoundInfo>();
    if (!si) {
        // Covers a spawn that comes before OnAwake has set the template.
        if (!soundEffectPrefab.build) soundEffectPrefab = SoundPlayerTemplate();
        eng::GameObject* go = world().Instantiate(soundEffectPrefab, &transform());
        Kovalt::SoundInfo* s = go->GetComponent<Kovalt::SoundInfo>();
        if (!s) s = go->AddComponent<Kovalt::SoundInfo>();
        si = s;
    }
    eng::GameObject* go = si->gameObject();
    go->SetActive(true);
    go->transform().SetPosition(pos);
    si->PlaySound(clip, 1, _3d, pitch);
    return go;
}

void EffectManager::PlayFrom(const std::vector<eng::ClipRef>* set, const eng::Vec3& pos, float _3d, float pitch) {
    if (const eng::ClipRef* c = PickFrom(set)) SpawnSoundEffect(*c, pos, _3d, pitch);
}

void EffectManager::ShakeCamera(float weight) {
    if (auto* cam = Controller::PlayerCamera::Instance()) cam->Shake(weight);
}

void EffectManager::RumbleHeroHit(float weight) {
    const float w = eng::math::Clamp01(weight);
    // Clamping keeps the values in range for any weight: strengths 0.15 to 0.5 and 0.35 to 0.75,
    // length 60 to 140. A weight of 0.5 gives 0.325, 0.55 and 100.
    eng::Haptics::Rumble(0.15f + 0.35f * w, 0.35f + 0.4f * w, int(60 + 80 * w));
}

void EffectManager::RumbleHeroHurt(float weight) {
    // Runs from 0.55, 0.45 and 140 up to 1, 0.8 and 300, so the lightest blow taken lasts as long
    // as the heaviest one dealt.
    const float w = eng::math::Clamp01(weight);
    eng::Haptics::Rumble(0.55f + 0.45f * w, 0.45f + 0.35f * w, int(140 + 160 * w));
}

static const eng::Quat kKeep(0, 0, 0, 0);  // all zero: keep the orientation

void EffectManager::SpawnHitEffect(const eng::Vec3& pos) { SpawnEffect(hitEffectPrefab, pos, kKeep); }
void EffectManager::SpawnExplosionEffect(const eng::Vec3& pos) {
    SpawnEffect(explosionEffectPrefab, pos, kKeep);
    // The nearer the hero, the harder the blast shakes the view.
    auto* cm = CharacterManager::Instance();
    // No manager or no hero means no shake; the effect itself has already been spawned.
    if (const Controller::Character* hero = cm ? cm->player() : nullptr) {
        const float d = glm::length(hero->transform().position() - pos);
        // Full strength of 0.7 up to a distance of 3, then a straight fall to nothing at 15. At 9
        // it is 0.7 * (1 - 6 / 12) = 0.35. The clamp holds it at 0.7 closer in and at 0 farther
        // out.
        ShakeCamera(0.7f * eng::math::Clamp01(1 - (d - 3) / 12));
    }
}
void EffectManager::SpawnFireEffect(const eng::Vec3& pos) { SpawnEffect(fireEffectPrefab, pos, kKeep); }
void EffectManager::SpawnImpactEffect(const eng::Vec3& pos) { SpawnEffect(impactEffectPrefab, pos, kKeep); }
void EffectManager::SpawnJumpEffect(const eng::Vec3& pos) {
    SpawnEffect(jumpEffectPrefab, pos + eng::Vec3(0, 0.1f, 0), kKeep);
}
void EffectManager::SpawnStepEffect(const eng::Vec3& pos) { SpawnEffect(stepEffectPrefab, pos, kKeep); }
void EffectManager::SpawnWinEffect(const eng::Vec3& pos) { SpawnEffect(winEffectPrefab, pos, kKeep); }
void EffectManager::SpawnUpgradeEffect(const eng::Vec3& pos) { SpawnEffect(upgradeEffect, pos, kKeep); }
void EffectManager::SpawnSkillBossEffect(const eng::Vec3& pos) { SpawnEffect(skillBossEffect, pos, kKeep); }
void EffectManager::SpawnSlashEffect(const eng::Vec3& pos, const eng::Quat& rotate, int slashid) {
    // Ids without a template are ignored: with two slashes loaded, 0 and 1 spawn and 2 or -1 does
    // nothing.
    if (slashid < 0 || size_t(slashid) >= slashEffectPrefabs.size()) return;
    SpawnEffect(slashEffectPrefabs[size_t(slashid)], pos, rotate);
}
// The item effects hang under `parent` and so move along with it, but `pos` is still a world
// position, not an offset from the parent.
void EffectManager::SpawnItemAttackEffect(const eng::Vec3& pos, eng::Transform* parent) {
    SpawnEffect(itemAttackEffect, pos, kKeep, parent);
}
void EffectManager::SpawnItemShieldEffect(const eng::Vec3& pos, eng::Transform* parent) {
    SpawnEffect(itemShieldEffect, pos, kKeep, parent);
}
void EffectManager::SpawnItemHealthEffect(const eng::Vec3& pos, eng::Transform* parent) {
    SpawnEffect(itemHealthEffect, pos, kKeep, parent);
}
void EffectManager::SpawnItemCoinEffect(const eng::Vec3& pos, eng::Transform* parent) {
    SpawnEffect(itemCoinEffect, pos, kKeep, parent);
}

const std::vector<eng::ClipRef>* EffectManager::SwingSet(SoundType t) const {
    // There is no default case, so a compiler that checks enum switches can point out a new
    // SoundType that lacks a family. The null below reaches PlayFrom, which then plays nothing.
    switch (t) {
        case SoundType::hand: return &swings;
        case SoundType::sword: return &sword_swings;
        case SoundType::spear: return &spear_swings;
    }
    return nullptr;
}

const std::vector<eng::ClipRef>* EffectManager::HurtSet(VoiceType v) const {
    switch (v) {
        case VoiceType::male: return &hurts;
        case VoiceType::female: return &hurts_female;
        case VoiceType::boss_male: return &hurst_boss_male;
    }
    return nullptr;
}

// One pause is shared by hit sounds of all types; the type is accepted but does not affect the
// choice of clip.
void EffectManager::SpawnSoundHitEffect(const eng::Vec3& pos, SoundType) {
    if (hit_time != 0) return;
    // The pitch lands between 0.93 and 1.07 of the recorded one.
    PlayFrom(&hits, pos, 1, 1 + feelRandom_.Range(-kHitPitchSpread, kHitPitchSpread));
    // Hits in the next 0.1 s stay silent until Update has counted this down, so a swing that
    // strikes several enemies in one frame sounds once. The pause starts even when the sound
    // switch kept this one from playing.
    hit_time = 0.1f;
}
void EffectManager::SpawnSoundSwingsEffect(const eng::Vec3& pos, SoundType t) { PlayFrom(SwingSet(t), pos, 1); }
void EffectManager::SpawnSoundHurtEffect(const eng::Vec3& pos, VoiceType v) { PlayFrom(HurtSet(v), pos, 1); }
void EffectManager::SpawnSoundAttackEffect(const eng::Vec3& pos) { PlayFrom(&attacks, pos, 1); }
void EffectManager::SpawnSoundStepEffect(const eng::Vec3& pos) { PlayFrom(&footSteps, pos, 1); }
void EffectManager::SpawnSoundExplosionEffect(const eng::Vec3& pos) { PlayFrom(&explosions, pos, 1); }
void EffectManager::SpawnFireSoundEffect(const eng::Vec3& pos) { PlayFrom(&fireSounds, pos, 1); }
void EffectManager::SpawnKnifeThrowSound(const eng::Vec3& pos) { PlayFrom(&knifeThrows, pos, 1); }
void EffectManager::SpawnKnifeDetectSound(const eng::Vec3& pos) { PlayFrom(&knifeDetects, pos, 1); }
void EffectManager::SpawnJumpUpSoundEffect(const eng::Vec3& pos) {
    // SpawnSoundEffect does not test the clip itself, so an unset one is stopped here, before it
    // takes a player out of the pool. The other single clips below do the same.
    if (jumpUpSound) SpawnSoundEffect(jumpUpSound, pos, 1);
}
void EffectManager::SpawnLandingSoundEffect(const eng::Vec3& pos) {
    if (landingSound) SpawnSoundEffect(landingSound, pos, 1);
}
void EffectManager::SpawnDashSound(const eng::Vec3& pos) {
    if (dashSound) SpawnSoundEffect(dashSound, pos, 1);
}
void EffectManager::SpawnSoundFightEffect(const eng::Vec3& pos) {
    if (fight) SpawnSoundEffect(fight, pos, 0);
}
void EffectManager::SpawnPickUpItemSound(const eng::Vec3& pos) {
    if (pickUpItemSound) SpawnSoundEffect(pickUpItemSound, pos, 0);
}
void EffectManager::SpawnUpgradeSound(const eng::Vec3& pos) {
    if (upgradeSound) SpawnSoundEffect(upgradeSound, pos, 0);
}
void EffectManager::SpawnVibrationSound(const eng::Vec3& pos) {
    if (vibrationSound) SpawnSoundEffect(vibrationSound, pos, 0);
}
void EffectManager::SpawnSoundClickBtn() {
    // A button click has no place in the world, so the origin is passed, with 0 for `_3d`.
    if (clickBtn) SpawnSoundEffect(clickBtn, eng::Vec3(0), 0);
}

}  // namespace Kovalt::Manager
