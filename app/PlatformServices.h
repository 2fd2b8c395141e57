#pragma once
// The device services of a run: the notification store in the data
// directory, the display, the URL opener, and the desktop's delivery of the
// reminders that came due while the game was closed.
#include <memory>
#include <string>

#include "engine/platform/Display.h"
#include "engine/platform/Url.h"
#include "engine/services/Notifications.h"

namespace eng {
class Window;
class ToastSystem;
}  // namespace eng

namespace tv {

class PlatformServices {
public:
    // Opens notifications.db in `dataDir`; false with a message when unusable.
    bool Open(const std::string& dataDir, std::string* error);
    // The window's display and URL opener (windowed runs); headless runs keep a
    // fixed screen and record the URLs.
    void UseWindow(const eng::Window& window);
    // Shows every reminder due now as a toast and, in a window, on the desktop
    // (notify-send when present); they count as displayed from then on.
    void DeliverDueReminders(eng::ToastSystem& toasts, bool desktop);
    ~PlatformServices();

private:
    eng::SqliteNotifications notifications_;
    std::unique_ptr<eng::Display> display_;
    eng::SdlUrlOpener urls_;
    bool windowUrls_ = false;
};

}  // namespace tv
