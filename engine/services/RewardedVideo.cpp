/*
 * Plays a pretend rewarded video from load to reward and draws it. Init or the close of a video
 * starts a load; Step counts it down and raises availability, ShowRewardedVideo uses the video up
 * and starts play, Step grants the reward when the time runs out, and Skip closes it. Init has to
 * come first, as shows are refused until then. The overlay drives this by calling Step from its
 * Update, then copies the service's playing and reward state onto its canvas.
 */
#include "engine/services/RewardedVideo.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Time.h"
#include "engine/core/World.h"
#include "engine/ui/Builder.h"
#include "engine/ui/Button.h"
#include "engine/ui/KeyTarget.h"

namespace eng {

namespace {
std::unique_ptr<RewardedVideoService>& MainSlot() {
    static std::unique_ptr<RewardedVideoService> s =
        std::make_unique<SimulatedVideoService>(SimulatedVideoService::Mode::Never);
    return s;
}
}  // namespace

RewardedVideoService& RewardedVideoService::Main() { return *MainSlot(); }
// A null service is ignored, so Main() can dereference the slot unchecked. A replacement destroys
// the previous service along with its events, so listeners have to be added again on the new one.
void RewardedVideoService::SetMain(std::unique_ptr<RewardedVideoService> s) {
    if (s) MainSlot() = std::move(s);
}

// On an unknown word `out` keeps its value, so a caller's default survives.
bool SimulatedVideoService::ParseMode(std::string_view t, Mode& out) {
    if (t == "instant") out = Mode::Instant;
    else if (t == "never") out = Mode::Never;
    else if (t == "simulated") out = Mode::Simulated;
    else return false;
    return true;
}

SimulatedVideoService::SimulatedVideoService(Mode mode, uint64_t seed) : mode_(mode), random_(seed) {}

void SimulatedVideoService::Init(std::string_view key) {
    appKey_ = std::string(key);
    initialized_ = true;
    if (mode_ == Mode::Instant) SetAvailable(true);
    else if (mode_ == Mode::Simulated) StartLoad();
}

void SimulatedVideoService::SetAvailable(bool a) {
    // A repeated value raises no event. The flag is stored before the event, so a listener that
    // asks the service sees the new state.
    if (a == available_) return;
    available_ = a;
    onRewardedVideoAvailabilityChanged.Invoke(a);
}

void SimulatedVideoService::StartLoad() {
    if (CappedSeconds() > 0) {  // no video until the oldest show of the hour is an hour old
        waitingCap_ = true;
        return;
    }
    loading_ = true;
    loadLeft_ = random_.Range(minLoadSeconds, maxLoadSeconds);
}

// Dropping the oldest entries keeps at most cap_ of them, which CappedSeconds relies on: the front
// is then the show whose hour must end first. A negative cap becomes 0.
void SimulatedVideoService::SetFrequencyCap(int perHour) {
    cap_ = std::max(0, perHour);
    while (cap_ > 0 && int(shows_.size()) > cap_) shows_.pop_front();
}

float SimulatedVideoService::CappedSeconds() const {
    constexpr double kHour = 3600;
    if (mode_ != Mode::Simulated || cap_ <= 0 || int(shows_.size()) < cap_) return 0;
    // With a cap of 2, shows at 100 s and 900 s and the clock at 1000 s, the wait is 100 + 3600 -
    // 1000 = 2700 s.
    return float(std::max(0.0, shows_.front() + kHour - clock_));
}

void SimulatedVideoService::ShowRewardedVideo() {
    if (!initialized_ || !available_ || playing_) {
        onRewardedVideoAdShowFailed.Invoke("no video ready");
        return;
    }
    if (mode_ == Mode::Instant) {
        onRewardedVideoAdOpened.Invoke();
        onRewardedVideoAdStarted.Invoke();
        onRewardedVideoAdEnded.Invoke();
        onRewardedVideoAdRewarded.Invoke("DefaultRewardedVideo");
        onRewardedVideoAdClosed.Invoke();
        return;  // stays available
    }
    // Simulated: the loaded video is used up; about one show in ten finds no fill.
    SetAvailable(false);
    // A no-fill leaves playing_ false, so no opened or closed event follows; the next load has to
    // start here because Finish will not run.
    if (random_.Value() < noFillChance) {
        onRewardedVideoAdShowFailed.Invoke("no fill");
        StartLoad();
        return;
    }
    if (cap_ > 0) {  // a video shown counts against the cap (a no-fill does not)
        shows_.push_back(clock_);
        while (int(shows_.size()) > cap_) shows_.pop_front();
    }
    playing_ = true;
    rewarded_ = false;
    playLeft_ = playSeconds;
    onRewardedVideoAdOpened.Invoke();
    onRewardedVideoAdStarted.Invoke();
}

void SimulatedVideoService::Step(float dt) {
    // A pause also stops clock_, so paused time counts neither towards loading and playing nor
    // towards the cap's hour.
    if (paused_ || dt <= 0) return;
    clock_ += dt;
    if (waitingCap_ && CappedSeconds() <= 0) {
        waitingCap_ = false;
        StartLoad();
    }
    if (loading_) {
        loadLeft_ -= dt;
        if (loadLeft_ <= 0) {
            loading_ = false;
            SetAvailable(true);
        }
    }
    // rewarded_ makes the reward fire once per show; playing_ stays true afterwards, until Skip
    // closes the video.
    if (playing_ && !rewarded_) {
        playLeft_ = std::max(0.0f, playLeft_ - dt);
        if (playLeft_ <= 0) {
            rewarded_ = true;
            onRewardedVideoAdEnded.Invoke();
            onRewardedVideoAdRewarded.Invoke("DefaultRewardedVideo");
        }
    }
}

void SimulatedVideoService::Skip() {
    if (!playing_) return;
    Finish();
}

void SimulatedVideoService::Finish() {
    // Cleared before the event, so a listener sees the video as closed. A show requested from that
    // listener is still refused, since the next load starts after it.
    playing_ = false;
    onRewardedVideoAdClosed.Invoke();
    StartLoad();
}

// ---- RewardedVideoOverlay ---------------------------------------------------------------

void RewardedVideoOverlay::Awake() {
    GameObject* root = ui::CanvasRoot(world(), "VideoOverlay", 1000, &transform());
    canvas_ = root;
    ui::Rect(root, "Backdrop", {0.5f, 0.5f}, {0, 0}, {1080, 1920}, Color(0.02f, 0.02f, 0.05f, 0.96f));
    ui::Icon(root, "VideoIcon", "video", {0.5f, 0.5f}, {0, -260}, {220, 220}, Color(1, 1, 1, 0.9f));
    title_ = ui::Label(root, "VideoTitle", "Rewarded video", 72, {0.5f, 0.5f}, {0, -60}, {900, 100});
    countdown_ = ui::Label(root, "VideoCountdown", "", 56, {0.5f, 0.5f}, {0, 60}, {900, 90},
                           Color(0.96f, 0.95f, 0.91f, 1));
    Image* btn = ui::Panel(root, "CloseVideo", {0.5f, 0.5f}, {0, 240}, {420, 140}, ui::Rgb(0xF6B93B), 28, true);
    ui::Label(btn->gameObject(), "Label", "Close", 56, {0.5f, 0.5f}, {0, 0}, {400, 120}, ui::Rgb(0x1E2A44),
              TextAlign::MiddleCenter, TextEffect::None);
    auto* b = btn->gameObject()->AddComponent<Button>();
    b->onClick.Add([] {
        if (auto* s = dynamic_cast<SimulatedVideoService*>(&RewardedVideoService::Main())) s->Skip();
    });
    close_ = btn->gameObject();
    // Over everything while it shows: Escape and Enter close it once the
    // reward is earned and reach nothing beneath it before that.
    auto* keys = root->AddComponent<KeyTarget>();
    keys->layer = 1000;
    keys->modal = true;
    keys->backButton = b;
    keys->mainButton = b;
    // Only the child canvas is switched off; this component's own object stays active, because
    // Update is what shows the canvas again.
    root->SetActive(false);
}

void RewardedVideoOverlay::Update() {
    auto* s = dynamic_cast<SimulatedVideoService*>(&RewardedVideoService::Main());
    if (!s) return;
    // Unscaled time is needed because the overlay itself sets the time scale to 0 during a video,
    // which would freeze the countdown.
    s->Step(Time::UnscaledDeltaTime());
    GameObject* root = canvas_.get();
    if (!root) return;
    if (root->activeSelf() != s->playing()) root->SetActive(s->playing());
    // Acts only when playing changes; saving the scale on each frame would overwrite the game's
    // value with the 0 set here.
    if (s->playing() != holding_) {
        holding_ = s->playing();
        if (holding_) {
            heldScale_ = Time::TimeScale();
            Time::SetTimeScale(0);
        } else {
            Time::SetTimeScale(heldScale_);
        }
    }
    if (!s->playing()) return;
    // Rounding up shows 2.2 s as 3, so 0 is reached only when the time is used up, in the same
    // Step that earns the reward.
    const int secs = int(std::ceil(s->playLeft()));
    if (secs != shownSeconds_) {
        shownSeconds_ = secs;
        if (Text* t = countdown_.get()) {
            if (s->rewardEarned()) t->SetText("Reward earned");
            else t->SetText("Reward in %d s", secs);
        }
    }
    if (GameObject* c = close_.get(); c && c->activeSelf() != s->rewardEarned()) c->SetActive(s->rewardEarned());
}

void RewardedVideoOverlay::OnDestroy() {
    // Destroyed in mid-video, the overlay gives the time scale back, or the game would stay
    // frozen.
    if (holding_) Time::SetTimeScale(heldScale_);
    holding_ = false;
}

}  // namespace eng
