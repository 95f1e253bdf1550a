/*
 * Builds the application's light and dark looks and installs them. colors() holds two fixed colour
 * tables, and palette() and styleSheet() derive a QPalette and a filled-in style sheet from one
 * table. apply() puts style, palette, font and sheet on the application and records the brightness
 * in g_current. systemBrightness() picks light or dark from an environment variable, the Windows
 * registry or a palette sampled earlier. follow() takes that sample once, applies the system's
 * choice and installs a single event filter that re-applies the theme when the system reports a
 * theme change.
 */
#include "kit/theme.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>
#include <QStyleFactory>

namespace zuvo::ui {

const QString ZuvoTheme::kFontFamily = QStringLiteral("IBM Plex Sans Arabic");

namespace {

// Process-wide state: the brightness last applied, and whether follow() has sampled the platform's
// palette and found it dark.
Brightness g_current = Brightness::light;
bool g_systemPaletteKnown = false;
bool g_systemPaletteDark = false;

// Gives #rrggbb and drops alpha, so colours with transparency must use HexArgb instead, as the
// hover colour does.
QString css(const QColor& c) {
    return c.name(QColor::HexRgb);
}

}  // namespace

const ThemeColors& ZuvoTheme::colors(Brightness b) {
    // Entries follow ThemeColors' field order: page, surface, field, text, muted, outlineVariant,
    // titleText, snackBar, onSnackBar. Both tables are function-local statics, so the returned
    // reference stays valid for the whole run.
    static const ThemeColors light{QColor(0xF4, 0xF6, 0xF8),
                                   QColor(Qt::white),
                                   QColor(Qt::white),
                                   QColor(0x1A, 0x2B, 0x34),
                                   QColor(0x6B, 0x7C, 0x86),
                                   QColor(0xC3, 0xCD, 0xD2),
                                   colors::navy,
                                   QColor(0x2E, 0x33, 0x37),
                                   QColor(0xF1, 0xF4, 0xF6)};
    static const ThemeColors dark{
        QColor(0x0B, 0x11, 0x16), QColor(0x12, 0x1A, 0x21), QColor(0x17, 0x22, 0x2B),
        QColor(0xE3, 0xEA, 0xEE), QColor(0x8F, 0xA1, 0xAB), QColor(0x34, 0x44, 0x4F),
        QColor(Qt::white),        QColor(0xE3, 0xEA, 0xEE), QColor(0x1A, 0x2B, 0x34)};
    return b == Brightness::light ? light : dark;
}

QPalette ZuvoTheme::palette(Brightness b) {
    const ThemeColors& c = colors(b);
    QPalette p;
    p.setColor(QPalette::Window, c.page);
    p.setColor(QPalette::WindowText, c.text);
    p.setColor(QPalette::Base, c.field);
    p.setColor(QPalette::AlternateBase, c.surface);
    p.setColor(QPalette::Text, c.text);
    p.setColor(QPalette::PlaceholderText, c.muted);
    p.setColor(QPalette::Button, c.surface);
    p.setColor(QPalette::ButtonText, c.text);
    p.setColor(QPalette::Highlight, colors::teal);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::ToolTipBase, c.snackBar);
    p.setColor(QPalette::ToolTipText, c.onSnackBar);
    p.setColor(QPalette::Link, colors::teal);
    p.setColor(QPalette::Mid, c.outlineVariant);
    // Disabled text in all three text roles falls back to the muted colour.
    p.setColor(QPalette::Disabled, QPalette::Text, c.muted);
    p.setColor(QPalette::Disabled, QPalette::WindowText, c.muted);
    p.setColor(QPalette::Disabled, QPalette::ButtonText, c.muted);
    return p;
}

QString ZuvoTheme::styleSheet(Brightness b) {
    const ThemeColors& c = colors(b);
    // Each %NAME% token is filled in below by plain text replacement, from the table for b or from
    // the fixed colors.
    QString s = QStringLiteral(R"(
* { font-family: "%FONT%"; }
QWidget#page, QStackedWidget#routerView { background: %PAGE%; }
QLabel { color: %TEXT%; }
QLabel[muted="true"] { color: %MUTED%; }
QLabel[role="title"] { color: %TITLE%; font-weight: 600; }
QFrame[card="true"] { background: %SURFACE%; border: none; border-radius: 12px; }
QLineEdit, QPlainTextEdit, QTextEdit, QComboBox, QSpinBox, QDoubleSpinBox, QDateEdit {
  background: %FIELD%; color: %TEXT%; border: 1px solid %OUTLINE%; border-radius: 12px;
  padding: 8px 12px; min-height: 30px; selection-background-color: %TEAL%;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QComboBox:focus, QSpinBox:focus,
QDoubleSpinBox:focus, QDateEdit:focus { border: 2px solid %TEAL%; }
QLineEdit:disabled, QComboBox:disabled { color: %MUTED%; }
QLabel[fieldError="true"] { color: %RED%; }
QPushButton { border-radius: 12px; padding: 6px 16px; }
QPushButton[kind="filled"] {
  background: %TEAL%; color: white; border: none; min-height: 52px; font-weight: 600;
}
QPushButton[kind="filled"]:disabled { background: %OUTLINE%; color: %MUTED%; }
QPushButton[kind="outlined"] {
  background: transparent; color: %TEAL%; border: 1px solid %OUTLINE%; min-height: 52px;
}
QPushButton[kind="text"] { background: transparent; color: %TEAL%; border: none; min-height: 36px; }
QPushButton[kind="text"][danger="true"] { color: %RED%; }
QPushButton[kind="text"]:hover, QPushButton[kind="outlined"]:hover { background: %HOVER%; }
QToolButton { border: none; border-radius: 8px; padding: 4px; }
QToolButton:hover { background: %HOVER%; }
QLabel#snackBar { border-radius: 8px; padding: 12px 16px; }
QLabel#snackBar[kind="info"] { background: %SNACK%; color: %ONSNACK%; }
QLabel#snackBar[kind="error"] { background: %RED%; color: white; }
QDialog { background: %SURFACE%; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: %OUTLINE%; border-radius: 4px; min-height: 32px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; width: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QTabBar::tab { padding: 8px 16px; color: %MUTED%; border: none; background: transparent; }
QTabBar::tab:selected { color: %TEAL%; border-bottom: 2px solid %TEAL%; font-weight: 600; }
QToolButton:checked { background: transparent; }
QToolButton[kind="chip"] { border: 1px solid %OUTLINE%; border-radius: 12px; padding: 6px 12px; color: %TEXT%; }
QToolButton[kind="chip"]:checked { background: %TEAL%; border-color: %TEAL%; color: white; }
QScrollArea > QWidget > QWidget { background: transparent; }
)");
    // Hover is a translucent overlay with alpha 20 of 255 (about 8%): teal on light, white on
    // dark. It is written as #AARRGGBB so the alpha survives.
    const QColor hover =
        b == Brightness::light ? QColor(0x0E, 0x9F, 0x8E, 20) : QColor(255, 255, 255, 20);
    s.replace(QLatin1String("%FONT%"), kFontFamily)
        .replace(QLatin1String("%PAGE%"), css(c.page))
        .replace(QLatin1String("%SURFACE%"), css(c.surface))
        .replace(QLatin1String("%FIELD%"), css(c.field))
        .replace(QLatin1String("%TEXT%"), css(c.text))
        .replace(QLatin1String("%MUTED%"), css(c.muted))
        .replace(QLatin1String("%TITLE%"), css(c.titleText))
        .replace(QLatin1String("%OUTLINE%"), css(c.outlineVariant))
        .replace(QLatin1String("%SNACK%"), css(c.snackBar))
        .replace(QLatin1String("%ONSNACK%"), css(c.onSnackBar))
        .replace(QLatin1String("%TEAL%"), css(colors::teal))
        .replace(QLatin1String("%RED%"), css(colors::red))
        .replace(QLatin1String("%HOVER%"), hover.name(QColor::HexArgb));
    return s;
}

Brightness ZuvoTheme::current() {
    return g_current;
}

void ZuvoTheme::apply(QApplication& app, Brightness b) {
    g_current = b;
    // If the Fusion style cannot be created, the current style stays in place.
    if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) {
        app.setStyle(fusion);  // the one style whose look the style sheet fully controls
    }
    // The palette is set after the style, since changing the style can reset the application
    // palette.
    app.setPalette(palette(b));
    QFont font(kFontFamily);
    font.setPointSizeF(10.5);
    app.setFont(font);
    app.setStyleSheet(styleSheet(b));
}

Brightness ZuvoTheme::systemBrightness() {
    // ZUVO_THEME overrides everything. The comparison ignores case because of toLower, and any
    // value other than light or dark falls through to the system checks.
    const QByteArray fixed = qgetenv("ZUVO_THEME").toLower();
    if (fixed == "dark") {
        return Brightness::dark;
    }
    if (fixed == "light") {
        return Brightness::light;
    }
#ifdef Q_OS_WIN
    QSettings personalize(
        QStringLiteral(
            "HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize"),
        QSettings::NativeFormat);
    // AppsUseLightTheme 0 means dark, and any other stored value means light. A missing value
    // falls through to the palette sample.
    const QVariant light = personalize.value(QStringLiteral("AppsUseLightTheme"));
    if (light.isValid()) {
        return light.toInt() == 0 ? Brightness::dark : Brightness::light;
    }
#endif
    // Before follow() has sampled the palette this is always light.
    return g_systemPaletteKnown && g_systemPaletteDark ? Brightness::dark : Brightness::light;
}

namespace {

// Re-applies the theme when the system reports a theme change.
class ThemeFollower final : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == qApp && event->type() == QEvent::ThemeChange) {
            const Brightness b = ZuvoTheme::systemBrightness();
            // Re-applying only on an actual change avoids restyling every widget when the reported
            // change leaves the brightness as it was.
            if (b != ZuvoTheme::current()) {
                ZuvoTheme::apply(*qApp, b);
            }
        }
        // Returning false lets the event continue to the application and to other filters.
        return false;
    }
};

}  // namespace

void ZuvoTheme::follow(QApplication& app) {
    // Sampled only once: after apply() the application palette is ours, so a later sample would
    // read the theme's own window colour instead of the platform's.
    if (!g_systemPaletteKnown) {
        // The platform's own palette, before ours replaces it, tells a dark desktop on Linux.
        g_systemPaletteDark = app.palette().color(QPalette::Window).lightness() < 128;
        g_systemPaletteKnown = true;
    }
    apply(app, systemBrightness());
    // The static pointer makes repeated follow() calls install just one filter. The filter is
    // parented to the application and goes with it.
    static ThemeFollower* follower = nullptr;
    if (!follower) {
        follower = new ThemeFollower(&app);
        app.installEventFilter(follower);
    }
}

}  // namespace zuvo::ui
