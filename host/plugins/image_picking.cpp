/*
 * Picks images through the shared file dialog with a fixed image-extension filter and reads them
 * like any picked file. Each file then goes through limitImage to be decoded, optionally scaled
 * and re-encoded. One unreadable or undecodable file throws PluginError and fails the whole pick.
 */
#include "image_picking.h"

#include <QBuffer>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>

#include "file_selection.h"

namespace zuvo::host {

runtime::PickedFile limitImage(runtime::PickedFile file, std::optional<int> maxWidth,
                               std::optional<int> quality) {
    QBuffer source(&file.bytes);
    source.open(QIODevice::ReadOnly);
    QImageReader reader(&source);
    reader.setAutoTransform(true);  // camera photos stand the right way up
    QImage image = reader.read();
    if (image.isNull()) {
        throw runtime::PluginError("not an image: " + file.name.toStdString());
    }
    // A missing, zero or negative maxWidth means no limit; maxWidth 800 on a 1200x900 photo gives
    // 800x600.
    const bool tooWide = maxWidth && *maxWidth > 0 && image.width() > *maxWidth;
    // Returning here keeps the original bytes and name rather than the decoded pixels, so a PNG or
    // GIF within limits stays as it was.
    if (!tooWide && !quality) {
        return file;
    }
    if (tooWide) {
        image = image.scaledToWidth(*maxWidth, Qt::SmoothTransformation);
    }
    if (image.hasAlphaChannel()) {
        // JPEG has no transparency: flatten onto white rather than black.
        QImage flat(image.size(), QImage::Format_RGB32);
        flat.fill(Qt::white);
        QPainter(&flat).drawImage(0, 0, image);
        image = flat;
    }
    QByteArray encoded;
    QBuffer target(&encoded);
    target.open(QIODevice::WriteOnly);
    QImageWriter writer(&target, "jpeg");
    // Out-of-range qualities are clamped, e.g. 150 becomes 100; an image that is only scaled is
    // written at 90.
    writer.setQuality(quality ? std::clamp(*quality, 0, 100) : 90);
    if (!writer.write(image)) {
        throw runtime::PluginError("cannot encode " + file.name.toStdString());
    }
    // completeBaseName drops only the last suffix: "scan.v2.png" becomes "scan.v2.jpg".
    file.name = QFileInfo(file.name).completeBaseName() + QStringLiteral(".jpg");
    file.bytes = encoded;
    return file;
}

QCoro::Task<std::vector<runtime::PickedFile>> DialogImagePicking::pickImages(
    bool multiple, std::optional<int> maxWidth, std::optional<int> quality) {
    std::vector<runtime::FileFilter> filters{
        {QStringLiteral("صور"),
         {QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("png"),
          QStringLiteral("webp"), QStringLiteral("bmp"), QStringLiteral("gif")}}};
    const QString patterns = nameFilters(filters);
    const QStringList paths = co_await askForFiles(QString(), patterns, multiple);
    std::vector<runtime::PickedFile> picked = readPickedFiles(paths);
    std::vector<runtime::PickedFile> images;
    for (runtime::PickedFile& file : picked) {
        images.push_back(limitImage(std::move(file), maxWidth, quality));
    }
    co_return images;
}

void registerImagePickingPlugin(runtime::PluginRegistrar& registrar) {
    registrar.publish(std::make_shared<DialogImagePicking>());
}

}  // namespace zuvo::host
