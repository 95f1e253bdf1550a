/*
 * Shows one transient message bar per window. show() retires any bar named snackBar in the
 * context's window, then creates a SnackBar as a direct child of that window. The bar follows
 * window resizes, lets clicks through and deletes itself after kShowMs.
 */
#include "kit/messages.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QStyle>
#include <QTimer>

#include "api/api_exception.h"

namespace zuvo::ui {

namespace {

constexpr int kShowMs = 4000;

// Keeps the bar at the bottom centre of its window as the window resizes.
class SnackBar final : public QLabel {
  public:
    SnackBar(QWidget* window, const QString& text, bool error) : QLabel(text, window) {
        setObjectName(QStringLiteral("snackBar"));
        setProperty("kind", error ? "error" : "info");
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        window->installEventFilter(this);
        place();
        raise();
        show();
        // The timer is tied to the bar, so a bar deleted early cancels its own timeout.
        QTimer::singleShot(kShowMs, this, [this] { deleteLater(); });
    }

  protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Resize) {
            place();
        }
        return false;
    }

  private:
    void place() {
        QWidget* w = parentWidget();
        // Width is 32 px less than the window, capped at 560 and at least 120: a 400 px window
        // gives 368 and a 100 px one gives 120. adjustSize then fits the height to the wrapped
        // text.
        const int width = qMin(560, w->width() - 32);
        setFixedWidth(qMax(120, width));
        adjustSize();
        move((w->width() - this->width()) / 2, w->height() - height() - 24);
    }
};

void show(QWidget* context, const QString& text, bool error) {
    if (!context) {
        return;
    }
    QWidget* window = context->window();
    if (QWidget* old = currentSnackBar(context)) {
        old->hide();
        // deleteLater is deferred; clearing the name keeps currentSnackBar from returning this bar
        // again before it is gone.
        old->setObjectName(QString());
        old->deleteLater();
    }
    new SnackBar(window, text, error);
}

}  // namespace

QWidget* currentSnackBar(QWidget* context) {
    if (!context) {
        return nullptr;
    }
    return context->window()->findChild<QLabel*>(QStringLiteral("snackBar"),
                                                 Qt::FindDirectChildrenOnly);
}

void showError(QWidget* context, std::exception_ptr failure) {
    show(context, messageFor(failure), true);
}

void showInfo(QWidget* context, const QString& text) {
    show(context, text, false);
}

}  // namespace zuvo::ui
