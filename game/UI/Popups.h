#pragma once
// The popups and the hero selection screen that GuiManager opens. They are
// laid out in the game scene with their buttons bound; their contents (daily
// reward, shop gift, pause, settings, hero selection) build on these classes.
#include "engine/core/Component.h"
#include "game/UI/BasePopup.h"
#include "game/UI/DailyPopup.h"
#include "game/UI/PausePopup.h"
#include "game/UI/SettingPopup.h"
#include "game/UI/ShopPopup.h"
#include "game/UI/SkinScreen.h"
