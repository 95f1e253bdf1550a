/*
 * Reads AppsUseLightTheme from the current user's personalisation key, maps it through
 * titleBarFor, and sets the window's dark-mode DWM attribute to match.
 */
#include <dwmapi.h>
#include <windows.h>

#include <QWidget>

#include "../src/title_bar_theme.h"

namespace zuvo::host {

namespace {
// Older SDKs do not name the attribute.
constexpr DWORD kUseImmersiveDarkMode = 20;

std::optional<quint32> readAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status = RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    // Any failure, including a missing value or one that is not a DWORD, gives nullopt and leaves
    // the title bar as it is.
    if (status != ERROR_SUCCESS) {
        return std::nullopt;
    }
    return static_cast<quint32>(value);
}
}  // namespace

void applyTitleBarTheme(QWidget* window) {
    const TitleBar mode = titleBarFor(readAppsUseLightTheme());
    if (mode == TitleBar::keepDefault || !window) {
        return;
    }
    // The attribute is written both ways, so a switch back to light also takes effect.
    const BOOL dark = mode == TitleBar::dark ? TRUE : FALSE;
    DwmSetWindowAttribute(reinterpret_cast<HWND>(window->winId()), kUseImmersiveDarkMode, &dark,
                          sizeof(dark));
}

}  // namespace zuvo::host
