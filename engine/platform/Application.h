#pragma once
// Application: what the running program as a whole is asked to do. The game
// asks to quit (the main menu's back key); the loop ends the frame, lets the
// world go down in order and exits with code 0.
namespace eng {

class Application {
public:
    static void RequestQuit() { quit_ = true; }
    static bool QuitRequested() { return quit_; }
    static void ClearQuit() { quit_ = false; }  // tests

private:
    static inline bool quit_ = false;
};

}  // namespace eng
