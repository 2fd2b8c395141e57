#pragma once
// UILoading: the loading screen of the first scene. It loads the game scene
// in the background behind a bar that always takes four seconds to fill, and
// lets the game scene in once the bar is full.
#include <memory>

#include "engine/core/Component.h"
#include "engine/core/Object.h"
#include "engine/ui/Image.h"

namespace eng {
struct AsyncOperation;
class World;
}

namespace Kovalt::UI {

class UILoading : public eng::Component {
public:
    eng::Ref<eng::Image> imgProgressBar;
    float loadSeconds = 4;  // how long the bar takes (0: the game scene at once, for headless runs)

    void Start() override;

    float Progress() const { return curValue; }
    void SetProgress(float v);

private:
    std::shared_ptr<eng::AsyncOperation> async;
    float curValue = 0;
};

// The loading scene's screen: the game's name, the bar and a tip.
UILoading* BuildLoadingScreen(eng::World& world, float seconds = 4);

}  // namespace Kovalt::UI
