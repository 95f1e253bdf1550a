/*
 * Lets the runtime ask the user for files on the desktop. pickFiles turns the runtime's filters
 * into a Qt name-filter string, awaits a non-modal open dialog, then reads each chosen file fully
 * into memory. A cancelled or destroyed dialog gives no paths and so an empty list; an unreadable
 * file throws PluginError.
 */
#include "file_selection.h"

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>

namespace zuvo::host {

QString nameFilters(const std::vector<runtime::FileFilter>& filters) {
    QStringList parts;
    for (const runtime::FileFilter& filter : filters) {
        QStringList patterns;
        for (const QString& extension : filter.extensions) {
            QString clean;
            // Dropping every non-alphanumeric character strips wildcards and separators: "*.p*"
            // becomes "p", and an extension left empty adds no pattern.
            for (QChar c : extension) {
                if (c.isLetterOrNumber()) {
                    clean += c;
                }
            }
            if (!clean.isEmpty()) {
                patterns << QStringLiteral("*.") + clean;
            }
        }
        if (!patterns.isEmpty()) {
            QString label = filter.label;
            // Parentheses and semicolons would close the pattern list or begin another filter in
            // Qt's filter syntax.
            label.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char(';'));
            parts << QStringLiteral("%1 (%2)").arg(label.trimmed(),
                                                   patterns.join(QLatin1Char(' ')));
        }
    }
    return parts.join(QStringLiteral(";;"));
}

std::vector<runtime::PickedFile> readPickedFiles(const QStringList& paths) {
    std::vector<runtime::PickedFile> files;
    for (const QString& path : paths) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            throw runtime::PluginError("cannot read " + path.toStdString() + ": " +
                                       file.errorString().toStdString());
        }
        files.push_back({QFileInfo(path).fileName(), path, file.readAll()});
    }
    return files;
}

QCoro::Task<QStringList> askForFiles(QString title, QString filters, bool multiple) {
    // Opened, not exec'd: a nested event loop would run the module's own work inside this call.
    QPointer<QFileDialog> dialog = new QFileDialog(QApplication::activeWindow(), title);
    // Deletion stays with this coroutine, which still reads selectedFiles after finished and only
    // then calls deleteLater.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setFileMode(multiple ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    if (!filters.isEmpty()) {
        dialog->setNameFilter(filters);
    }
    dialog->open();
    const auto result = co_await qCoro(dialog.data(), &QDialog::finished);
    // The QPointer turns null if the dialog was destroyed while awaited, for example together with
    // its parent window; that counts as no choice.
    if (!dialog) {
        co_return QStringList();
    }
    const QStringList chosen =
        result == QDialog::Accepted ? dialog->selectedFiles() : QStringList();
    dialog->deleteLater();
    co_return chosen;
}

QCoro::Task<std::vector<runtime::PickedFile>> FileDialogSelection::pickFiles(
    QString title, std::vector<runtime::FileFilter> filters, bool multiple) {
    const QString patterns = nameFilters(filters);
    const QStringList paths = co_await askForFiles(title, patterns, multiple);
    co_return readPickedFiles(paths);
}

void registerFileSelectionPlugin(runtime::PluginRegistrar& registrar) {
    registrar.publish(std::make_shared<FileDialogSelection>());
}

}  // namespace zuvo::host
