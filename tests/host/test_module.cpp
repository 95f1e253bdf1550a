// A stand-in application module for the host's tests. It keeps on its root view what it was
// started with, and when its window is shown it writes a report (to the file named by
// ZUVO_TEST_MODULE_REPORT) and closes the window. ZUVO_TEST_MODULE_MODE=no-view makes it give no
// view.

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPaintEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include "zuvo/runtime/module.h"
#include "zuvo/runtime/plugins.h"

namespace {

class RootView : public QWidget {
  public:
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent*) override {
        setProperty("paints", ++paints);
        QPainter(this).fillRect(rect(), Qt::white);
    }

    void showEvent(QShowEvent*) override {
        if (!window()->isVisible() || window() == this) {
            return;
        }
        const QString path = qEnvironmentVariable("ZUVO_TEST_MODULE_REPORT");
        if (path.isEmpty()) {
            return;
        }
        QWidget* top = window();
        QJsonObject report{
            {"arguments", QJsonArray::fromStringList(property("arguments").toStringList())},
            {"plugins", QJsonArray::fromStringList(property("plugins").toStringList())},
            {"title", top->windowTitle()},
            {"x", top->pos().x()},
            {"y", top->pos().y()},
            {"width", top->width()},
            {"height", top->height()},
            {"paintsBeforeShow", paints},
        };
        QFile file(path);
        if (file.open(QIODevice::WriteOnly)) {
            file.write(QJsonDocument(report).toJson());
        }
        QTimer::singleShot(0, top, [top] { top->close(); });
    }
};

}  // namespace

extern "C" Q_DECL_EXPORT QWidget* zuvo_module_main(const zuvo::runtime::ModuleContext* context) {
    if (qEnvironmentVariable("ZUVO_TEST_MODULE_MODE") == QLatin1String("no-view")) {
        return nullptr;
    }
    auto* view = new RootView;
    view->setProperty("arguments", context->arguments);
    view->setProperty("plugins", context->plugins ? context->plugins->names() : QStringList());
    view->setProperty("assetsDir", context->assetsDir);
    return view;
}
