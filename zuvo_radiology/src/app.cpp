#include "app.h"

#include <QVBoxLayout>

#include "router/router.h"
#include "routes.h"

namespace zuvo {

const QString ZuvoRadiologyApp::kTitle = QStringLiteral("زوفو أشعة");

ZuvoRadiologyApp::ZuvoRadiologyApp(std::unique_ptr<cells::Scope> scope, QWidget* parent)
    : QWidget(parent), scope_(std::move(scope)) {
    setObjectName(QStringLiteral("zuvoApp"));
    setWindowTitle(kTitle);
    setLayoutDirection(Qt::RightToLeft);
    setLocale(QLocale(QLocale::Arabic, QLocale::Egypt));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    const auto router = scope_->read(routerProvider);
    layout->addWidget(router->view());
    router->go(QStringLiteral("/"));
}

ZuvoRadiologyApp::~ZuvoRadiologyApp() {
    // The router's view is ours to delete with the layout; the scope (and the router) go after.
    if (QLayoutItem* item = layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace zuvo
