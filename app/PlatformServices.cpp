/*
 * Registers this object's own notification store, display and URL opener as the engine's main ones
 * and unregisters them on destruction, so the object has to outlive their use.
 */
#include "app/PlatformServices.h"

#include "engine/platform/DateTime.h"
#include "engine/platform/DesktopNotify.h"
#include "engine/ui/Toast.h"

namespace tv {

bool PlatformServices::Open(const std::string& dataDir, std::string* error) {
    // On failure the main store is left as it was; Run then calls again with an empty directory.
    if (!notifications_.Open(dataDir, error)) return false;
    eng::Notifications::SetMain(&notifications_);
    return true;
}

void PlatformServices::UseWindow(const eng::Window& window) {
    display_ = std::make_unique<eng::WindowDisplay>(window);
    eng::Display::SetMain(display_.get());
    eng::UrlOpener::SetMain(&urls_);
    windowUrls_ = true;
}

void PlatformServices::DeliverDueReminders(eng::ToastSystem& toasts, bool desktop) {
    for (const auto& due : notifications_.DeliverDue(eng::DeviceClock::Now())) {
        toasts.Show(due.notification.title, due.notification.text);
#ifdef __EMSCRIPTEN__
        (void)desktop;  // a web page asks for no notification permission: its reminders are the toasts
#else
        if (desktop) eng::ShowDesktopNotification("Tarnvale", due.notification.title, due.notification.text);
#endif
    }
}

// The body runs before the members are destroyed, so each main pointer is cleared while its target
// still exists.
PlatformServices::~PlatformServices() {
    eng::Notifications::SetMain(nullptr);
    if (display_) eng::Display::SetMain(nullptr);
    // urls_ is held by value and has no null state, so the flag records whether it was installed.
    if (windowUrls_) eng::UrlOpener::SetMain(nullptr);
}

}  // namespace tv
