// The window's event pump, fed by SDL itself: a virtual game controller
// attached through SDL's joystick API, and key events pushed into SDL's
// queue. Runs on SDL's dummy video driver when no video is up yet, so it
// needs no display.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/platform/Input.h"
#include "engine/platform/Window.h"
#include "tests/Env.h"
#include "tests/TempDir.h"

using namespace eng;

namespace {

// SDL's video and controllers for one test, on the dummy driver unless
// another driver is running already; everything it started is stopped.
class SdlInput : public testing::Test {
protected:
    void SetUp() override {
        startedVideo_ = !(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO);
        if (startedVideo_) {
            const char* driver = std::getenv("SDL_VIDEODRIVER");
            oldDriver_ = driver ? driver : "";
            hadDriver_ = driver != nullptr;
            setenv("SDL_VIDEODRIVER", "dummy", 1);
        }
        startedPads_ = !(SDL_WasInit(SDL_INIT_GAMECONTROLLER) & SDL_INIT_GAMECONTROLLER);
        std::string err;
        ASSERT_TRUE(window_.InitInput(&err)) << err;
        Input::Reset();
    }
    void TearDown() override {
        for (int i = SDL_NumJoysticks(); i-- > 0;)
            if (SDL_JoystickIsVirtual(i)) SDL_JoystickDetachVirtual(i);
        Pump();
        window_.Close();
        if (startedPads_) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        if (startedVideo_) {
            SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
            if (hadDriver_) setenv("SDL_VIDEODRIVER", oldDriver_.c_str(), 1);
            else unsetenv("SDL_VIDEODRIVER");
        }
        Input::Reset();
    }

    // One frame of input, as the game's loop has it.
    void Pump() {
        Input::BeginFrame();
        window_.PumpEvents();
    }

    // A virtual pad with every controller button and axis; returns its device
    // index. SDL keeps mappings for the rest of the process, by the pad's
    // identity: a pad given a mapping of its own needs a product of its own.
    int Attach(const char* name = "Tarnvale test pad", Uint16 product = 0x7A4E) {
        SDL_VirtualJoystickDesc d{};
        d.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        d.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        d.naxes = SDL_CONTROLLER_AXIS_MAX;
        d.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        d.vendor_id = 0x1209;
        d.product_id = product;
        d.name = name;
        const int index = SDL_JoystickAttachVirtualEx(&d);
        EXPECT_GE(index, 0) << SDL_GetError();
        return index;
    }

    // The SDL joystick of a device, to move its buttons and axes.
    SDL_Joystick* Stick(int index) {
        SDL_Joystick* j = SDL_JoystickOpen(index);
        EXPECT_NE(j, nullptr) << SDL_GetError();
        opened_ = j;
        return j;
    }

    void Key(SDL_Keycode sym, bool down, Uint16 mod = KMOD_NONE) {
        SDL_Event e{};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.sym = sym;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }

    Window window_;
    SDL_Joystick* opened_ = nullptr;
    bool startedVideo_ = false, startedPads_ = false, hadDriver_ = false;
    std::string oldDriver_;
};

}  // namespace

TEST_F(SdlInput, APluggedPadsButtonsReachInputAndUnpluggingLetsGo) {
    const int index = Attach();
    Pump();
    EXPECT_EQ(Input::PadCount(), 1);
    SDL_Joystick* j = Stick(index);
    ASSERT_NE(j, nullptr);

    struct Case {
        SDL_GameControllerButton sdl;
        PadButton pad;
    } cases[] = {{SDL_CONTROLLER_BUTTON_A, PadButton::South},      {SDL_CONTROLLER_BUTTON_B, PadButton::East},
                 {SDL_CONTROLLER_BUTTON_START, PadButton::Start},  {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DPadUp},
                 {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DPadLeft}};
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualButton(j, c.sdl, SDL_PRESSED);
        Pump();
        EXPECT_TRUE(Input::GetPadButtonDown(c.pad)) << int(c.pad);
        EXPECT_TRUE(Input::GetPadButton(c.pad)) << int(c.pad);
        SDL_JoystickSetVirtualButton(j, c.sdl, SDL_RELEASED);
        Pump();
        EXPECT_FALSE(Input::GetPadButton(c.pad)) << int(c.pad);
    }

    // Held while it is pulled out: nothing stays pressed.
    SDL_JoystickSetVirtualButton(j, SDL_CONTROLLER_BUTTON_A, SDL_PRESSED);
    SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Pump();
    ASSERT_TRUE(Input::GetPadButton(PadButton::South));
    ASSERT_GT(Input::PadStick().x, 0.9f);
    SDL_JoystickClose(j);
    SDL_JoystickDetachVirtual(index);
    Pump();
    EXPECT_EQ(Input::PadCount(), 0);
    EXPECT_FALSE(Input::GetPadButton(PadButton::South));
    EXPECT_EQ(Input::PadStick(), Vec2(0));

    // Plugged in again while the game runs: it plays at once.
    const int again = Attach();
    Pump();
    EXPECT_EQ(Input::PadCount(), 1);
    SDL_Joystick* j2 = Stick(again);
    SDL_JoystickSetVirtualButton(j2, SDL_CONTROLLER_BUTTON_B, SDL_PRESSED);
    Pump();
    EXPECT_TRUE(Input::GetPadButtonDown(PadButton::East));
    SDL_JoystickClose(j2);
}

TEST_F(SdlInput, TheLeftStickHasItsDeadZoneAndUpIsPositive) {
    const int index = Attach();
    Pump();
    SDL_Joystick* j = Stick(index);
    ASSERT_NE(j, nullptr);
    struct Case {
        Sint16 x, y;   // SDL's axes: y grows downwards
        float wantX, wantY;
    } cases[] = {
        {3000, -3000, 0, 0},           // inside the dead zone: still
        {32767, 0, 1, 0},              // full right
        {0, -32767, 0, 1},             // full up
        {16384, 0, (0.5f - Input::kPadDeadZone) / (1 - Input::kPadDeadZone), 0},
        {0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTX, c.x);
        SDL_JoystickSetVirtualAxis(j, SDL_CONTROLLER_AXIS_LEFTY, c.y);
        Pump();
        EXPECT_NEAR(Input::PadStick().x, c.wantX, 0.01f) << c.x << "," << c.y;
        EXPECT_NEAR(Input::PadStick().y, c.wantY, 0.01f) << c.x << "," << c.y;
    }
    SDL_JoystickClose(j);
}

TEST_F(SdlInput, AMappingFileNamedInTheEnvironmentIsLoaded) {
    // The pad's own identity, then a mapping for it that swaps A and B.
    constexpr Uint16 kSwappedProduct = 0x7A4F;
    const int index = Attach("Tarnvale swapped pad", kSwappedProduct);
    char guid[64];
    SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(index), guid, sizeof guid);
    SDL_JoystickDetachVirtual(index);
    Pump();

    testutil::TempDir tmp("mappings");
    const std::string file = tmp / "gamecontrollerdb.txt";
    std::ofstream(file) << "# a comment line\n"
                        << guid << ",Tarnvale swapped pad,a:b1,b:b0,start:b6,leftx:a0,lefty:a1,platform:Linux,\n";
    {
        testutil::ScopedEnv mappings("SDL_GAMECONTROLLERCONFIG_FILE", file);
        // Controllers start again, as at the game's start-up, and read the file.
        window_.Close();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        std::string err;
        ASSERT_TRUE(window_.InitInput(&err)) << err;
    }

    const int swapped = Attach("Tarnvale swapped pad", kSwappedProduct);
    Pump();
    SDL_Joystick* j = Stick(swapped);
    ASSERT_NE(j, nullptr);
    SDL_JoystickSetVirtualButton(j, 0, SDL_PRESSED);  // the pad's first button is B in the file
    Pump();
    EXPECT_TRUE(Input::GetPadButtonDown(PadButton::East));
    EXPECT_FALSE(Input::GetPadButton(PadButton::South));
    SDL_JoystickClose(j);
}

TEST_F(SdlInput, AMappingFileThatCannotBeReadIsSaidAndControllersStillStart) {
    testutil::TempDir tmp("mappings");
    const std::string folder = tmp / "gamecontrollerdb.txt";
    std::filesystem::create_directories(folder);
    const std::string empty = tmp / "empty.txt";
    std::ofstream{empty};
    const struct {
        std::string file, warning;
    } cases[] = {
        {folder, "controller mappings " + folder + ": is a folder, not a file"},
        {tmp / "missing.txt", "controller mappings " + (tmp / "missing.txt") + ": cannot be read (No such file or directory)"},
        {empty, "controller mappings " + empty + ": no mapping for this platform"},
    };
    for (const auto& c : cases) {
        testutil::ScopedEnv mappings("SDL_GAMECONTROLLERCONFIG_FILE", c.file);
        window_.Close();
        SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
        std::string err;
        testing::internal::CaptureStderr();
        const bool started = window_.InitInput(&err);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(started) << err;
        EXPECT_NE(log.find(c.warning), std::string::npos) << log;
        EXPECT_TRUE(SDL_WasInit(SDL_INIT_GAMECONTROLLER));
    }
}

TEST_F(SdlInput, F11AndAltEnterSwitchFullscreenAndTheKeypadsEnterIsEnter) {
    EXPECT_FALSE(window_.fullscreen());
    Key(SDLK_F11, true);
    Key(SDLK_F11, false);
    Pump();
    EXPECT_TRUE(window_.fullscreen());

    Key(SDLK_RETURN, true, KMOD_LALT);
    Pump();
    EXPECT_FALSE(window_.fullscreen());
    EXPECT_FALSE(Input::GetKeyDown(Key::Return)) << "Alt+Enter is not the game's Enter";
    Key(SDLK_RETURN, false, KMOD_LALT);
    Pump();

    Key(SDLK_KP_ENTER, true);
    Pump();
    EXPECT_TRUE(Input::GetKeyDown(Key::Return));
    Key(SDLK_KP_ENTER, false);
    Pump();
    EXPECT_FALSE(Input::GetKey(Key::Return));
    EXPECT_FALSE(window_.fullscreen());
}
