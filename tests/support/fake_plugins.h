#pragma once

// Stand-ins for the platform plug-ins, for tests of the module and the host. Each records what it
// was asked and answers what the test scripted.

#include <QHash>
#include <QStringList>
#include <deque>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

#include "zuvo/runtime/plugins.h"

namespace zuvo::test {

// In-memory storage. `failWith` makes every call throw PluginError until it is cleared.
class FakeSecureStorage final : public runtime::SecureStoragePlugin {
  public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;
    bool persistent() const override { return isPersistent; }

    QHash<QString, QString> entries;
    std::optional<QString> failWith;
    bool isPersistent = true;
    int reads = 0;
};

// Gives the queued answers in turn (an empty answer is a cancelled dialog) and records each ask.
class FakeFileSelection final : public runtime::FileSelectionPlugin {
  public:
    struct Ask {
        QString title;
        std::vector<runtime::FileFilter> filters;
        bool multiple = false;
    };
    QCoro::Task<std::vector<runtime::PickedFile>> pickFiles(
        QString title, std::vector<runtime::FileFilter> filters, bool multiple) override;

    // A small fixture file with the given name and content.
    static runtime::PickedFile file(const QString& name, const QByteArray& bytes = "fixture");

    std::deque<std::vector<runtime::PickedFile>> answers;
    std::vector<Ask> asks;
};

class FakeImagePicking final : public runtime::ImagePickingPlugin {
  public:
    struct Ask {
        bool multiple = false;
        std::optional<int> maxWidth;
        std::optional<int> quality;
    };
    QCoro::Task<std::vector<runtime::PickedFile>> pickImages(bool multiple,
                                                             std::optional<int> maxWidth,
                                                             std::optional<int> quality) override;

    std::deque<std::vector<runtime::PickedFile>> answers;
    std::vector<Ask> asks;
};

// Records every address; answers `result`.
class FakeLinkOpening final : public runtime::LinkOpeningPlugin {
  public:
    QCoro::Task<bool> open(QUrl url) override;

    std::vector<QUrl> opened;
    bool result = true;
};

// Scripted location: the service switch, the permission now and after one request, and the
// position or a failure.
class FakeGeolocation final : public runtime::GeolocationPlugin {
  public:
    QCoro::Task<bool> serviceEnabled() override;
    QCoro::Task<runtime::LocationPermission> checkPermission() override;
    QCoro::Task<runtime::LocationPermission> requestPermission() override;
    QCoro::Task<runtime::Position> currentPosition() override;

    bool enabled = true;
    runtime::LocationPermission permission = runtime::LocationPermission::whileInUse;
    runtime::LocationPermission afterRequest = runtime::LocationPermission::whileInUse;
    std::variant<runtime::Position, QString> position = runtime::Position{30.0444, 31.2357};
    int permissionRequests = 0;
};

class FakePushMessaging final : public runtime::PushMessagingPlugin {
  public:
    QCoro::Task<void> start() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<std::optional<QString>> deviceToken() override;

    int starts = 0;
    int stops = 0;
};

// One of each fake, registered under the platform's names.
struct FakePlugins {
    std::shared_ptr<FakeSecureStorage> storage = std::make_shared<FakeSecureStorage>();
    std::shared_ptr<FakeFileSelection> files = std::make_shared<FakeFileSelection>();
    std::shared_ptr<FakeImagePicking> images = std::make_shared<FakeImagePicking>();
    std::shared_ptr<FakeLinkOpening> links = std::make_shared<FakeLinkOpening>();
    std::shared_ptr<FakeGeolocation> location = std::make_shared<FakeGeolocation>();
    std::shared_ptr<FakePushMessaging> push = std::make_shared<FakePushMessaging>();

    void registerIn(runtime::PluginRegistry& registry) const;
};

}  // namespace zuvo::test
