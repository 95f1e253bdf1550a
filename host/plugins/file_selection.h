#pragma once

#include "zuvo/runtime/engine.h"
#include "zuvo/runtime/plugins.h"

namespace zuvo::host {

// "صور (*.jpg *.png);;PDF (*.pdf)" for the file dialog. Extensions keep only letters and digits
// so that a filter cannot widen itself to other files.
QString nameFilters(const std::vector<runtime::FileFilter>& filters);

// Reads the files the user picked; a file that cannot be read fails the whole pick.
std::vector<runtime::PickedFile> readPickedFiles(const QStringList& paths);

class FileDialogSelection final : public runtime::FileSelectionPlugin {
  public:
    QCoro::Task<std::vector<runtime::PickedFile>> pickFiles(
        QString title, std::vector<runtime::FileFilter> filters, bool multiple) override;
};

// Shows an open-file dialog over the active window and gives the chosen paths; empty when the
// user cancelled.
QCoro::Task<QStringList> askForFiles(QString title, QString filters, bool multiple);

void registerFileSelectionPlugin(runtime::PluginRegistrar& registrar);

}  // namespace zuvo::host
