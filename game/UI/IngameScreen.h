#pragma once
// IngameScreen: the HUD while a level is played: level, one marker per arena
// section, the coins of this level, the combo counter with its cheers, the
// two buff bars and the pause button. It keeps no game state: the gameplay
// and map managers push every change into it.
#include <array>
#include <string>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "engine/ui/RectTransform.h"

namespace Kovalt::UI {

class IngameScreen : public eng::Component {
public:
    eng::Ref<eng::GameObject> combo;
    eng::Ref<eng::Text> comboText;
    eng::Ref<eng::Text> toastText;
    eng::Ref<eng::Text> stageText;
    eng::Ref<eng::Text> coinText;
    eng::Ref<eng::RectTransform> attackBar;
    eng::Ref<eng::Image> attackFillBar;
    eng::Ref<eng::RectTransform> coinBar;
    eng::Ref<eng::Image> coinFillBar;
    std::vector<eng::Ref<eng::GameObject>> stages;
    std::array<std::string, 4> toasts{"NICE!!!", "AMAZING!!", "GOOD!!", "AWESOME!!"};

    void UpdateCombo(int _combo);
    void UpdateCoin(int _totalCoin);
    void UpdateStage();
    void ActiveAttackItem();
    void UpdateAttackItem(float fillAmount);
    void DeactiveAttackItem();
    void ActiveCoinItem();
    void UpdateCoinItem(float fillAmount);
    void DeactiveCoinItem();
    void OnClick_Pause();

    void OnEnable() override;

private:
    void OnRefesh();
    void SlideBar(eng::RectTransform* bar, float x);
};

}  // namespace Kovalt::UI
