#pragma once

#include <QColor>
#include <QObject>
#include <QPalette>
#include <QString>

class QApplication;

namespace zuvo::ui {

// The colours that carry meaning across the application.
namespace colors {
inline const QColor teal{0x0E, 0x9F, 0x8E};   // brand, primary, focus
inline const QColor navy{0x12, 0x35, 0x5B};   // headings, title text (light)
inline const QColor coral{0xFF, 0x7A, 0x59};  // offers and their validity
inline const QColor red{0xD9, 0x3F, 0x3F};    // errors, destructive actions, blocked
inline const QColor amber{0xF2, 0xA9, 0x00};  // waiting and warnings
inline const QColor green{0x1F, 0xA3, 0x5B};  // success
inline const QColor blue{0x2C, 0x7D, 0xA0};   // this application's accent
}  // namespace colors

enum class Brightness { light, dark };

// The colours of one brightness, derived once; widgets that paint themselves read them here.
struct ThemeColors {
    QColor page, surface, field, text, muted, outlineVariant, titleText, snackBar, onSnackBar;
};

class ZuvoTheme {
  public:
    static const ThemeColors& colors(Brightness b);
    static QPalette palette(Brightness b);
    static QString styleSheet(Brightness b);

    static Brightness current();
    // Sets palette, style sheet and font on the application.
    static void apply(QApplication& app, Brightness b);
    // Follows the system's light/dark setting from now on (re-checked when the system says the
    // theme changed). ZUVO_THEME=light|dark fixes it.
    static void follow(QApplication& app);
    // The system's choice now.
    static Brightness systemBrightness();

    static const QString kFontFamily;
};

}  // namespace zuvo::ui
