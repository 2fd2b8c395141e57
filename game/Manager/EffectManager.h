#pragma once
// EffectManager: puts short-lived particle effects and one-shot sounds into
// the world. Every hit, swing, landing, explosion, pick-up and upgrade asks it
// by name; it reuses finished effects and sound players through the object
// pool, draws a random clip of the right family, throttles hit sounds and
// honours the player's sound switch. Persistent (created with the managers).
//
// Templates come from content/effects/*.json (docs/effects.md); clip
// families from the sound library (content/sounds/), by the same names.
#include <array>
#include <string>
#include <vector>

#include "engine/audio/AudioClip.h"
#include "engine/core/MathUtil.h"
#include "engine/core/World.h"
#include "engine/platform/Random.h"
#include "game/Core/Types.h"
#include "game/Utility/Singleton.h"

namespace eng {
class AudioSource;
class SoundLibrary;
class Transform;
}

namespace Kovalt::Manager {

class EffectManager : public Kovalt::Singleton<EffectManager> {
public:
    // World effects.
    eng::Template hitEffectPrefab, explosionEffectPrefab, stepEffectPrefab, jumpEffectPrefab, winEffectPrefab,
        fireEffectPrefab, impactEffectPrefab;
    std::vector<eng::Template> slashEffectPrefabs;  // by slash id
    eng::Template itemAttackEffect, itemShieldEffect, itemHealthEffect, itemCoinEffect;
    eng::Template upgradeEffect, skillBossEffect;
    eng::Template soundEffectPrefab;  // the sound player (built in when unset)

    // Single clips and clip families.
    eng::ClipRef fight, clickBtn, jumpUpSound, landingSound, dashSound, pickUpItemSound, upgradeSound, vibrationSound;
    std::vector<eng::ClipRef> hits, swings, sword_swings, spear_swings, attacks, hurts, hurts_female, hurst_boss_male,
        explosions, footSteps, fireSounds, knifeThrows, knifeDetects;

    float hit_time = 0;
    // Where the templates were read from; empty means <content>/effects.
    std::string effectsDir;
    bool loadContent = true;  // read effectsDir and the audio system's library at OnAwake

    void OnAwake() override;
    void Update() override;

    // Effect templates from a folder of effect documents; false with a message naming the file and entry.
    bool LoadEffects(const std::string& dir, std::string* error = nullptr);
    // The clip families and single clips by their names in the library.
    void LoadClips(const eng::SoundLibrary& lib);

    eng::GameObject* SpawnEffect(const eng::Template& prefab, const eng::Vec3& pos, const eng::Quat& rotate,
                                 eng::Transform* parent = nullptr);
    eng::GameObject* SpawnSoundEffect(const eng::ClipRef& clip, const eng::Vec3& pos, float _3d, float pitch = 1);

    void SpawnHitEffect(const eng::Vec3& pos);
    void SpawnExplosionEffect(const eng::Vec3& pos);
    void SpawnFireEffect(const eng::Vec3& pos);
    void SpawnImpactEffect(const eng::Vec3& pos);
    void SpawnJumpEffect(const eng::Vec3& pos);
    void SpawnStepEffect(const eng::Vec3& pos);
    void SpawnWinEffect(const eng::Vec3& pos);
    void SpawnUpgradeEffect(const eng::Vec3& pos);
    void SpawnSkillBossEffect(const eng::Vec3& pos);
    void SpawnSlashEffect(const eng::Vec3& pos, const eng::Quat& rotate, int slashid);
    void SpawnItemAttackEffect(const eng::Vec3& pos, eng::Transform* parent);
    void SpawnItemShieldEffect(const eng::Vec3& pos, eng::Transform* parent);
    void SpawnItemHealthEffect(const eng::Vec3& pos, eng::Transform* parent);
    void SpawnItemCoinEffect(const eng::Vec3& pos, eng::Transform* parent);

    void SpawnSoundHitEffect(const eng::Vec3& pos, SoundType soundType);
    void SpawnSoundSwingsEffect(const eng::Vec3& pos, SoundType soundType);
    void SpawnSoundHurtEffect(const eng::Vec3& pos, VoiceType voice);
    void SpawnSoundAttackEffect(const eng::Vec3& pos);
    void SpawnSoundStepEffect(const eng::Vec3& pos);
    void SpawnSoundExplosionEffect(const eng::Vec3& pos);
    void SpawnFireSoundEffect(const eng::Vec3& pos);
    void SpawnKnifeThrowSound(const eng::Vec3& pos);
    void SpawnKnifeDetectSound(const eng::Vec3& pos);
    void SpawnJumpUpSoundEffect(const eng::Vec3& pos);
    void SpawnLandingSoundEffect(const eng::Vec3& pos);
    void SpawnDashSound(const eng::Vec3& pos);
    void SpawnSoundFightEffect(const eng::Vec3& pos);
    void SpawnPickUpItemSound(const eng::Vec3& pos);
    void SpawnUpgradeSound(const eng::Vec3& pos);
    void SpawnVibrationSound(const eng::Vec3& pos);
    void SpawnSoundClickBtn();

    // ---- feel: looks, sound and touch only --------------------------------------
    // Hit sounds play up to this much higher or lower (a fraction), so a
    // long combo does not drone. The variation has its own random numbers:
    // the game's seeded ones, and so a replay, are never touched.
    static constexpr float kHitPitchSpread = 0.07f;
    // A heavy blow shakes the fight view by `weight` (0..1).
    void ShakeCamera(float weight);
    // The game controllers rumble: the hero's own hits lightly, the blows it
    // takes harder; `weight` 0..1 scales strength and length.
    void RumbleHeroHit(float weight);
    void RumbleHeroHurt(float weight);

    // ---- music ---------------------------------------------------------------------
    // Three looping tracks, each on its own source under this object. Instead
    // of switching tracks each source fades toward a target volume (the menu
    // track over 2 s, the fight and boss tracks over 0.5 s); a source faded to
    // silence stops, a silent one given a target starts. With the player's
    // music switch off everything is silent and stopped at once.
    //   main screen 0.24, 0, 0; play 0, 0.2, 0; boss section 0, 0, 0.2
    eng::Ref<eng::AudioSource> menuMusic, ingameMusic, ingameBossMusic;
    void SetBgMusic(float menu_vl, float ingame_vl, float ingame_boss_vl);

    // The family a swing or hurt draws from (null for values outside the enum).
    const std::vector<eng::ClipRef>* SwingSet(SoundType t) const;
    const std::vector<eng::ClipRef>* HurtSet(VoiceType v) const;
    // The effect templates by name, as loaded ("hit", "slash_0", ...).
    const eng::Template* FindTemplate(std::string_view name) const;
    // An enemy joins the scene: the pools grow by its share of a crowd's
    // effects now, so its fight does not build them mid-frame.
    void ReserveForEnemy();

private:
    void MakeMusicSources();
    void ReservePools();
    // Built at start-up: more sound players than a 200-level session ever had
    // sounding at once (35), fewer than the mixer's 64 voices; more explosions
    // than it ever showed at once (5); more hit and impact effects than a
    // 700-level session showed at once (7 and 4).
    static constexpr int kSoundPlayerReserve = 48;
    static constexpr int kExplosionReserve = 8;
    static constexpr int kHitReserve = 12;
    static constexpr int kImpactReserve = 8;
    static constexpr int kFireReserve = 4;   // a gunner's muzzle flash
    static constexpr int kSlashReserve = 2;  // per kind of slash
    // On top of those, each enemy set up in a scene brings its share of the
    // effects a crowd keeps alive at once (measured in a 100-enemy arena:
    // about 2 sound players, 0.3 explosions, 0.2 fires and hits, 0.1 impacts
    // and slashes per enemy), up to a cap reached near 100 enemies.
    struct CrowdShare {
        int perTenEnemies;
        int most;
        int built = 0;
    };
    CrowdShare crowdSound_{20, 208}, crowdExplosion_{3, 24}, crowdFire_{2, 24}, crowdHit_{2, 16}, crowdImpact_{1, 12},
        crowdSlash_{1, 10};
    int crowdEnemies_ = 0;
    void BuildSoundPlayer();
    void BuildEffect(const eng::Template& prefab);
    void RefeshMusic();
    void SetBg(eng::AudioSource* source, float volume, float timefade, eng::Tween& tweener);
    eng::Tween menuFade_, ingameFade_, bossFade_;
    void PlayFrom(const std::vector<eng::ClipRef>* set, const eng::Vec3& pos, float _3d, float pitch = 1);
    std::vector<eng::Template> loaded_;
    eng::Random feelRandom_{0x7e11};
};

}  // namespace Kovalt::Manager
