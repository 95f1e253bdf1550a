#pragma once

// The platform services the host registers and the application module reaches by name. Every call
// is a request with an answer; the module never touches the operating system itself.

#include <qcoro/qcorotask.h>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

namespace zuvo::runtime {

// Names under which the host registers its plug-ins, in the order it registers them.
namespace pluginNames {
inline constexpr const char* fileSelection = "zuvo.file_selection";
inline constexpr const char* pushMessaging = "zuvo.push_messaging";
inline constexpr const char* secureStorage = "zuvo.secure_storage";
inline constexpr const char* geolocation = "zuvo.geolocation";
inline constexpr const char* linkOpening = "zuvo.link_opening";
inline constexpr const char* imagePicking = "zuvo.image_picking";
}  // namespace pluginNames

class Plugin {
  public:
    virtual ~Plugin();
};

// A plug-in that cannot do what was asked (storage locked, no permission…).
class PluginError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Per-user secure storage of short texts by key.
class SecureStoragePlugin : public Plugin {
  public:
    ~SecureStoragePlugin() override;
    virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
    virtual QCoro::Task<void> write(QString key, QString value) = 0;
    virtual QCoro::Task<void> remove(QString key) = 0;
    // False when entries live in memory for this run only (no secure store on this machine).
    virtual bool persistent() const = 0;
};

struct PickedFile {
    QString name;      // file name without folders
    QString path;      // where it was picked from (for display only)
    QByteArray bytes;  // its content
};

struct FileFilter {
    QString label;           // "صور", "PDF"
    QStringList extensions;  // without dots: {"jpg", "png"}
};

class FileSelectionPlugin : public Plugin {
  public:
    ~FileSelectionPlugin() override;
    // Empty when the user cancelled.
    virtual QCoro::Task<std::vector<PickedFile>> pickFiles(QString title,
                                                           std::vector<FileFilter> filters,
                                                           bool multiple) = 0;
};

class ImagePickingPlugin : public Plugin {
  public:
    ~ImagePickingPlugin() override;
    // Images scaled down to maxWidth (when given) and re-encoded as JPEG at quality (0-100)
    // when given. Empty when the user cancelled.
    virtual QCoro::Task<std::vector<PickedFile>> pickImages(bool multiple,
                                                            std::optional<int> maxWidth,
                                                            std::optional<int> quality) = 0;
};

class LinkOpeningPlugin : public Plugin {
  public:
    ~LinkOpeningPlugin() override;
    // Opens the address in the system's browser or external application.
    virtual QCoro::Task<bool> open(QUrl url) = 0;
};

enum class LocationPermission { denied, deniedForever, whileInUse, always };

struct Position {
    double latitude = 0;
    double longitude = 0;
};

class GeolocationPlugin : public Plugin {
  public:
    ~GeolocationPlugin() override;
    virtual QCoro::Task<bool> serviceEnabled() = 0;
    virtual QCoro::Task<LocationPermission> checkPermission() = 0;
    virtual QCoro::Task<LocationPermission> requestPermission() = 0;
    virtual QCoro::Task<Position> currentPosition() = 0;  // throws PluginError on failure
};

// Push messaging core: nothing arrives on the desktop, but the calls answer.
class PushMessagingPlugin : public Plugin {
  public:
    ~PushMessagingPlugin() override;
    virtual QCoro::Task<void> start() = 0;
    virtual QCoro::Task<void> stop() = 0;
    virtual QCoro::Task<std::optional<QString>> deviceToken() = 0;
};

// What the host registered, by name.
class PluginRegistry {
  public:
    void add(const QString& name, std::shared_ptr<Plugin> plugin);
    Plugin* find(const QString& name) const;
    template <class T>
    T* get(const QString& name) const {
        return dynamic_cast<T*>(find(name));
    }
    QStringList names() const { return order_; }

  private:
    QHash<QString, std::shared_ptr<Plugin>> plugins_;
    QStringList order_;
};

}  // namespace zuvo::runtime
