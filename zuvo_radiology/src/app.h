#pragma once

#include <QWidget>
#include <memory>

#include "cells/scope.h"

namespace zuvo {

// The application's root view: the root cell scope, the theme and the router's pages.
class ZuvoRadiologyApp final : public QWidget {
    Q_OBJECT
  public:
    explicit ZuvoRadiologyApp(std::unique_ptr<cells::Scope> scope, QWidget* parent = nullptr);
    ~ZuvoRadiologyApp() override;

    cells::Scope& scope() { return *scope_; }
    static const QString kTitle;

  private:
    std::unique_ptr<cells::Scope> scope_;
};

}  // namespace zuvo
