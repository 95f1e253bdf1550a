/*
 * Keeps the packaged-asset folder and serves fonts and tinted icons from it. The folder is held in
 * a function-local static that setDir fills and path joins onto. loadFonts registers every .ttf
 * once, then reports whether the theme's family is available. iconPixmap renders an SVG at twice
 * its size, recolours it and caches it under name, colour and size; icon wraps the result.
 */
#include "kit/assets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>

#include "kit/theme.h"

namespace zuvo::ui {

namespace {
// Until setDir is called this is empty, and QDir resolves paths against the current directory.
QString& assetsDir() {
    static QString d;
    return d;
}
}  // namespace

void Assets::setDir(const QString& d) {
    assetsDir() = d;
}

QString Assets::dir() {
    return assetsDir();
}

QString Assets::path(const QString& relative) {
    return QDir(assetsDir()).filePath(relative);
}

bool Assets::loadFonts() {
    static bool loaded = false;
    // The flag is set even if the folder is missing or empty, so fonts are never scanned twice.
    if (!loaded) {
        const QDir fonts(Assets::path(QStringLiteral("fonts")));
        for (const QString& file : fonts.entryList({QStringLiteral("*.ttf")}, QDir::Files)) {
            QFontDatabase::addApplicationFont(fonts.filePath(file));
        }
        loaded = true;
    }
    return QFontDatabase::families().contains(ZuvoTheme::kFontFamily);
}

QPixmap iconPixmap(const QString& name, const QColor& color, int size) {
    static QHash<QString, QPixmap> cache;
    // The colour is in #AARRGGBB form, so the same icon at two alphas or sizes is cached
    // separately.
    const QString key = name + QLatin1Char('|') + color.name(QColor::HexArgb) + QLatin1Char('|') +
                        QString::number(size);
    if (auto it = cache.constFind(key); it != cache.constEnd()) {
        return *it;
    }
    QSvgRenderer renderer(Assets::path(QStringLiteral("icons/%1.svg").arg(name)));
    if (!renderer.isValid()) {
        // A failed render is not cached, so a later call tries the file again.
        return {};
    }
    const qreal ratio = 2.0;  // crisp on high-density screens
    // At ratio 2, a size of 24 gives a 48×48 pixmap.
    QPixmap pixmap(QSize(size, size) * ratio);
    pixmap.fill(Qt::transparent);
    {
        QPainter p(&pixmap);
        renderer.render(&p);
        // SourceIn keeps the drawn shape's alpha and replaces its colours with the fill, giving a
        // single-colour icon.
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        p.fillRect(pixmap.rect(), color);
    }
    // With the ratio set, the pixmap reports its logical size, 24 rather than 48.
    pixmap.setDevicePixelRatio(ratio);
    cache.insert(key, pixmap);
    return pixmap;
}

QIcon icon(const QString& name, const QColor& color, int size) {
    const QPixmap pixmap = iconPixmap(name, color, size);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

}  // namespace zuvo::ui
