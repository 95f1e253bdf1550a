#include "kit/messages.h"

#include <QEvent>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QTimer>

#include "api/api_exception.h"

namespace zuvo::ui {

namespace {

constexpr int kShowMs = 4000;

// Keeps the bar at the bottom centre of its window as the window resizes.
class SnackBar final : public QLabel {
  public:
    SnackBar(QWidget* window, const QString& text, bool error, bool autoHide = true)
        : QLabel(text, window) {
        setObjectName(QStringLiteral("snackBar"));
        setProperty("kind", error ? "error" : "info");
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        window->installEventFilter(this);
        place();
        raise();
        show();
        if (autoHide) {
            QTimer::singleShot(kShowMs, this, [this] { deleteLater(); });
        }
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
        const int width = qMin(560, w->width() - 32);
        setFixedWidth(qMax(120, width));
        adjustSize();
        move((w->width() - this->width()) / 2, w->height() - height() - 24);
    }
};

void hideCurrent(QWidget* context) {
    if (QWidget* old = currentSnackBar(context)) {
        old->hide();
        old->setObjectName(QString());
        old->deleteLater();
    }
}

void show(QWidget* context, const QString& text, bool error) {
    if (!context) {
        return;
    }
    hideCurrent(context);
    new SnackBar(context->window(), text, error);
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

void showInfoWithAction(QWidget* context, const QString& text, const QString& actionLabel,
                        std::function<void()> action) {
    if (!context) {
        return;
    }
    hideCurrent(context);
    auto* bar = new SnackBar(context->window(), text, false, false);
    bar->setAttribute(Qt::WA_TransparentForMouseEvents, false);
    bar->setAlignment(Qt::AlignVCenter | Qt::AlignLeading);
    auto* button = new QPushButton(actionLabel, bar);
    button->setObjectName(QStringLiteral("snackBarAction"));
    button->setProperty("kind", "text");
    button->adjustSize();
    bar->setContentsMargins(0, 0, button->width() + 8, 0);
    button->move(bar->width() - button->width() - 8, (bar->height() - button->height()) / 2);
    QObject::connect(button, &QPushButton::clicked, bar, [bar, action] {
        bar->deleteLater();
        action();
    });
}

}  // namespace zuvo::ui
