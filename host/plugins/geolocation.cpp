/*
 * Answers the runtime's location calls from a Qt position source made lazily on first use and
 * parented to owner_. Permission is inferred: requestPermission reads one fix through
 * readPosition, which stores deniedForever on an access error, and any other outcome is stored as
 * whileInUse. checkPermission only reports the stored answer, defaulting to denied.
 * currentPosition refuses once deniedForever is stored and otherwise reads a fresh fix.
 */
#include "geolocation.h"

#include <qcoro/qcorosignal.h>
#include <QGeoPositionInfoSource>
#include <QPointer>

namespace zuvo::host {

using runtime::LocationPermission;

namespace {
// Gives qCoro one signal to await, whichever of the source's two callbacks fires.
class FixWaiter : public QObject {
    Q_OBJECT
  signals:
    void done();
};
}  // namespace

QtGeolocation::QtGeolocation(SourceFactory factory, std::chrono::milliseconds timeout)
    : factory_(std::move(factory)), timeout_(timeout), owner_(std::make_unique<QObject>()) {
    if (!factory_) {
        // Used when no factory is passed; a caller may pass its own to supply a different source
        // or none.
        factory_ = [](QObject* parent) {
            return QGeoPositionInfoSource::createDefaultSource(parent);
        };
    }
}

QtGeolocation::~QtGeolocation() = default;

QGeoPositionInfoSource* QtGeolocation::source() {
    // The flag, not the pointer, records the attempt, so a factory that returned null is not
    // called again.
    if (!sourceMade_) {
        sourceMade_ = true;
        source_ = factory_(owner_.get());
    }
    return source_;
}

QCoro::Task<bool> QtGeolocation::serviceEnabled() {
    QGeoPositionInfoSource* s = source();
    co_return s && s->supportedPositioningMethods() != QGeoPositionInfoSource::NoPositioningMethods;
}

QCoro::Task<LocationPermission> QtGeolocation::checkPermission() {
    co_return answer_.value_or(LocationPermission::denied);
}

QCoro::Task<LocationPermission> QtGeolocation::requestPermission() {
    if (answer_) {
        co_return *answer_;
    }
    try {
        co_await readPosition();
    } catch (const runtime::PluginError&) {
        // Anything but a refusal (no fix yet, time-out) still lets the position be asked for.
    }
    if (!answer_) {
        answer_ = LocationPermission::whileInUse;
    }
    co_return *answer_;
}

QCoro::Task<runtime::Position> QtGeolocation::currentPosition() {
    if (answer_ == LocationPermission::deniedForever) {
        throw runtime::PluginError("location permission denied");
    }
    co_return co_await readPosition();
}

QCoro::Task<runtime::Position> QtGeolocation::readPosition() {
    QPointer<QGeoPositionInfoSource> s = source();
    if (!s) {
        throw runtime::PluginError("no location service");
    }
    // Both outcomes are listened for before the request goes out: either may come at once.
    std::optional<QGeoPositionInfo> fix;
    std::optional<QGeoPositionInfoSource::Error> error;
    // The waiter is the connections' context object, so they are dropped when this frame ends; the
    // lambdas capture locals by reference for exactly that lifetime.
    FixWaiter waiter;
    QObject::connect(s, &QGeoPositionInfoSource::positionUpdated, &waiter,
                     [&fix, &waiter](const QGeoPositionInfo& info) {
                         fix = info;
                         emit waiter.done();
                     });
    QObject::connect(s, &QGeoPositionInfoSource::errorOccurred, &waiter,
                     [&error, &waiter](QGeoPositionInfoSource::Error e) {
                         error = e;
                         emit waiter.done();
                     });
    s->requestUpdate(int(timeout_.count()));
    if (!fix && !error) {
        // The source reports its own time-out; the margin covers a source that never answers.
        const auto margin = timeout_ + std::chrono::seconds(5);
        // Resumes on done or when the margin runs out; with the default 20 s timeout the wait ends
        // by 25 s, and a missing fix then throws "no position" below.
        co_await qCoro(&waiter, &FixWaiter::done, margin);
    }
    // Only AccessError is remembered; a time-out or other error leaves answer_ unset.
    if (error && *error == QGeoPositionInfoSource::AccessError) {
        answer_ = LocationPermission::deniedForever;
    }
    if (!fix || !fix->isValid()) {
        throw runtime::PluginError("no position");
    }
    co_return runtime::Position{fix->coordinate().latitude(), fix->coordinate().longitude()};
}

void registerGeolocationPlugin(runtime::PluginRegistrar& registrar) {
    registrar.publish(std::make_shared<QtGeolocation>());
}

}  // namespace zuvo::host

#include "geolocation.moc"
