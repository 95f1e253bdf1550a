#pragma once

#include <QString>
#include <QStringList>

namespace zuvo::runtime {

// What the engine is started with: where the module and its assets lie, and the module's entry
// arguments.
struct ProjectDescription {
    QString assetsPath;          // the module's asset folder
    QString modulePath;          // the application module, "app.so"
    QString entryPoint;          // empty: the module's default entry point
    QStringList entryArguments;  // UTF-8 texts, program path excluded

    // Paths inside `dataFolder` (relative to `programDir` unless absolute).
    static ProjectDescription inDataFolder(const QString& programDir,
                                           const QString& dataFolder = QStringLiteral("data"));
};

inline constexpr const char* kModuleFileName = "app.so";
inline constexpr const char* kAssetsFolderName = "assets";

}  // namespace zuvo::runtime
