/*
 * Builds a ProjectDescription whose assets folder and module file sit inside dataFolder, which is
 * resolved against programDir unless it is already absolute.
 */
#include "zuvo/runtime/project.h"

#include <QDir>

namespace zuvo::runtime {

ProjectDescription ProjectDescription::inDataFolder(const QString& programDir,
                                                    const QString& dataFolder) {
    const QDir data(QDir(programDir).absoluteFilePath(dataFolder));
    ProjectDescription project;
    project.assetsPath = data.absoluteFilePath(QString::fromLatin1(kAssetsFolderName));
    project.modulePath = data.absoluteFilePath(QString::fromLatin1(kModuleFileName));
    return project;
}

}  // namespace zuvo::runtime
