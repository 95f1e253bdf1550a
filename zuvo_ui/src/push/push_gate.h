#pragma once

#include <QWidget>
#include <functional>
#include <memory>

#include "cells/scope.h"
#include "push_service.h"

namespace zuvo::ui {

// Around the application's pages: starts push handling when a session begins, stops it when the
// session ends, shows messages that arrive while the window is in front and opens what a
// notification points to. One gate wraps the router's view, so every page is inside it.
class PushGate final : public QWidget {
    Q_OBJECT
  public:
    using Open = std::function<void(const PushService::Payload&)>;
    PushGate(cells::Scope& scope, QWidget* child, Open open, QWidget* parent = nullptr);

  private:
    void setEnabledState(bool enabled);
    void start();

    cells::Scope& scope_;
    Open open_;
    std::optional<bool> enabled_;
};

}  // namespace zuvo::ui
