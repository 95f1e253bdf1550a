/*
 * Maps the light-theme value to a title-bar mode: 0 is dark, other numbers light, none default.
 */
#include "title_bar_theme.h"

namespace zuvo::host {

TitleBar titleBarFor(std::optional<quint32> appsUseLightTheme) {
    if (!appsUseLightTheme) {
        return TitleBar::keepDefault;
    }
    return *appsUseLightTheme == 0 ? TitleBar::dark : TitleBar::light;
}

#ifndef Q_OS_WIN
void applyTitleBarTheme(QWidget*) {}
#endif

}  // namespace zuvo::host
