// Geolocation over a scripted position source: the service switch, the one permission request,
// and the position or its failure.

#include <gtest/gtest.h>

#include <QGeoPositionInfoSource>
#include <QTimer>

#include "geolocation.h"
#include "support/async.h"

namespace zuvo::host {
namespace {

using runtime::LocationPermission;
using test::run;

// Answers every request on the next turn of the event loop with a fix or an error.
class ScriptedSource : public QGeoPositionInfoSource {
  public:
    explicit ScriptedSource(QObject* parent) : QGeoPositionInfoSource(parent) {}

    // When fix is set, each request is answered with that coordinate; when it is not, with
    // failure.
    std::optional<QGeoCoordinate> fix;
    Error failure = NoError;
    // Counts requestUpdate calls, so a test can see how many times the plug-in really asked the
    // source.
    int requests = 0;

    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override {
        return AllPositioningMethods;
    }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return failure; }
    void startUpdates() override {}
    void stopUpdates() override {}
    void requestUpdate(int) override {
        ++requests;
        // The zero-delay single shot answers after requestUpdate has returned, so the plug-in must
        // wait for the signal rather than the return.
        QTimer::singleShot(0, this, [this] {
            if (fix) {
                emit positionUpdated(QGeoPositionInfo(*fix, QDateTime::currentDateTimeUtc()));
            } else {
                emit errorOccurred(failure);
            }
        });
    }
};

// Declaration order matters: script is constructed after plugin. The factory therefore works only
// if the plug-in calls it later, after the test has assigned script. It also keeps the created
// source so the test can read requests.
struct Scripted {
    ScriptedSource* source = nullptr;
    QtGeolocation plugin{[this](QObject* parent) {
                             source = new ScriptedSource(parent);
                             script(*source);
                             return source;
                         },
                         std::chrono::milliseconds(200)};
    std::function<void(ScriptedSource&)> script;
};

TEST(Geolocation, GivesThePositionAfterOnePermissionRequest) {
    Scripted s;
    s.script = [](ScriptedSource& source) { source.fix = QGeoCoordinate(30.0444, 31.2357); };
    // Before any request the permission reads as denied. After one successful request, both the
    // request and later checks give whileInUse.
    EXPECT_TRUE(run(s.plugin.serviceEnabled()));
    EXPECT_EQ(run(s.plugin.checkPermission()), LocationPermission::denied);
    EXPECT_EQ(run(s.plugin.requestPermission()), LocationPermission::whileInUse);
    EXPECT_EQ(run(s.plugin.checkPermission()), LocationPermission::whileInUse);

    const runtime::Position position = run(s.plugin.currentPosition());
    EXPECT_DOUBLE_EQ(position.latitude, 30.0444);
    EXPECT_DOUBLE_EQ(position.longitude, 31.2357);
}

TEST(Geolocation, ASystemRefusalIsDeniedForGoodAndNotAskedAgain) {
    Scripted s;
    s.script = [](ScriptedSource& source) { source.failure = QGeoPositionInfoSource::AccessError; };
    // An AccessError gives deniedForever. The second request and currentPosition are answered
    // without asking the source again, which is why requests stays at 1.
    EXPECT_EQ(run(s.plugin.requestPermission()), LocationPermission::deniedForever);
    EXPECT_EQ(run(s.plugin.requestPermission()), LocationPermission::deniedForever);
    EXPECT_THROW(run(s.plugin.currentPosition()), runtime::PluginError);
    EXPECT_EQ(s.source->requests, 1);
}

TEST(Geolocation, NoFixIsAFailureButNotARefusal) {
    Scripted s;
    s.script = [](ScriptedSource& source) {
        source.failure = QGeoPositionInfoSource::UpdateTimeoutError;
    };
    // A timeout is not a refusal: permission is still granted, yet the position request throws.
    EXPECT_EQ(run(s.plugin.requestPermission()), LocationPermission::whileInUse);
    EXPECT_THROW(run(s.plugin.currentPosition()), runtime::PluginError);
}

TEST(Geolocation, AMachineWithoutALocationServiceSaysSoAndFails) {
    // A factory that returns null stands for a machine with no location service.
    QtGeolocation plugin([](QObject*) { return nullptr; });
    EXPECT_FALSE(run(plugin.serviceEnabled()));
    EXPECT_THROW(run(plugin.currentPosition()), runtime::PluginError);
}

TEST(Geolocation, ASourceThatNeverAnswersTimesOut) {
    struct Silent : ScriptedSource {
        using ScriptedSource::ScriptedSource;
        // Silent counts requests but never emits. Only the plug-in's own 10 millisecond limit can
        // end currentPosition, and run is given a much larger bound so the failure comes from the
        // plug-in.
        void requestUpdate(int) override { ++requests; }
    };
    QtGeolocation plugin([](QObject* parent) { return new Silent(parent); },
                         std::chrono::milliseconds(10));
    EXPECT_THROW(run(plugin.currentPosition(), 30000), runtime::PluginError);
}

}  // namespace
}  // namespace zuvo::host
