/*
 * Implements the scripted plug-in fakes: each call records itself in a public counter or list,
 * then answers from public fields the test set beforehand. An exception thrown in a coroutine body
 * is kept in the returned task and rethrown when that task is awaited. FakePlugins registers one
 * instance of each under the platform's plug-in names.
 */
#include "support/fake_plugins.h"

namespace zuvo::test {

namespace {
// Shared by all three storage calls, so while failWith is set writes and removes leave entries
// unchanged.
void failIfAsked(const std::optional<QString>& failWith) {
    if (failWith) {
        throw runtime::PluginError(failWith->toStdString());
    }
}
}  // namespace

QCoro::Task<std::optional<QString>> FakeSecureStorage::read(QString key) {
    // Counted before the failure check, so failed reads are counted too.
    ++reads;
    failIfAsked(failWith);
    auto it = entries.constFind(key);
    // A missing key answers nullopt, which callers can tell apart from a stored empty string.
    if (it == entries.constEnd()) {
        co_return std::nullopt;
    }
    co_return std::optional<QString>(*it);
}

QCoro::Task<void> FakeSecureStorage::write(QString key, QString value) {
    failIfAsked(failWith);
    entries.insert(key, value);
    co_return;
}

QCoro::Task<void> FakeSecureStorage::remove(QString key) {
    failIfAsked(failWith);
    entries.remove(key);
    co_return;
}

runtime::PickedFile FakeFileSelection::file(const QString& name, const QByteArray& bytes) {
    // The path is made up under /fixtures/ from the name; the content is the given bytes, not read
    // from disk.
    return {name, QStringLiteral("/fixtures/") + name, bytes};
}

QCoro::Task<std::vector<runtime::PickedFile>> FakeFileSelection::pickFiles(
    QString title, std::vector<runtime::FileFilter> filters, bool multiple) {
    // Recorded before the queue is checked, so cancelled picks are counted as asks too.
    asks.push_back({title, filters, multiple});
    if (answers.empty()) {
        co_return std::vector<runtime::PickedFile>();
    }
    // Answers are used first in, first out, each one only once.
    std::vector<runtime::PickedFile> answer = std::move(answers.front());
    answers.pop_front();
    co_return answer;
}

QCoro::Task<std::vector<runtime::PickedFile>> FakeImagePicking::pickImages(
    bool multiple, std::optional<int> maxWidth, std::optional<int> quality) {
    asks.push_back({multiple, maxWidth, quality});
    if (answers.empty()) {
        co_return std::vector<runtime::PickedFile>();
    }
    std::vector<runtime::PickedFile> answer = std::move(answers.front());
    answers.pop_front();
    co_return answer;
}

QCoro::Task<bool> FakeLinkOpening::open(QUrl url) {
    opened.push_back(url);
    co_return result;
}

QCoro::Task<bool> FakeGeolocation::serviceEnabled() {
    co_return enabled;
}

QCoro::Task<runtime::LocationPermission> FakeGeolocation::checkPermission() {
    co_return permission;
}

QCoro::Task<runtime::LocationPermission> FakeGeolocation::requestPermission() {
    ++permissionRequests;
    // Each request moves permission to afterRequest, so a later checkPermission sees the new
    // value.
    permission = afterRequest;
    co_return permission;
}

QCoro::Task<runtime::Position> FakeGeolocation::currentPosition() {
    // A QString alternative means failure; its text becomes the PluginError message.
    if (const auto* failure = std::get_if<QString>(&position)) {
        throw runtime::PluginError(failure->toStdString());
    }
    co_return std::get<runtime::Position>(position);
}

QCoro::Task<void> FakePushMessaging::start() {
    ++starts;
    co_return;
}

QCoro::Task<void> FakePushMessaging::stop() {
    ++stops;
    co_return;
}

QCoro::Task<std::optional<QString>> FakePushMessaging::deviceToken() {
    // Always answers with no token.
    co_return std::nullopt;
}

// The struct keeps its own shared pointers to the six fakes, so the test can still script and
// inspect the same objects after registering them.
void FakePlugins::registerIn(runtime::PluginRegistry& registry) const {
    namespace pn = runtime::pluginNames;
    registry.add(pn::fileSelection, files);
    registry.add(pn::pushMessaging, push);
    registry.add(pn::secureStorage, storage);
    registry.add(pn::geolocation, location);
    registry.add(pn::linkOpening, links);
    registry.add(pn::imagePicking, images);
}

}  // namespace zuvo::test
