#pragma once

#include <QObject>
#include <functional>

#include "cells/scope.h"

namespace zuvo::ui {

// Ties a cell subscription to a widget's life: the callback runs on every change while the
// widget exists (and once at once when asked), and the subscription ends with the widget.
template <class V>
void watch(QObject* owner, cells::Scope& scope, const cells::Source<V>& source,
           std::function<void(const V&)> callback, bool fireImmediately = true) {
    struct Holder final : QObject {
        using QObject::QObject;
        cells::Subscription subscription;
    };
    auto* holder = new Holder(owner);
    QPointer<QObject> guard(owner);
    holder->subscription = scope.listen<V>(
        source,
        [guard, callback](const V& value) {
            if (guard) {
                callback(value);
            }
        },
        fireImmediately);
}

}  // namespace zuvo::ui
