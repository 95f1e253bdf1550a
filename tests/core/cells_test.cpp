/*
 * Exercises the `cells` library, where a `Scope` holds the values of `Cell`, `CellFamily`,
 * `ControllerCell` and `AsyncCell` definitions. Cells recompute when something they watch is
 * invalidated, and listeners hear the new values. The cell definitions are file-level globals that
 * count their computes in shared globals, and `SetUp` resets those counters. Auto-disposed cells
 * are dropped only when events are processed after their last subscription ends. `processEvents`
 * runs the Qt event loop so that deferred disposal and timer-driven async loads take place.
 */
#include <gtest/gtest.h>

#include <qcoro/qcorotimer.h>
#include <QTimer>

#include "cells/scope.h"
#include "support/async.h"

using namespace zuvo::cells;
using zuvo::test::processEvents;

namespace {

// A source of numbers that tests change by hand.
struct Counter {
    // Read by `baseCell`, so a new value is seen only after `baseCell` is invalidated.
    int value = 0;
    // Counts how many times `baseCell` has computed.
    int computed = 0;
};
Counter counter;

// Declared without a lifetime, and shown below to stay alive for the whole run of a scope.
const Cell<int> baseCell("baseCell", [](Ref&) {
    ++counter.computed;
    return counter.value;
});
const Cell<int> doubledCell("doubledCell", [](Ref& ref) { return ref.watch(baseCell) * 2; });

int screenComputes = 0;
int screenDisposals = 0;
// Marked auto-dispose, and it counts both its computes and the callbacks registered through
// `onDispose`.
const Cell<QString> screenCell(
    "screenCell",
    [](Ref& ref) {
        ++screenComputes;
        ref.onDispose([] { ++screenDisposals; });
        return QStringLiteral("v%1").arg(ref.watch(baseCell));
    },
    Lifetime::autoDispose);

std::map<int, int> familyComputes;
const CellFamily<QString, int> labelFamily("labelFamily", [](Ref&, const int& id) {
    ++familyComputes[id];
    return QStringLiteral("facility-%1").arg(id);
});

class CellsTest : public ::testing::Test {
  protected:
    // The cells and counters outlive each test, so their counts must start from zero. Each test
    // makes its own `Scope`, so no cached values carry over.
    void SetUp() override {
        counter = {};
        screenComputes = screenDisposals = 0;
        familyComputes.clear();
    }
};

// The listener gets no value on subscribing and only hears the recompute caused by the
// invalidation.
TEST_F(CellsTest, InvalidationReachesWatchingCellsAndListeners) {
    Scope scope;
    std::vector<int> seen;
    Subscription sub = scope.listen<int>(doubledCell, [&](const int& v) { seen.push_back(v); });
    EXPECT_EQ(scope.read(doubledCell), 0);

    counter.value = 21;
    scope.invalidate(baseCell);
    EXPECT_EQ(seen, std::vector<int>{42});
    EXPECT_EQ(scope.read(doubledCell), 42);
    // One compute is the initial read and one is the invalidation. The read afterwards uses the
    // cached 42.
    EXPECT_EQ(counter.computed, 2) << "computed once per invalidation, not per read";

    sub.reset();
    scope.invalidate(baseCell);
    EXPECT_EQ(seen.size(), 1u) << "a cancelled subscription hears nothing";
}

TEST_F(CellsTest, FamilyKeepsOneValuePerKeyAndInvalidatesThemAll) {
    Scope scope;
    EXPECT_EQ(scope.read(labelFamily(1)), "facility-1");
    EXPECT_EQ(scope.read(labelFamily(1)), "facility-1");
    EXPECT_EQ(scope.read(labelFamily(2)), "facility-2");
    EXPECT_EQ(familyComputes, (std::map<int, int>{{1, 1}, {2, 1}}));

    // Invalidating the family drops every key's value, so each key computes a second time.
    scope.invalidate(labelFamily);
    scope.read(labelFamily(1));
    scope.read(labelFamily(2));
    EXPECT_EQ(familyComputes, (std::map<int, int>{{1, 2}, {2, 2}}));
}

TEST_F(CellsTest, ScreenCellsGoWhenUnwatchedAndGlobalCellsStay) {
    Scope scope;
    {
        Subscription sub = scope.listen<QString>(screenCell, [](const QString&) {});
        EXPECT_EQ(scope.read(screenCell), "v0");
        processEvents();
        EXPECT_EQ(screenDisposals, 0) << "watched: kept";
    }
    // Disposal waits until events are processed after the subscription's scope ends.
    processEvents();
    EXPECT_EQ(screenDisposals, 1);
    EXPECT_FALSE(scope.isAlive(screenCell.cellId()));
    EXPECT_TRUE(scope.isAlive(baseCell.cellId())) << "a global cell is kept for the run";

    // `baseCell` is still cached at 0, so `screenCell` recomputes to "v0" and not "v5".
    counter.value = 5;  // not seen: the global cell keeps its value
    Subscription again = scope.listen<QString>(screenCell, [](const QString&) {});
    EXPECT_EQ(scope.read(screenCell), "v0");
    EXPECT_EQ(screenComputes, 2) << "loads afresh on next use";
}

TEST_F(CellsTest, RebuildingScreenKeepsItsCell) {
    Scope scope;
    auto sub = std::make_unique<Subscription>(scope.listen<QString>(screenCell, [](auto&) {}));
    // Disposal is deferred, so a new subscription taken before events run keeps the existing
    // value, with one compute and no disposal.
    sub.reset();  // a screen that drops its subscription and takes a new one at once
    Subscription next = scope.listen<QString>(screenCell, [](auto&) {});
    processEvents();
    EXPECT_EQ(screenComputes, 1);
    EXPECT_EQ(screenDisposals, 0);
}

TEST_F(CellsTest, OverridesReplaceComputeForTheWholeScope) {
    // The overrides apply only to this scope. `baseCell`'s own compute never runs here, and the
    // plain scope still uses the real family.
    Scope scope({baseCell.overrideWithValue(7), labelFamily.overrideWith([](Ref&, const int& id) {
                     return QStringLiteral("fake-%1").arg(id);
                 })});
    EXPECT_EQ(scope.read(doubledCell), 14);
    EXPECT_EQ(scope.read(labelFamily(3)), "fake-3");
    EXPECT_EQ(counter.computed, 0);
    Scope plain;
    EXPECT_EQ(plain.read(labelFamily(3)), "facility-3");
}

struct Session {
    int facilityId = 0;
    QString name;
};
class SessionController final : public Controller<Session> {
  public:
    explicit SessionController(Ref ref) : Controller(std::move(ref)) {}
    // Every `setState` notifies listeners of the session, even when the new state equals the old
    // one.
    void choose(int id) { setState({id, state().name}); }
    void rename(QString name) { setState({state().facilityId, std::move(name)}); }
};
const ControllerCell<SessionController> sessionCell("sessionCell", [](Ref ref) {
    return std::make_shared<SessionController>(std::move(ref));
});
int facilityIdComputes = 0;
// `select` recomputes this cell only when the chosen field changes, whatever else in the session
// changes.
const Cell<int> facilityIdCell("facilityIdCell", [](Ref& ref) {
    ++facilityIdComputes;
    return ref.select(sessionCell, [](const Session& s) { return s.facilityId; });
});

TEST_F(CellsTest, ControllerStateNotifiesAndSelectFiltersUnchangedParts) {
    facilityIdComputes = 0;
    Scope scope;
    std::vector<int> ids;
    Subscription sub = scope.listen<int>(facilityIdCell, [&](const int& id) { ids.push_back(id); });
    int sessionChanges = 0;
    Subscription all =
        scope.listen<Session>(sessionCell, [&](const Session&) { ++sessionChanges; });

    auto controller = controllerOf(scope, sessionCell);
    controller->choose(12);
    controller->rename("نور");  // the id did not change
    controller->choose(12);
    controller->choose(15);
    // Four `setState` calls give four notifications. The id cell computes for 0, 12 and 15 only,
    // and its listener hears 12 and 15.
    EXPECT_EQ(sessionChanges, 4);
    EXPECT_EQ(ids, (std::vector<int>{12, 15}));
    EXPECT_EQ(facilityIdComputes, 3);
    EXPECT_EQ(scope.read(sessionCell).name, "نور");
}

// An asynchronous cell whose answers the test releases one at a time.
struct Gate {
    int calls = 0;
    bool fail = false;
};
Gate gate;
const AsyncCell<int> ordersCell(
    "ordersCell",
    [](Ref ref) -> QCoro::Task<int> {
        // The watched value and the failure flag are read before the wait, so changing `gate`
        // during a load does not affect that load. The first call waits 20 ms and later calls wait
        // 40 ms, so results read as base*100 + call number, e.g. base 2 on call 2 gives 202.
        const int call = ++gate.calls;
        const int base = ref.watch(baseCell);
        const bool fail = gate.fail;
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(call == 1 ? 20 : 40);
        co_await timer;
        if (fail) {
            throw std::runtime_error("down");
        }
        co_return base * 100 + call;
    },
    Lifetime::autoDispose);

TEST_F(CellsTest, AsyncReloadKeepsDataVisibleAndErrorsStillShow) {
    gate = {};
    Scope scope;
    QStringList states;
    auto describe = [](const AsyncValue<int>& v) {
        return QStringLiteral("%1%2%3")
            .arg(v.isLoading()  ? "loading"
                 : v.hasError() ? "error"
                                : "data")
            .arg(v.value() ? QStringLiteral(":%1").arg(*v.value()) : QString())
            .arg(v.isRefreshing() ? "+refreshing" : "");
    };
    Subscription sub = scope.listen<AsyncValue<int>>(
        ordersCell, [&](const AsyncValue<int>& v) { states << describe(v); }, true);
    processEvents(120);
    ASSERT_EQ(states, (QStringList{"loading", "data:1"}));

    counter.value = 2;
    scope.invalidate(baseCell);  // the orders cell watches it and reloads
    // While reloading, the previous value 1 stays visible and is marked as refreshing.
    EXPECT_EQ(describe(scope.read(ordersCell)), "loading:1+refreshing");
    processEvents(120);
    EXPECT_EQ(describe(scope.read(ordersCell)), "data:202");

    gate.fail = true;
    scope.invalidate(ordersCell);
    processEvents(120);
    const AsyncValue<int> failed = scope.read(ordersCell);
    EXPECT_TRUE(failed.hasError());
    EXPECT_FALSE(failed.isLoading());
    // The exception's own text "down" is not shown. The error carries the app's fixed message.
    EXPECT_EQ(failed.errorMessage(), "حدثت مشكلة. حاول مرة أخرى.");
}

TEST_F(CellsTest, AnswerOfAnInvalidatedLoadIsDropped) {
    gate = {};
    Scope scope;
    std::vector<int> data;
    Subscription sub = scope.listen<AsyncValue<int>>(ordersCell, [&](const AsyncValue<int>& v) {
        if (!v.isLoading() && v.value()) {
            data.push_back(*v.value());
        }
    });
    scope.read(ordersCell);
    scope.invalidate(ordersCell);  // the first load (20 ms) would finish before the second (40 ms)
    processEvents(150);
    // The first load finishes first, but its answer is discarded. Only call 2's answer, 0*100+2,
    // reaches the listener.
    EXPECT_EQ(data, std::vector<int>{2});
}

TEST_F(CellsTest, DroppingAScreenWhileItLoadsIsHarmless) {
    gate = {};
    {
        Scope scope;
        Subscription sub = scope.listen<AsyncValue<int>>(ordersCell, [](const auto&) {});
        processEvents(5);
    }
    // The scope is destroyed while a timer is still pending, and running its completion must not
    // crash.
    processEvents(60);  // the pending answer finds nothing to write to
    SUCCEED();
}

// A cell that reads itself throws `std::logic_error` rather than recursing without end.
const Cell<int> loopCell("loopCell", [](Ref& ref) { return ref.read(loopCell) + 1; });

TEST_F(CellsTest, ACellThatNeedsItselfFailsClearly) {
    Scope scope;
    EXPECT_THROW(scope.read(loopCell), std::logic_error);
}

}  // namespace
