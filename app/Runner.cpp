#include "app/Runner.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "app/ArenaBot.h"
#include "app/Icon.h"
#include "app/LevelReport.h"
#include "app/PlatformServices.h"

#include "engine/core/FrameTimer.h"
#include "engine/core/Text.h"
#include "engine/core/World.h"
#include "engine/platform/Application.h"
#include "engine/platform/DataFolder.h"
#include "engine/platform/MessageBox.h"
#include "engine/platform/DateTime.h"
#include "engine/platform/DesktopNotify.h"
#include "engine/platform/Input.h"
#include "engine/platform/InputTape.h"
#include "engine/platform/Paths.h"
#include "engine/platform/Prefs.h"
#include "engine/platform/Random.h"
#include "engine/platform/Web.h"
#include "engine/platform/Window.h"
#include "engine/anim/Animator.h"
#include "engine/audio/AudioSystem.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Particles.h"
#include "engine/render/GpuResources.h"
#include "engine/render/Renderer.h"
#include "engine/services/RewardedVideo.h"
#include "game/UI/UiDemo.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/KeyTarget.h"
#include "engine/ui/Toast.h"
#include "game/Boot.h"
#include "game/Manager/DataManager.h"
#include "game/Services/AnalyticsSession.h"
#include "game/Services/FPSDisplay.h"
#ifdef __EMSCRIPTEN__
#include "web/src/PageState.h"
#endif

namespace tv {

namespace {
std::atomic<bool> g_quit{false};  // the window was closed
void OnSignal(int) { eng::Application::RequestQuit(); }

// Ctrl+C and SIGTERM stop the game at any time, also while it loads. A game
// started with them blocked (some launchers do) gets them back.
void CatchStopSignals() {
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    sigset_t stops;
    sigemptyset(&stops);
    sigaddset(&stops, SIGINT);
    sigaddset(&stops, SIGTERM);
    sigprocmask(SIG_UNBLOCK, &stops, nullptr);
}

// Between the steps of loading: true (and said) once a stop was asked for.
bool StoppedWhileLoading() {
    if (!eng::Application::QuitRequested()) return false;
    std::fprintf(stderr, "tarnvale: stopped while loading\n");
    return true;
}

constexpr float kHeadlessFrame = 1.0f / 60.0f;

uint64_t SeedFromClock() {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return uint64_t(std::chrono::duration_cast<std::chrono::microseconds>(now).count()) ^ uint64_t(getpid()) << 40;
}

// Where the device clock of a headless run starts: a run must not depend on
// the day it is made (the daily reward would).
eng::DateTime HeadlessClockStart() { return eng::DateTime::FromParts(2026, 6, 1, 10, 0, 0); }

// Whether `path` is one of the saved game's own files in `dir` (the stores,
// their SQLite side files and the backups kept of them, the lock, the
// analytics and its older part), by name or as the same file under another
// name (a link). A report or a recording written there would destroy it.
bool IsProfileFile(const std::string& dir, const std::string& path) {
    namespace fs = std::filesystem;
    static const char* const kOwn[] = {"prefs.db", "notifications.db", Kovalt::Services::AnalyticsSession::kFileName,
                                       ".lock"};
    auto own = [](const fs::path& p) {
        const std::string name = p.filename().string();
        for (const char* prefix : kOwn)
            if (name.rfind(prefix, 0) == 0) return true;
        return false;
    };
    std::error_code ec;
    const fs::path folder = fs::weakly_canonical(fs::absolute(dir, ec), ec);
    const fs::path target = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (target.parent_path() == folder && own(target)) return true;
    if (!fs::exists(target, ec)) return false;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (own(e.path()) && fs::equivalent(e.path(), target, ec)) return true;
    return false;
}

double PeakRssMegabytes() {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    return double(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux
}
// Reads the recording to replay and takes its settings (seed, video mode,
// clock) over the command line's: -1 to go on, else the exit code.
int LoadReplay(const RunOptions& opt, std::unique_ptr<eng::InputPlayer>& tape, uint64_t& seed, std::string& ads) {
    std::string err;
    tape = std::make_unique<eng::InputPlayer>();
    if (!tape->Load(opt.replay, &err)) {
        if (StoppedWhileLoading()) return 0;
        std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
        return 1;
    }
    if (const std::string* s = tape->Setting("seed")) {
        uint64_t recorded = 0;
        // Digits only, as --seed: "-1" would wrap around to 2^64 - 1.
        if (!eng::ParseUnsigned(*s, recorded)) {
            std::fprintf(stderr,
                         "tarnvale: %s: the recorded seed '%s' is not a whole number from 0 to "
                         "18446744073709551615\n",
                         opt.replay.c_str(), eng::Printable(*s).c_str());
            return 1;
        }
        if (opt.seedGiven && recorded != opt.seed) {
            std::fprintf(stderr,
                         "tarnvale: --seed %llu differs from the seed %llu the recording was made with; drop "
                         "--seed\n",
                         (unsigned long long)opt.seed, (unsigned long long)recorded);
            return 2;
        }
        seed = recorded;
    }
    if (const std::string* a = tape->Setting("ads")) {
        eng::SimulatedVideoService::Mode recorded;
        if (!eng::SimulatedVideoService::ParseMode(*a, recorded)) {
            std::fprintf(stderr, "tarnvale: %s: the recorded video mode '%s' is not instant, never or simulated\n",
                         opt.replay.c_str(), eng::Printable(*a).c_str());
            return 1;
        }
        if (opt.adsGiven && *a != opt.ads) {
            std::fprintf(stderr,
                         "tarnvale: --ads %s differs from the mode '%s' the recording was made with; drop --ads\n",
                         opt.ads.c_str(), a->c_str());
            return 2;
        }
        ads = *a;
    }
    if (const std::string* c = tape->Setting("clock")) {
        auto t = eng::DateTime::ParseRoundTrip(*c);
        if (!t) {
            std::fprintf(stderr, "tarnvale: %s: the recorded clock '%s' is not a date and time\n",
                         opt.replay.c_str(), eng::Printable(*c).c_str());
            return 1;
        }
        eng::DeviceClock::Set(*t);
    }
    if (!tape->complete())
        std::fprintf(stderr, "tarnvale: %s has no end line (was the run cut short?); replaying its %d frames\n",
                     opt.replay.c_str(), tape->endFrame());
    return -1;
}

// Opens the saved game (the profile store) in the data folder and locks the
// folder; `storesDir` is where the reminders and analytics go, the data
// folder when it can be written. -1 to go on, else the exit code.
int OpenSavedGame(const RunOptions& opt, std::string& storesDir, eng::DataFolderLock& folderLock) {
    std::string err;
    std::string dataDir = opt.dataDir;
    if (dataDir.empty() && opt.headless) {
        std::fprintf(stderr, "tarnvale: headless without --data-dir: playing on a temporary profile; nothing is "
                             "read or saved\n");
    } else {
        if (dataDir.empty()) dataDir = eng::DefaultDataDir();
        if (dataDir.empty())
            std::fprintf(stderr, "tarnvale: this system has no folder for saved games (no home directory?); playing "
                                 "without saving (choose one with --data-dir)\n");
    }
    if (!dataDir.empty()) {
        for (const auto& [flag, file] : {std::pair{"--report", &opt.report}, std::pair{"--record", &opt.record},
                                         std::pair{"--screenshot", &opt.screenshot}})
            if (!file->empty() && IsProfileFile(dataDir, *file)) {
                std::fprintf(stderr, "tarnvale: %s %s would write over the saved game's own file in %s; name another "
                                     "file\n",
                             flag, eng::Printable(*file).c_str(), dataDir.c_str());
                return 2;
            }
    }
    bool readOnly = false;
    if (!dataDir.empty()) {
        std::error_code ec;
        std::filesystem::create_directories(dataDir, ec);
        switch (folderLock.Acquire(dataDir, &err)) {
            case eng::DataFolderLock::Result::Locked:
                break;
            case eng::DataFolderLock::Result::InUse:
                std::fprintf(stderr,
                             "tarnvale: the data folder %s is in use by another Tarnvale game; close that one first, "
                             "or give this one a folder of its own with --data-dir\n",
                             dataDir.c_str());
                if (!opt.headless) {
                    // Started from the desktop's menu, nobody reads stderr: a
                    // dialog says it, or a desktop notification where no dialog
                    // can be shown (no dialog font on the display, say).
                    const std::string text = "Tarnvale is already open and playing this saved game.\n"
                                             "Switch to it, or close it and start again.\n\nSaved game: " +
                                             dataDir;
                    if (!eng::ShowErrorBox("Tarnvale is already running", text))
                        eng::ShowDesktopNotification("Tarnvale", "Tarnvale is already running", text);
                }
                return 1;
            case eng::DataFolderLock::Result::ReadOnly:
                readOnly = true;
                break;
            case eng::DataFolderLock::Result::Failed:
                break;  // the store's own open says what is wrong with the folder
        }
    }
    // A folder that cannot hold the profile (none on this system, not
    // writable) is said once; the game is played without saving.
    if (readOnly) {
        if (eng::Prefs::Main().OpenReadOnly(dataDir))
            std::fprintf(stderr, "tarnvale: %s cannot be written; playing its saved game without saving\n",
                         dataDir.c_str());
        else
            std::fprintf(stderr, "tarnvale: cannot save in %s (it cannot be written); playing without saving\n",
                         dataDir.c_str());
    } else if (!dataDir.empty() && !eng::Prefs::Main().Open(dataDir, &err)) {
        std::fprintf(stderr, "tarnvale: cannot save in %s (%s); playing without saving\n", dataDir.c_str(),
                     err.c_str());
        dataDir.clear();
    } else if (!dataDir.empty()) {
        storesDir = dataDir;
        if (!folderLock.held())
            std::fprintf(stderr, "tarnvale: cannot lock %s (%s): another game on this folder would go unnoticed\n",
                         dataDir.c_str(), err.c_str());
    }
    if (!eng::Prefs::Main().IsOpen() || dataDir.empty()) eng::Prefs::Main().Open("");
    return -1;
}

// Opens the window with its renderer (or the null renderer of a headless
// run) and adds the engine's systems in frame order; the sounds are loaded
// and the reminders that fell due are shown. -1 to go on, else the exit code.
int StartEngine(const RunOptions& opt, eng::Window& window, eng::World& world, PlatformServices& platform) {
    std::string err;
    const bool windowed = !opt.headless;
    if (windowed) {
        eng::WindowDesc desc;
        desc.vsync = !opt.uncapped;
        // Fullscreen (F11 or Alt+Enter) is remembered from the last run; a
        // screenshot is always taken of the plain window.
        desc.fullscreen = opt.screenshot.empty() && eng::Prefs::Main().GetInt("FULLSCREEN", 0) != 0;
        if (!window.Open(desc, &err)) {
            std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
            return 1;
        }
        window.SetIcon(DrawIcon(64), 64, 64);
        auto renderer = std::make_unique<eng::Renderer>(window);
        if (!renderer->Init(&err)) {
            std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
            return 1;
        }
        world.AddSystem<eng::Renderer>(std::move(renderer));
        platform.UseWindow(window);
    } else {
        // Nothing is drawn: the font and the sprites keep their sizes, not their pixels.
        eng::gpu::SetKeepPixels(false);
        world.AddSystem<eng::Renderer>(std::make_unique<eng::NullRenderer>());
    }
    // Engine services in frame order: UI input, physics, animation, sound, particles.
    world.AddSystem(std::make_unique<eng::EventSystem>());
    world.AddSystem(std::make_unique<eng::KeyRouter>());  // Escape / Enter / pad buttons to the open screen
    eng::PhysicsWorld::Of(world);
    eng::AnimatorSystem::Of(world);
    auto* audio = world.AddSystem(std::make_unique<eng::AudioSystem>(windowed ? eng::AudioDeviceMode::Sdl
                                                                              : eng::AudioDeviceMode::Null));
    // Synthesis runs beside the start-up: a sound asked for before it is
    // ready plays as soon as it is.
    audio->clips().SetBackgroundSynthesis(true);
    if (StoppedWhileLoading()) return 0;
    if (!audio->clips().LoadDirectory(eng::ContentDir() + "/sounds", &err)) {
        std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
        return 1;
    }
    world.AddSystem(std::make_unique<eng::ParticleSystem>());
    auto* toasts = world.AddSystem(std::make_unique<eng::ToastSystem>());
    platform.DeliverDueReminders(*toasts, windowed);
    return -1;
}

}  // namespace

int Run(const RunOptions& opt) {
    CatchStopSignals();
    const auto wallStart = std::chrono::steady_clock::now();
    std::string err;

    // A replay brings its seed and clock along; a different --seed would
    // play another game under the same input.
    std::unique_ptr<eng::InputPlayer> tape;
    std::string ads = opt.ads;
    // A run without --seed differs from the last; the seed is printed so it can be repeated.
    uint64_t seed = opt.seedGiven ? opt.seed : SeedFromClock();
    if (!opt.replay.empty())
        if (const int code = LoadReplay(opt, tape, seed, ads); code >= 0) return code;
    eng::Random::InitState(seed);
    std::fprintf(stderr, "tarnvale: seed %llu (repeat with --seed %llu)\n", (unsigned long long)seed,
                 (unsigned long long)seed);
    // Headless runs, replays and recorded runs keep a clock of their own
    // that runs with the time the game stepped (a headless one is set once
    // the profile is open): a recording then replays with the same times.
    const bool ownClock = opt.headless || tape || !opt.record.empty();
    if (ownClock && !opt.headless && !tape && !eng::DeviceClock::IsManual())
        eng::DeviceClock::Set(eng::DeviceClock::Now());  // a recorded windowed run starts from now

    // Where the profile lives. A headless run without --data-dir plays on a
    // temporary profile in memory: tests, the bot and benchmarks never touch
    // the player's own folder (nor leave reminders due at their fixed clock in it).
    // One game at a time per folder: a second would keep its own copy of the
    // profile and overwrite the first's progress.
    std::string storesDir;  // where the reminders and analytics go: the data folder when it can be written
    eng::DataFolderLock folderLock;
    if (const int code = OpenSavedGame(opt, storesDir, folderLock); code >= 0) return code;
    // A headless clock starts at a fixed time, or at the last daily claim the
    // profile holds when that is later: the run depends on the data, not on
    // the day it is made, and writes no times older than the profile's own.
    if (opt.headless && !eng::DeviceClock::IsManual()) {
        eng::DateTime start = HeadlessClockStart();
        if (auto claimed = eng::DateTime::ParseRoundTrip(eng::Prefs::Main().GetString("DAILY_LAST_CLAIMED")))
            if (*claimed > start) start = *claimed;
        eng::DeviceClock::Set(start);
    }

    // The shipped catalogues are checked before anything starts: a broken one
    // stops the game here with the file and the entry.
    if (StoppedWhileLoading()) return 0;
    Kovalt::GameContent content;
    if (!Kovalt::Boot::LoadContent(eng::ContentDir(), content, &err)) {
        if (StoppedWhileLoading()) return 0;
        std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
        return 1;
    }
    if (StoppedWhileLoading()) return 0;
    Kovalt::Services::AnalyticsSession analytics(storesDir);
    // The reminder store, beside the profile. One that cannot be used costs
    // only the reminders of this run.
    PlatformServices platform;
    if (!platform.Open(storesDir, &err)) {
        std::fprintf(stderr, "tarnvale: %s; reminders are not kept\n", err.c_str());
        platform.Open("", &err);
    }

    // The window outlives the world, so the renderer releases its GL objects
    // while the context still exists.
    eng::Window window;
    eng::World world;
    const bool windowed = !opt.headless;
    if (const int code = StartEngine(opt, window, world, platform); code >= 0) return code;
    Kovalt::GameSceneSettings scene;
    if (opt.arena || opt.autoplayArena) scene.ground = Kovalt::GameSceneSettings::Ground::Arena;
    // Nobody watches the loading bar of a headless run.
    if (opt.headless && opt.uiDemo != "loading") scene.loadingSeconds = 0;
    scene.arenaOptions.waves = true;  // play: waves of enemies once the first touch starts the fight
    scene.arenaOptions.floorSize = 60;
    eng::SimulatedVideoService::Mode adsMode = eng::SimulatedVideoService::Mode::Simulated;
    eng::SimulatedVideoService::ParseMode(ads, adsMode);
    eng::RewardedVideoService::SetMain(std::make_unique<eng::SimulatedVideoService>(adsMode, seed));
    if (StoppedWhileLoading()) return 0;
    Kovalt::Boot::RegisterScenes(world, content, scene);
    Kovalt::Boot::Start(world);
    if (StoppedWhileLoading()) return 0;

    std::unique_ptr<Kovalt::UI::UiDemo> demo;
    if (!opt.uiDemo.empty()) demo = std::make_unique<Kovalt::UI::UiDemo>(opt.uiDemo);
    std::unique_ptr<ArenaBot> bot;
    if (opt.autoplayArena || opt.autoplay)
        bot = std::make_unique<ArenaBot>(seed, opt.autoplay ? ArenaBot::Mode::Levels : ArenaBot::Mode::Arena,
                                         BotHabits{opt.botX3, opt.botRevives, !opt.botNoHeroes});

    LevelReport report;
    if (!opt.report.empty() && !report.Open(opt.report, &err)) {
        std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
        return 1;
    }
    eng::InputRecorder recorder;
    if (!opt.record.empty()) {
        eng::TapeSettings settings{{"seed", std::to_string(seed)},
                                   {"ads", ads},
                                   {"clock", eng::DeviceClock::Now().ToRoundTrip()}};
        if (!recorder.Open(opt.record, settings, &err)) {
            std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
            return 1;
        }
        eng::Input::SetFeedHook(&recorder);
    }
    if (tape) {
        eng::Input::SetFeedHook(tape.get());
        tape->Start();
    }
    struct UnhookInput {
        ~UnhookInput() { eng::Input::SetFeedHook(nullptr); }
    } unhook;

    double simSeconds = 0;
    int frame = 0;
    int winsSeen = 0;
    int drawn = 0;  // frames drawn in the window
#ifdef __EMSCRIPTEN__
    // The level bot in a browser: fixed steps (see the frames below).
    const bool fixedSteps = windowed && opt.autoplay;
    double owed = 0, lastDrawn = eng::PlatformSeconds();
#else
    constexpr bool fixedSteps = false;
#endif
    double last = eng::PlatformSeconds();
    bool foreground = true;
    bool fullscreen = window.fullscreen();
    eng::FrameTimer& frameTimer = eng::FrameTimer::Main();
    frameTimer.Reset();
    FPSDisplay::shown = FPSDisplay::shown || opt.fps;
#ifdef __EMSCRIPTEN__
    // A hidden page runs no frames, so its pause comes from the browser's event.
    eng::web::SetVisibilityHandler([&](bool hidden) {
        foreground = !hidden;
        world.SetApplicationPaused(hidden);
    });
#endif
    int exitCode = 0;
    // One frame; false once the run is over.
    auto step = [&]() -> bool {
        if (g_quit || eng::Application::QuitRequested()) return false;
        frameTimer.BeginFrame(eng::PlatformSeconds());
        if (opt.fps && frameTimer.WindowDue(eng::PlatformSeconds(), 5.0)) {
            char line[160];
            eng::FrameTimer::Format(frameTimer.TakeWindow(eng::PlatformSeconds()), line, sizeof line);
            const eng::Renderer* r = world.GetSystem<eng::Renderer>();
            std::fprintf(stderr, "tarnvale: %s, %d draw calls\n", line, r ? r->stats().drawCalls : 0);
        }
        float dt = kHeadlessFrame;
        eng::Input::BeginFrame();
        recorder.BeginFrame(frame);
        if (tape) tape->Feed(frame);
        if (windowed) {
            if (!window.PumpEvents()) g_quit = true;
            if (window.fullscreen() != fullscreen) {
                fullscreen = window.fullscreen();
                eng::Prefs::Main().SetInt("FULLSCREEN", fullscreen ? 1 : 0);
            }
            double now = eng::PlatformSeconds();
            // The time the game steps: a stall (start-up, a busy machine, a
            // suspended process) counts as one long frame at most, and a
            // recording holds what was stepped, so it replays.
            dt = opt.screenshot.empty() && !fixedSteps ? std::min(float(now - last), eng::World::kMaxFrameTime)
                                                       : kHeadlessFrame;
            last = now;
        }
        // Losing the focus or being minimised pauses the game (the fight
        // opens its pause popup); coming back resumes it. It reaches the game
        // through Input, so a replay pauses where the run did.
        if (eng::Input::HasFocus() != foreground) {
            foreground = eng::Input::HasFocus();
            world.SetApplicationPaused(!foreground);
        }
        if (tape) dt = tape->FrameDt(frame);
        if (bot) bot->Drive(world, dt);
        if (demo) demo->Drive(world, dt);
        recorder.FrameTime(dt);
        if (ownClock) eng::DeviceClock::Advance(eng::TimeSpan::FromSeconds(dt));
        world.Step(dt);
        simSeconds += dt;
        ++frame;
        report.AfterFrame(dt);
#ifdef __EMSCRIPTEN__
        PageAfterFrame(report, world, frame);
#endif
        if (opt.levels > 0 && report.levels() >= opt.levels) return false;
        if (opt.untilLevel > 0 && report.wins() > winsSeen) {  // the win's row is written: the level it reached
            winsSeen = report.wins();
            auto* dm = Kovalt::Manager::DataManager::Instance();
            if (dm && dm->userData.currentLevel >= opt.untilLevel) return false;
        }
        if (tape && frame >= tape->endFrame()) return false;
        // A frame that loaded a scene draws nothing, and the scene's first
        // frame (its objects' starts, the driver's first sight of its shaders
        // and meshes) is not shown: the window keeps the last picture for
        // those two and a screenshot counts the frames that were shown.
        if (windowed && !world.sceneLoadedThisFrame() && !world.sceneStartedThisFrame()) {
            ++drawn;
            if (!opt.screenshot.empty() && drawn >= opt.frames) {
                std::vector<uint8_t> px;
                int w = 0, h = 0;
                if (!window.ReadPixels(px, w, h) || !eng::WritePng(opt.screenshot, px, w, h, &err)) {
                    std::fprintf(stderr, "tarnvale: screenshot failed: %s\n", err.c_str());
                    exitCode = 1;
                }
                return false;
            }
            window.SwapBuffers();
        }
        if (windowed) {
            frameTimer.EndWork(eng::PlatformSeconds());
#ifndef __EMSCRIPTEN__  // the browser paces the frames itself
            // Hold the target frame rate when vsync does not (or runs faster).
            const int fps = eng::Display::Main().TargetFrameRate();
            const double target = fps > 0 && !opt.uncapped ? 1.0 / fps : 0.0;
            double spent = eng::PlatformSeconds() - last;
            if (spent < target) eng::PlatformSleep(target - spent);
#endif
        } else {
            frameTimer.EndWork(eng::PlatformSeconds());
        }
        if (opt.maxSeconds > 0 && simSeconds + 1e-9 >= opt.maxSeconds) return false;
        return true;
    };
    // What a run says when it is over; the process's exit code.
    auto finish = [&]() -> int {
        // A report or a recording cut short by a failed write (a full disk) is
        // no result: the run says so and exits with 1.
        if (!recorder.Close(frame, &err)) {
            std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
            exitCode = 1;
        }
        if (!report.Finish(&err)) {
            std::fprintf(stderr, "tarnvale: %s\n", err.c_str());
            exitCode = 1;
        }
        if (opt.autoplay || tape || !opt.report.empty() || opt.levels > 0) {
            const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
            std::printf("tarnvale: %d levels (%d won, %d lost, %d revives), %.1f simulated s, %.1f wall s, %d frames, "
                        "peak RSS %.0f MB\n",
                        report.levels(), report.wins(), report.losses(), report.revives(), simSeconds, wall, frame,
                        PeakRssMegabytes());
        }
        std::fprintf(stderr, "tarnvale: ran %d frames, %.2f simulated seconds\n", frame, simSeconds);
        if (bot)
            std::fprintf(stderr,
                         "tarnvale: bot: %d taps, %d flicks, %d blows landed, %d kills, %d restarts, %d attack taps, "
                         "%d upgrades, %d heroes, %d popups closed, %d give-ups\n",
                         bot->taps(), bot->flicks(), bot->blows(), bot->kills(), bot->restarts(), bot->attackTaps(),
                         bot->upgrades(), bot->heroesBought(), bot->popupsClosed(), bot->giveUps());
        return exitCode;
    };
#ifdef __EMSCRIPTEN__
    // The browser calls the frames from now on, and `finish` after the last:
    // this never returns to main(). The level bot's game runs in fixed steps
    // of 1/60 s, as headless, however fast the browser draws: as many steps
    // in an animation frame as keep up with the clock (at most
    // kMostStepsPerFrame; a slower machine plays it in slow motion), and only
    // the last of them is drawn.
    auto frames = [&]() -> bool {
        if (!fixedSteps) return step();
        constexpr int kMostStepsPerFrame = 6;
        const double now = eng::PlatformSeconds();
        owed = std::min(owed + (now - lastDrawn), double(kMostStepsPerFrame) * kHeadlessFrame);
        lastDrawn = now;
        const int n = std::clamp(int(owed / kHeadlessFrame), 1, kMostStepsPerFrame);
        owed = std::max(0.0, owed - n * double(kHeadlessFrame));
        auto* renderer = world.GetSystem<eng::Renderer>();
        for (int i = 0; i < n; ++i) {
            if (renderer && i + 1 < n) renderer->SkipNextDraw();
            if (!step()) return false;
        }
        return true;
    };
    eng::web::RunFrames(frames, finish);
#endif
    while (step()) {
    }
    return finish();
}

}  // namespace tv
