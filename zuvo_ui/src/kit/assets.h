#pragma once

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

namespace zuvo::ui {

// The module's packaged assets: fonts, icons and brand images.
class Assets {
  public:
    static void setDir(const QString& dir);
    static QString dir();
    static QString path(const QString& relative);
    // Registers the bundled font files; true when the family is available afterwards.
    static bool loadFonts();
};

// A bundled icon (assets/icons/NAME.svg) painted in one colour; an empty icon when missing.
QIcon icon(const QString& name, const QColor& color, int size = 24);
QPixmap iconPixmap(const QString& name, const QColor& color, int size);

}  // namespace zuvo::ui
