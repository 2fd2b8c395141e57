#pragma once
// SettingPopup: opened from the main menu's gear. Two ticks switch sound
// effects and music (the "SOUND" and "MUSIC" entries of the store, through
// DataManager); two buttons open the store page for rating and the privacy
// policy.
#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "game/UI/BasePopup.h"

namespace Kovalt::UI {

class SettingPopup : public BasePopup {
public:
    eng::Ref<eng::GameObject> soundTick, musicTick;
    // Settings of the build (content/settings.json).
    std::string appIdentifier;
    std::string privacyPolicyUrl;

    void OnShow() override;
    void RefeshState();
    void OnClick_Sound();
    void OnClick_Music();
    void OnClick_Rate();
    void OnClick_Privacy();

    // The popup as the game scene shows it, built hidden under `root`.
    static SettingPopup* Build(eng::GameObject* root);
};

}  // namespace Kovalt::UI
