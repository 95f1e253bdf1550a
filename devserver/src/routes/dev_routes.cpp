/*
 * Exposes development endpoints, open to any caller, that add, list and clear injected request
 * faults and move the server clock forward. Fields are checked through a FormCheck. Each handler
 * calls done() on it before it changes the fault list or the clock. Every fault endpoint answers
 * with the current list of faults, or with an empty list after clearing.
 */
#include <charconv>

#include "routes.h"
#include "validate.h"

namespace zuvo::devserver {

namespace {

// An integer field within [min, max], or the fallback when absent.
int intField(Call& call, FormCheck& check, std::string_view key, int fallback, int min, int max) {
    // When the field is absent, the fallback is returned with no range check.
    auto text = call.field(key);
    if (!text) {
        return fallback;
    }
    int value = 0;
    auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    // The whole text must parse. "12x" leaves end short of the text's end, and "abc" sets ec, so
    // both fail, just as an out-of-range value does.
    if (ec != std::errc() || end != text->data() + text->size() || value < min || value > max) {
        check.fail(key,
                   "must be an integer from " + std::to_string(min) + " to " + std::to_string(max));
    }
    // The value is returned even after a failed check, so callers must call check.done() before
    // they act on it.
    return value;
}

json::array faultList(Call& call) {
    json::array out;
    for (const auto& f : call.app.faults.list()) {
        out.push_back({{"method", f.method},
                       {"path", f.path},
                       {"status", f.status},
                       {"delay_ms", f.delayMs},
                       {"times", f.times},
                       {"after_route", f.afterRoute}});
    }
    return out;
}

void addFault(Call& call) {
    FormCheck check(call);
    Fault fault;
    // With no method field the fault uses "*".
    fault.method = call.field("method").value_or("*");
    fault.path = call.text("path");
    if (fault.path.empty() || fault.path.front() != '/') {
        check.fail("path", "must be a full request path such as /api/auth/login");
    }
    // The parse range is 0..599, and the check below removes 1..99. The accepted values are
    // therefore 0, meaning no status, or 100..599.
    fault.status = intField(call, check, "status", 0, 0, 599);
    if (fault.status != 0 && fault.status < 100) {
        check.fail("status", "must be 0 (none) or an HTTP status");
    }
    fault.delayMs = intField(call, check, "delay_ms", 0, 0, 120000);
    // A missing times field means one occurrence.
    fault.times = intField(call, check, "times", 1, 0, 1000000);
    const auto& body = call.jsonObject();
    // after_route is read only from a JSON body, and only when it is a boolean. Any other value
    // leaves the Fault's default in place.
    if (auto it = body.find("after_route"); it != body.end() && it->value().is_bool()) {
        fault.afterRoute = it->value().get_bool();
    }
    check.done();
    call.app.faults.add(std::move(fault));
    call.send(201, json::object{{"data", faultList(call)}});
}

void clearFaults(Call& call) {
    call.app.faults.clear();
    call.send(200, json::object{{"data", json::array{}}});
}

void listFaults(Call& call) {
    call.send(200, json::object{{"data", faultList(call)}});
}

// Moves the server's clock forward, for expiry tests.
void advanceClock(Call& call) {
    FormCheck check(call);
    // The upper bound is one year, 31,536,000 seconds. With no field the clock moves by 0 and the
    // reply still reports the current time.
    const int seconds = intField(call, check, "advance_seconds", 0, 0, 365 * 24 * 3600);
    check.done();
    call.app.clock.advance(seconds);
    call.send(200, json::object{{"now", call.app.clock.now()}});
}

}  // namespace

void addDevRoutes(Api& api) {
    api.get("/faults", Access::Public, listFaults);
    api.post("/faults", Access::Public, addFault);
    api.del("/faults", Access::Public, clearFaults);
    api.post("/clock", Access::Public, advanceClock);
}

}  // namespace zuvo::devserver
