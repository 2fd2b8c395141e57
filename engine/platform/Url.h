#pragma once
// Url: opening a web address with the operating system (the store page, the
// privacy policy). Nothing comes back: the game never waits on it.
//
//     eng::UrlOpener::Main().Open("https://example.org/privacy");
//
// SdlUrlOpener is the desktop one: xdg-open with the address as one argument
// and its output silenced, once a handler for the address is known (BROWSER,
// a browser xdg-open knows by name, or the desktop's handler for the
// scheme); without one, a single warning. In a web page, the page opens it in a new tab. A
// desktop has no app store handler, so a "market://details?id=ID" address
// opens the store's web page for ID.
// UrlRecorder keeps what it was asked (headless runs, tests); it is Main()
// until the app installs another.
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void Open(std::string_view url) = 0;

    static UrlOpener& Main();
    static void SetMain(UrlOpener* opener);  // not owned; null restores the recorder
};

class SdlUrlOpener final : public UrlOpener {
public:
    void Open(std::string_view url) override;
    // The address a desktop browser can open for `url`.
    static std::string ForDesktop(std::string_view url);
    // True when the desktop has something to open `url` with.
    static bool HasHandler(std::string_view url);
};

class UrlRecorder final : public UrlOpener {
public:
    void Open(std::string_view url) override { opened.emplace_back(url); }
    std::vector<std::string> opened;
};

}  // namespace eng
