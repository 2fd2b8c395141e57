#pragma once
// The popups and the hero selection screen that GuiManager opens. They are
// laid out in the game scene with their buttons bound; their contents (daily
// reward, shop gift, pause, settings, hero selection) build on these classes.
#include "engine/core/Component.h"
#include "game/UI/BasePopup.h"
#include "game/UI/DailyPopup.h"
#include "game/UI/ShopPopup.h"
#include "game/UI/SkinScreen.h"

namespace Kovalt::UI {

class PausePopup : public BasePopup {};
class SettingPopup : public BasePopup {};

}  // namespace Kovalt::UI
