#pragma once

#include <QtGlobal>
#include <optional>

class QWidget;

namespace zuvo::host {

enum class TitleBar { keepDefault, light, dark };

// From the "AppsUseLightTheme" value as read from the registry: nullopt when it is missing or
// not a DWORD, in which case the window keeps the system's title bar.
TitleBar titleBarFor(std::optional<quint32> appsUseLightTheme);

// Reads the user's light/dark app setting and applies it to the window's title bar. Only Windows
// draws title bars on the program's behalf; elsewhere the window manager follows its own theme.
void applyTitleBarTheme(QWidget* window);

}  // namespace zuvo::host
