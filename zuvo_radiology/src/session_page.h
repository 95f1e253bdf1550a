#pragma once

#include <QVBoxLayout>
#include <QWidget>
#include <functional>

#include "cells/scope.h"
#include "kit/watch.h"
#include "staff_session.h"

namespace zuvo {

// A page that builds its screen from the session and builds it again when the part of the session
// it depends on (its key) changes; other session changes leave the screen as it is.
class SessionPage final : public QWidget {
  public:
    using Key = std::function<QString(const StaffSession&)>;
    using Build = std::function<QWidget*(const StaffSession&)>;

    SessionPage(cells::Scope& scope, Key key, Build build, QWidget* parent = nullptr)
        : QWidget(parent), key_(std::move(key)), build_(std::move(build)) {
        setObjectName(QStringLiteral("page"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        ui::watch<StaffSession>(this, scope, sessionProvider,
                                [this](const StaffSession& s) { update(s); });
    }
    QWidget* screen() const { return screen_; }

  private:
    void update(const StaffSession& s) {
        const QString key = key_(s);
        if (screen_ && key == lastKey_) {
            return;
        }
        lastKey_ = key;
        if (screen_) {
            screen_->hide();
            screen_->deleteLater();
        }
        screen_ = build_(s);
        layout()->addWidget(screen_);
    }

    Key key_;
    Build build_;
    QString lastKey_;
    QWidget* screen_ = nullptr;
};

}  // namespace zuvo
