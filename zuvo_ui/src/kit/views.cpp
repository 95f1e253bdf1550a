/*
 * Builds the application's small shared widgets. The timer-driven ones, the spinner and the
 * countdown label, run their timers only while shown. AsyncView puts a centred spinner, an
 * ErrorRetry panel and the caller's content in one stack and flips between them. BusyButton runs a
 * coroutine action and disables itself behind a centred Spinner while it awaits; failures that
 * escape a click are shown through the window's snack bar.
 */
#include "kit/views.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include "clock.h"
#include "format.h"
#include "kit/assets.h"
#include "kit/messages.h"
#include "kit/theme.h"

namespace zuvo::ui {

// ---- Spinner ------------------------------------------------------------------------------------

Spinner::Spinner(int size, qreal stroke, QColor color, QWidget* parent)
    : QWidget(parent), size_(size), stroke_(stroke), color_(color) {
    setFixedSize(size, size);
    // A 16 ms tick advancing 6 degrees makes one full turn every 60 ticks, just under a second.
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 6) % 360;
        update();
    });
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(color_.isValid() ? color_ : colors::teal, stroke_);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    // Insetting by half the stroke plus one keeps the round-capped pen inside the widget: size 36
    // with stroke 3.5 draws in a 30.5-pixel square.
    const qreal inset = stroke_ / 2 + 1;
    const QRectF r = QRectF(rect()).adjusted(inset, inset, -inset, -inset);
    // Qt arc angles are in sixteenths of a degree. Starting at minus angle_ turns the 270-degree
    // arc clockwise as angle_ grows.
    p.drawArc(r, -angle_ * 16, 270 * 16);
}

QWidget* centredSpinner(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->addStretch();
    layout->addWidget(new Spinner(36, 3.5), 0, Qt::AlignHCenter);
    layout->addStretch();
    return box;
}

// ---- ErrorRetry, EmptyState, SectionTitle -------------------------------------------------------

namespace {

QLabel* iconLabel(const QString& name, int size, QWidget* parent) {
    auto* label = new QLabel(parent);
    // The icon is tinted with the muted colour of the brightness current when the label is
    // created.
    label->setPixmap(iconPixmap(name, ZuvoTheme::colors(ZuvoTheme::current()).muted, size));
    label->setFixedSize(size, size);
    return label;
}

}  // namespace

ErrorRetry::ErrorRetry(const QString& message, std::function<void()> retry, QWidget* parent)
    : QWidget(parent), label_(new QLabel(message)), retry_(std::move(retry)) {
    setObjectName(QStringLiteral("errorRetry"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(iconLabel(QStringLiteral("cloud_off"), 48, this), 0, Qt::AlignHCenter);
    label_->setObjectName(QStringLiteral("errorMessage"));
    label_->setAlignment(Qt::AlignCenter);
    label_->setWordWrap(true);
    label_->setProperty("muted", true);
    layout->addWidget(label_);
    auto* button = new QPushButton(icon(QStringLiteral("refresh"), colors::teal, 20),
                                   QStringLiteral("حاول مجددًا"));
    button->setObjectName(QStringLiteral("retryButton"));
    button->setProperty("kind", "text");
    button->setCursor(Qt::PointingHandCursor);
    // retry_ is read at click time, so setRetry takes effect on later clicks. An empty function
    // makes the button do nothing.
    connect(button, &QPushButton::clicked, this, [this] {
        if (retry_) {
            retry_();
        }
    });
    layout->addWidget(button, 0, Qt::AlignHCenter);
    layout->addStretch();
}

void ErrorRetry::setMessage(const QString& message) {
    label_->setText(message);
}

EmptyState::EmptyState(const QString& iconName, const QString& text, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("emptyState"));
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addWidget(iconLabel(iconName, 56, this), 0, Qt::AlignHCenter);
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignCenter);
    label->setWordWrap(true);
    label->setProperty("muted", true);
    layout->addWidget(label);
    layout->addStretch();
}

SectionTitle::SectionTitle(const QString& text, int inset, QWidget* parent) : QLabel(text, parent) {
    QFont f = font();
    f.setPointSizeF(f.pointSizeF() * 1.25);
    f.setWeight(QFont::DemiBold);
    setFont(f);
    setWordWrap(false);
    setContentsMargins(inset, 20, inset, 8);
}

// ---- AsyncView ----------------------------------------------------------------------------------

AsyncView::AsyncView(QWidget* content, std::function<void()> retry, QWidget* parent)
    : QStackedWidget(parent),
      loading_(centredSpinner()),
      error_(new ErrorRetry(QString(), std::move(retry))),
      content_(content) {
    addWidget(loading_);
    addWidget(error_);
    addWidget(content_);
    setCurrentWidget(loading_);
}

void AsyncView::showLoading() {
    setCurrentWidget(loading_);
}

void AsyncView::showError(const QString& message) {
    error_->setMessage(message);
    setCurrentWidget(error_);
}

void AsyncView::showContent() {
    setCurrentWidget(content_);
}

// ---- BusyButton ---------------------------------------------------------------------------------

BusyButton::BusyButton(const QString& label, Action action, QColor color, QWidget* parent)
    : QPushButton(label, parent),
      label_(label),
      action_(std::move(action)),
      spinner_(new Spinner(22, 2.5, Qt::white, this)) {
    setProperty("kind", "filled");
    setCursor(Qt::PointingHandCursor);
    // An invalid colour keeps the filled style from the application sheet; a valid one overrides
    // only the background for this button.
    if (color.isValid()) {
        setStyleSheet(QStringLiteral("QPushButton { background: %1; }").arg(color.name()));
    }
    spinner_->hide();
    // The coroutine takes a QPointer so that, after the await, it can tell whether the button
    // still exists before showing the failure on it.
    connect(this, &QPushButton::clicked, this, [this] {
        // Callers catch their own failures; one that slips through is still shown, not lost.
        [](QPointer<BusyButton> self) -> QCoro::Task<void> {
            try {
                co_await self->press();
            } catch (...) {
                if (self) {
                    showError(self, std::current_exception());
                }
            }
        }(this);
    });
}

QCoro::Task<void> BusyButton::press() {
    // While busy, a second click returns at once, so the action cannot start again while it runs.
    // With no action, nothing happens.
    if (busy_ || !action_) {
        co_return;
    }
    // self is checked after the await because the button may be destroyed while the action is
    // suspended.
    QPointer<BusyButton> self(this);
    setBusy(true);
    // The failure is held and rethrown only after the busy state is cleared, so a failed action
    // still re-enables the button.
    std::exception_ptr failure;
    try {
        Action action = action_;  // the button may go while the action runs
        co_await action();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) {
        self->setBusy(false);
    }
    if (failure) {
        std::rethrow_exception(failure);
    }
}

void BusyButton::setBusy(bool busy) {
    busy_ = busy;
    setEnabled(!busy);
    setText(busy ? QString() : label_);
    spinner_->setVisible(busy);
    // The spinner is centred on the button's current size: a 200 by 52 button with the 22-pixel
    // spinner puts it at (89, 15).
    spinner_->move((width() - spinner_->width()) / 2, (height() - spinner_->height()) / 2);
}

// ---- CountdownText ------------------------------------------------------------------------------

CountdownText::CountdownText(QDateTime deadline, QString prefix, QString expiredText,
                             QWidget* parent)
    : QLabel(parent),
      deadline_(std::move(deadline)),
      prefix_(std::move(prefix)),
      expired_(std::move(expiredText)) {
    timer_.setInterval(1000);
    connect(&timer_, &QTimer::timeout, this, &CountdownText::refresh);
    refresh();
}

QString CountdownText::textFor(const QDateTime& deadline, const QDateTime& now,
                               const QString& prefix, const QString& expiredText) {
    // Seconds left are split into hours, minutes and seconds, so 3725 gives 1, 2 and 5. With no
    // whole hour, only minutes and seconds are shown, and zero or negative time yields the expired
    // text.
    const qint64 left = now.secsTo(deadline);
    if (left <= 0) {
        return expiredText;
    }
    const qint64 hours = left / 3600;
    const qint64 minutes = (left % 3600) / 60;
    const qint64 seconds = left % 60;
    const QString time = hours > 0 ? Fmt::n(double(hours)) + QLatin1Char(':') + Fmt::two(minutes) +
                                         QLatin1Char(':') + Fmt::two(seconds)
                                   : Fmt::two(minutes) + QLatin1Char(':') + Fmt::two(seconds);
    return prefix + QLatin1Char(' ') + time;
}

void CountdownText::refresh() {
    setText(textFor(deadline_, Clock::now(), prefix_, expired_));
}

void CountdownText::showEvent(QShowEvent*) {
    // Refreshing on show brings text that went stale while hidden up to date at once, instead of
    // after the first tick.
    refresh();
    timer_.start();
}

// ---- ZuvoLogo -----------------------------------------------------------------------------------

ZuvoLogo::ZuvoLogo(const QString& kindWord, int size, QWidget* parent) : QLabel(parent) {
    setFixedSize(size, size);
    // A missing or unreadable image leaves the fixed-size label empty. A non-square image is
    // scaled to fit within the square.
    QPixmap image(Assets::path(QStringLiteral("brand/%1.png").arg(kindWord)));
    if (!image.isNull()) {
        setPixmap(image.scaled(size, size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

}  // namespace zuvo::ui
