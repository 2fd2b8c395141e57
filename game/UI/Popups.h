#pragma once
// The popups and the hero selection screen that GuiManager opens. They are
// laid out in the game scene with their buttons bound; their contents (daily
// reward, shop gift, pause, settings, hero selection) build on these classes.
#include "engine/core/Component.h"
#include "game/UI/BasePopup.h"
#include "game/UI/PausePopup.h"
#include "game/UI/SettingPopup.h"

namespace Kovalt::UI {

class DailyPopup : public BasePopup {};
class ShopPopup : public BasePopup {};

class SkinScreen : public eng::Component {};

}  // namespace Kovalt::UI
